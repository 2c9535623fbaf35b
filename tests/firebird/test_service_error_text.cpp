#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "firebird/ClientLibrary.h"
#include "firebird/ClientLibraryLoader.h"
#include "firebird/FirebirdService.h"
#include "firebird/ParameterBlock.h"
#include "firebird/ReadOnlyQuery.h"
#include "firebird/ServiceSession.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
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
  EXPECT_EQ(
      test::RaisedError<std::runtime_error>([&] {
        firebird::ServiceSession session(library, "service_mgr", "localhost, porta 3050 (protocolo local)",
                                         firebird::ParameterBlock(1));
      }),
      "A conexão foi recusada pelo servidor Firebird em localhost, porta 3050 (protocolo local).\n" + shown);
  SetVariable("ZELVANO_FAKE_FBCLIENT_ERROR", "");
}

// A login name longer than Firebird's 31 bytes never reaches the server (a 3.0 server stops on
// one); 31 bytes do.
TEST(ServiceErrorText, userNameLongerThan31Bytes_refusedBeforeTheServerHearsIt) {
  test::TempFolder program;
  const std::filesystem::path fake(SCRIPTED_FBCLIENT_PATH);
  std::filesystem::copy_file(fake, program.Path() / fake.filename());
  firebird::ClientLibraryLoader loader(program.WithSeparator(), {platform::FromPath(fake.filename())});
  firebird::BackupService service(loader);
  service.Host = "localhost";
  service.UserName = std::string(31, 'A');
  EXPECT_EQ(service.ServerVersion(), "LI-V3.0.0.0 Firebird 3.0 (fake)");
  EXPECT_EQ(service.LastCall().serviceName, "localhost/3050:service_mgr");

  service.UserName = std::string(32, 'B');
  service.Port = 3051;
  EXPECT_EQ(test::RaisedError<std::runtime_error>([&] { service.ServerVersion(); }),
            "O usuário " + service.UserName +
                " (USUARIO do zelvano3.ini) tem 32 bytes, e o Firebird aceita até 31; nada foi enviado ao "
                "servidor.");
  EXPECT_EQ(service.LastCall().serviceName, "localhost/3050:service_mgr") << "attached again";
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
