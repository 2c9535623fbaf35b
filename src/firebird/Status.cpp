#include "firebird/Status.h"

#include <stdexcept>

#include "platform/CodePage.h"

namespace zelvano::firebird {

std::string StatusText(const ClientApi& api, const ISC_STATUS* status) {
  std::string text;
  const ISC_STATUS* cursor = status;
  char line[1024];
  while (api.interpret(line, sizeof line, &cursor) > 0) {
    if (!text.empty()) text += '\n';
    // The client library writes in the system's 8-bit code page where there is one (Windows).
    std::string utf8;
    text += platform::AnsiToUtf8(line, utf8) ? utf8 : std::string(line);
  }
  return text.empty() ? "Erro do Firebird sem descrição." : text;
}

bool Failed(const ISC_STATUS* status) { return status[0] == 1 && status[1] != 0; }

void Check(const ClientApi& api, const ISC_STATUS* status) {
  if (Failed(status)) throw std::runtime_error(StatusText(api, status));
}

}  // namespace zelvano::firebird
