/*
 * Reads the command line and sends it to the command it names. Main defers interrupts and calls
 * RunTerminal on the process's streams; RunTerminal picks the settings command, an operation, or
 * the help or version text, and its result becomes the exit status. The help goes to standard
 * output when asked for, but to the error stream when no command was given.
 */
#include "terminal/Terminal.h"

#include <iostream>

#include "operations/ServiceOperations.h"
#include "platform/Process.h"
#include "terminal/ConfiguracaoCommand.h"
#include "terminal/OperationCommand.h"

namespace zelvano::terminal {

namespace {

// Asked of ServiceOperations rather than written out, so the help and the interrupt notice give
// the same figure as that class.
std::string SilenceLimit() { return std::to_string(operations::ServiceOperations::SilenceLimitSeconds()); }

}  // namespace

// The text is kept by hand: the commands, the keys, --sim and the exit codes repeat what the code
// handling them accepts, so a change there needs one here. Only the silence limit and the folder
// are filled in.
std::string Usage(const std::string& programFolder) {
  return "Uso: zelvano3 [COMANDO]\n"
         "\n"
         "Sem comando, abre a janela (é preciso uma tela gráfica).\n"
         "\n"
         "Comandos:\n"
         "  configuracao                   mostra as cinco configurações de migracao.ini\n"
         "  configuracao CHAVE=valor ...   grava as configurações dadas, como o botão \"Gravar\";\n"
         "                                 CHAVE: HOST, PORTA, DATABASE, LOCALBACKUP, NOMEBACKUP\n"
         "  configuracao --local [CHAVE=valor ...]\n"
         "                                 grava o que \"Carrega Config Local\" propõe: servidor nesta\n"
         "                                 máquina e o banco de dados indicado em config.ini\n"
         "  backup [--sim]                 BACKUP: cópia de segurança do banco de dados\n"
         "  restore [--sim]                RESTORE: cria o banco de dados a partir do backup\n"
         "  instalar [--sim]               INSTALAR: baixa, verifica e inicia o instalador do Firebird 3.0\n"
         "  verificar [--sim]              VERIFICAR: baixa, verifica e inicia a atualização do banco\n"
         "  atualizar [--sim]              ATUALIZAR: baixa, verifica e inicia o atualizador do sistema\n"
         "  --help                         mostra esta ajuda\n"
         "  --version                      mostra a versão\n"
         "\n"
         "  --sim  responde \"sim\" a toda pergunta da operação, para uso sem operador.\n"
         "\n"
         "As linhas do registro da operação vão para a saída padrão; perguntas, avisos e erros, para a\n"
         "saída de erros. Ctrl+C durante uma operação: ela termina primeiro, depois o programa sai; um\n"
         "download é cancelado, e a espera por um servidor que não responde há mais de " +
         SilenceLimit() +
         " s também;\n"
         "uma pergunta é respondida \"não\".\n"
         "Saída 0: concluído; 1: erro ou não concluído.\n"
         "Arquivos de configuração (migracao.ini, config.ini, zelvano3.ini): " +
         programFolder + "\n";
}

// Has to accept the same words as RunTerminal, so a command added to one belongs in the other too.
// Only the word itself is judged, not the arguments that follow it.
bool IsCommand(const std::string& argument) {
  return argument == "configuracao" || OperationNamed(argument) || argument == "--help" || argument == "-h" ||
         argument == "--version";
}

int RunTerminal(const std::vector<std::string>& arguments, const std::string& programFolder,
                TerminalStreams io) {
  if (arguments.empty()) {
    // Only reached without a display: with one, the program opens its window instead.
    io.err << "zelvano3: não há tela gráfica para a janela (DISPLAY e WAYLAND_DISPLAY vazios); use um dos "
              "comandos abaixo, ou veja a janela sem tela com: xvfb-run -a "
           << programFolder << "zelvano3\n\n"
           << Usage(programFolder);
    return 1;
  }
  // The list is not empty from here on, which front() and begin() + 1 rely on.
  const std::string& command = arguments.front();
  const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
  // The remaining arguments are passed on unchecked: the settings command and the operations each
  // refuse what they do not know.
  if (command == "configuracao") return RunConfiguracao(rest, programFolder, io);
  if (const auto operation = OperationNamed(command))
    return RunOperation(*operation, rest, programFolder, io);
  // These two take nothing more: "--help backup" is refused with 1, not answered with the help. An
  // unknown word skips this test and reaches the message at the end, whatever follows it.
  if ((command == "--help" || command == "-h" || command == "--version") && !rest.empty()) {
    io.err << "zelvano3: argumento a mais: " << rest.front() << "\n";
    return 1;
  }
  if (command == "--help" || command == "-h") {
    io.out << Usage(programFolder);
    return 0;
  }
  if (command == "--version") {
    io.out << "zelvano3 " << ZELVANO_VERSION << "\n";
    return 0;
  }
  io.err << "zelvano3: comando desconhecido: " << command << "\nVeja os comandos com: zelvano3 --help\n";
  return 1;
}

int Main(const std::vector<std::string>& arguments, const std::string& programFolder) {
  platform::UseStartingTerminal();
  // Kept for the whole run: the handler writes it.
  static const std::string kNotice =
      "\nzelvano3: interrupção recebida; um download em curso é cancelado, as outras operações terminam "
      "antes de o programa sair (a espera por um servidor que não responde há mais de " +
      SilenceLimit() + " s é encerrada).\n";
  // Only a pointer is handed over, so the string behind it must outlive this call; being static,
  // it does. From here on an interrupt is noticed where the code asks for it: before an operation
  // starts, in its watcher thread and around a question.
  platform::DeferInterrupts(kNotice.c_str());
  // The last two values are flags: the progress line is drawn only if standard error is a
  // terminal, and true makes Ask read through the platform function instead of getline.
  const int status = RunTerminal(arguments, programFolder,
                                 {std::cin, std::cout, std::cerr, platform::StandardErrorIsTerminal(), true});
  // The help and version texts are written without a flush of their own.
  std::cout.flush();
  return status;
}

}  // namespace zelvano::terminal
