#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "firebird/ClientLibrary.h"
#include "firebird/ParameterBlock.h"
#include "firebird/ReadOnlyQuery.h"
#include "firebird/ServiceSession.h"
#include "platform/CodePage.h"
#include "support/RaisedError.h"
#include "support/TempFolder.h"

using namespace zelvano;

namespace {

void SetVariable(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

// On Windows the client library writes its error texts in the system's 8-bit code page (a
// closed port: "Nenhuma conexão pôde ser feita..."); the operator must read them as written.
TEST(ServiceErrorText, clientLibraryTextInTheSystemCodePageIsShownAsWritten) {
  const std::string shown =
      "Nenhuma conexão pôde ser feita porque a máquina de destino as recusou ativamente.";
  std::string written = shown;
  std::string ansi;
  if (platform::Utf8ToAnsi(shown, ansi)) written = ansi;
  test::TempFolder folder;
  SetVariable("ZELVANO_FAKE_FBCLIENT_ERROR", folder.Write("erro.txt", written));

  const firebird::ClientLibrary library(SCRIPTED_FBCLIENT_PATH, SCRIPTED_FBCLIENT_PATH);
  EXPECT_EQ(test::RaisedError<std::runtime_error>([&] {
              firebird::ServiceSession session(library, "service_mgr", "localhost, porta 3050 (protocolo local)",
                                               firebird::ParameterBlock(1));
            }),
            "A conexão foi recusada pelo servidor Firebird em localhost, porta 3050 (protocolo local).\n" + shown);
  SetVariable("ZELVANO_FAKE_FBCLIENT_ERROR", "");
}

// A cell read as a number says which text is no number, whatever way the text fails to be one.
TEST(CellErrorText, textThatIsNoWholeNumber_raisesNamingTheText) {
  for (const char* text : {"abc", "12abc", " ", "99999999999999999999"}) {
    EXPECT_EQ(test::RaisedError<std::runtime_error>([&] { firebird::CellInteger(std::string(text)); }),
              "'" + std::string(text) + "' não é um número.")
        << text;
  }
  EXPECT_EQ(firebird::CellInteger(std::string("-7")), -7);
}

}  // namespace
