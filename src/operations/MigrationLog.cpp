#include "operations/MigrationLog.h"

#include <cerrno>
#include <ctime>
#include <system_error>

#include "platform/Platform.h"

namespace zelvano {

namespace {

const char* const kNomeArquivo = "migracao.log";
const char* const kSenhaMascarada = "********";

std::string Agora() {
  const std::time_t agora = std::time(nullptr);
  // The operations log is written by one operation at a time: no other caller shares the
  // buffer of localtime.
  const std::tm* local = std::localtime(&agora);
  char texto[32] = {};
  if (!local || !std::strftime(texto, sizeof texto, "%d/%m/%Y %H:%M:%S", local)) return "--/--/---- --:--:--";
  return texto;
}

}  // namespace

MigrationLog::MigrationLog(const std::string& pasta, std::string senha)
    : caminho_(pasta + kNomeArquivo), senha_(std::move(senha)) {}

bool MigrationLog::Escreve(const std::string& linha) {
  if (!falha_.empty()) return false;
  if (!arquivo_.is_open()) {
    errno = 0;
    arquivo_.open(platform::ToPath(caminho_), std::ios::binary | std::ios::app);
    if (!arquivo_.is_open()) {
      falha_ = errno ? std::generic_category().message(errno) : "não foi possível abrir o arquivo";
      return false;
    }
  }
  // Files the program creates end their lines with CR LF, as the settings files do.
  const std::string carimbo = Agora() + " ";
  const std::string texto = Mascara(linha);
  std::string saida;
  std::size_t inicio = 0;
  for (;;) {
    std::size_t fim = texto.find('\n', inicio);
    std::string parte = texto.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
    if (!parte.empty() && parte.back() == '\r') parte.pop_back();
    saida += carimbo + parte + "\r\n";
    if (fim == std::string::npos) break;
    inicio = fim + 1;
  }
  arquivo_ << saida;
  arquivo_.flush();
  if (!arquivo_) {
    falha_ = "erro de gravação";
    arquivo_.close();
    return false;
  }
  return true;
}

void MigrationLog::Fecha() {
  if (arquivo_.is_open()) arquivo_.close();
  arquivo_.clear();
  falha_.clear();
}

std::string MigrationLog::Mascara(std::string linha) const {
  if (senha_.empty()) return linha;
  for (std::size_t onde = linha.find(senha_); onde != std::string::npos;
       onde = linha.find(senha_, onde + std::char_traits<char>::length(kSenhaMascarada))) {
    linha.replace(onde, senha_.size(), kSenhaMascarada);
  }
  return linha;
}

}  // namespace zelvano
