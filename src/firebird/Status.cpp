/*
 * Turns the client library's status vector into text, a yes or no, or an exception. Check serves
 * ordinary calls and raises the library's text alone. CheckAttach serves attachments: RefusalIn
 * sorts the error codes into one reason, RefusalText words it for the operator, and the library's
 * text follows. Both do nothing when Failed says the call succeeded.
 */
#include "firebird/Status.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/CodePage.h"

namespace zelvano::firebird {

std::string StatusText(const ClientApi& api, const ISC_STATUS* status) {
  std::string text;
  const ISC_STATUS* cursor = status;
  char line[1024];
  // Each interpret call writes one message and moves cursor to the next, returning 0 when none is
  // left. The cursor is a copy, so the caller's vector can be read again.
  while (api.interpret(line, sizeof line, &cursor) > 0) {
    if (!text.empty()) text += '\n';
    // The client library writes in the system's 8-bit code page where there is one (Windows).
    std::string utf8;
    // Text that cannot be converted is kept as the library wrote it, so no message is lost.
    text += platform::AnsiToUtf8(line, utf8) ? utf8 : std::string(line);
  }
  return text.empty() ? "Erro do Firebird sem descrição." : text;
}

// A vector starting 1, 0 is success. One that carries only warnings has 0 in its second place as
// well and does not count as failure.
bool Failed(const ISC_STATUS* status) { return status[0] == 1 && status[1] != 0; }

void Check(const ClientApi& api, const ISC_STATUS* status) {
  if (Failed(status)) throw std::runtime_error(StatusText(api, status));
}

namespace {

// The error codes of the status vector, in order (its strings and numbers left out).
std::vector<ISC_STATUS> Codes(const ISC_STATUS* status) {
  std::vector<ISC_STATUS> codes;
  // A counted string takes three slots (type, length, pointer), other arguments two. For gds,
  // code, cstring, length, pointer, end, the walk visits 0, 2 and 5; a wrong step would take a
  // pointer or length for a type. The bound keeps status[at + 1] inside the array.
  for (int at = 0; at + 1 < ISC_STATUS_LENGTH && status[at] != isc_arg_end;
       at += status[at] == isc_arg_cstring ? 3 : 2) {
    if (status[at] == isc_arg_gds) codes.push_back(status[at + 1]);
  }
  return codes;
}

}  // namespace

Refusal RefusalIn(const ISC_STATUS* status) {
  const auto codes = Codes(status);
  const auto has = [&](ISC_STATUS code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
  };
  // The order decides when several codes are present. A failed connection usually carries
  // isc_network_error along with a more precise code, so the lookup and connect codes are tested
  // first; otherwise they would all read as Network.
  if (has(isc_login)) return Refusal::Login;
  if (has(isc_net_lookup_err)) return Refusal::UnknownHost;
  if (has(isc_net_connect_err) || has(isc_unavailable)) return Refusal::NoServer;
  if (has(isc_network_error)) return Refusal::Network;
  if (has(isc_connect_reject)) return Refusal::Rejected;
  if (has(isc_wirecrypt_incompatible) || has(isc_miss_wirecrypt) || has(isc_wirecrypt_key) ||
      has(isc_wirecrypt_plugin))
    return Refusal::WireCrypt;
  if (has(isc_login_error)) return Refusal::LoginMethod;
  return Refusal::Other;
}

std::string RefusalText(Refusal reason, const std::string& server) {
  const std::string named = "servidor Firebird em " + server;
  switch (reason) {
    case Refusal::Login:
      return "O login foi recusado pelo " + named +
             ": usuário ou senha não conferem com os desse servidor (confira USUARIO e SENHA no "
             "zelvano3.ini, e "
             "se HOST e PORTA no migracao.ini indicam o servidor certo).";
    case Refusal::LoginMethod:
      return "O login foi recusado pelo " + named +
             ": o servidor não conferiu o login (cliente e servidor sem método de login em comum, AuthClient "
             "e "
             "AuthServer, ou o usuário não existe para esse método; o firebird.log do servidor diz qual).";
    case Refusal::NoServer:
      return "Não foi possível chegar ao " + named +
             ": nenhum servidor responde ali (o servidor não está em execução, ou escuta outra porta).";
    case Refusal::UnknownHost:
      return "Não foi possível chegar ao " + named + ": o nome do host não foi encontrado.";
    case Refusal::Network:
      return "Não foi possível chegar ao " + named + ": a conexão de rede falhou.";
    case Refusal::Rejected:
      return "A conexão foi rejeitada pelo " + named +
             ": ele não aceita o protocolo deste cliente (é o que um servidor Firebird 3.0 responde a um "
             "cliente "
             "2.x quando o firebird.conf dele exige criptografia na conexão: WireCrypt = Required, o "
             "padrão).";
    case Refusal::WireCrypt:
      return "A conexão foi recusada pelo " + named +
             ": este cliente e o servidor não combinam na criptografia da conexão (WireCrypt).";
    case Refusal::Other:
      // Leaves the switch for the general sentence below, which gives no cause.
      break;
  }
  return "A conexão foi recusada pelo " + named + ".";
}

void CheckAttach(const ClientApi& api, const ISC_STATUS* status, const std::string& server) {
  if (!Failed(status)) return;
  const Refusal reason = RefusalIn(status);
  // The reason travels in the exception beside the text, so a caller can tell refusals apart
  // without parsing the message.
  throw AttachRefused(reason, RefusalText(reason, server) + "\n" + StatusText(api, status));
}

}  // namespace zelvano::firebird
