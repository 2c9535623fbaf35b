// Which call each operation makes, through the real operations: each one stops at its first step,
// before any server answers, in a way that only its own call does.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "operations/OperationCall.h"
#include "platform/Files.h"
#include "support/RaisedError.h"
#include "support/RecordingConsole.h"
#include "support/TempFolder.h"

namespace zelvano::operations {
namespace {

class SilentAviso : public settings::Aviso {
 public:
  void MsgWarning(const std::string&) override {}
};

class OperationCallTest : public ::testing::Test {
 protected:
  OperationCallTest() {
    downloads_.SetIsWindows64([] { return true; });
  }

  // Port 1 refuses at once; a backup folder under a file cannot be created.
  void WriteSettingsFile(const std::string& port, const std::string& name) {
    folder_.Write("migracao.ini", "[MIGRACAO]\r\nHOST=127.0.0.1\r\nPORTA=" + port + "\r\nDATABASE=/dados/" +
                                      name + ".fdb\r\nLOCALBACKUP=" + underAFile_ +
                                      platform::PathSeparator() + name + "\r\nNOMEBACKUP=" + name +
                                      ".fbk\r\n");
  }
  OperationCall Call(Operation operation) {
    return CallFor(operation, services_, downloads_, [this]() -> settings::TMigracao& { return migra_; });
  }

  test::TempFolder folder_;
  const std::string underAFile_ = folder_.Write("arquivo", "");
  test::RecordingConsole console_;
  // RESTORE's copy of the Firebird 3.0 client finds nothing to copy.
  const settings::ProgramSettings settings_ = [this] {
    settings::ProgramSettings settings;
    settings.firebird3Client = folder_.WithSeparator() + "sem-cliente";
    return settings;
  }();
  settings::TMigracao migra_{std::make_unique<SilentAviso>(), folder_.WithSeparator()};
  ServiceOperations services_{console_, settings_, folder_.WithSeparator()};
  DownloadOperations downloads_{console_, settings_, folder_.WithSeparator()};
};

// Rows named by their operation's caption.
template <class Row>
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  return Caption(info.param.operation);
}

// BACKUP and RESTORE run their own service on the settings read when they were started: the
// file changed afterwards plays no part. Their stop request ends only a wait on a silent server:
// one that answers at once (here with a refusal) is not one.
struct ServiceCase {
  Operation operation;
  friend void PrintTo(const ServiceCase& row, std::ostream* out) { *out << Caption(row.operation); }
};

class ServiceCall : public OperationCallTest, public ::testing::WithParamInterface<ServiceCase> {};

TEST_P(ServiceCall, runsItsOwnServiceOnTheSettingsReadAtTheStart) {
  const Operation operation = GetParam().operation;
  WriteSettingsFile("1", "antes");
  const OperationCall call = Call(operation);
  ASSERT_TRUE(call.cancel);
  call.cancel();
  WriteSettingsFile("2", "depois");

  const std::string message = test::RaisedError([&] { call.run(); });
  EXPECT_NE(message, "");
  EXPECT_EQ(message.find("a pedido do operador"), std::string::npos) << message;
  const bool backup = operation == Operation::Backup;
  EXPECT_EQ(services_.Backup().Database, backup ? "/dados/antes.fdb" : "");
  EXPECT_EQ(services_.Restore().Database, backup ? "" : "/dados/antes.fdb");
  EXPECT_EQ(backup ? services_.Backup().Port : services_.Restore().Port, 1);
}

INSTANTIATE_TEST_SUITE_P(BackupAndRestore, ServiceCall,
                         ::testing::Values(ServiceCase{Operation::Backup}, ServiceCase{Operation::Restore}),
                         RowName<ServiceCase>);

// The downloads fetch their own program (refused here for want of the maker's key) and can be
// ended early; INSTALAR records the bitness in the settings object it was given.
struct DownloadCase {
  Operation operation;
  std::string program;
  int versaoFb;
  friend void PrintTo(const DownloadCase& row, std::ostream* out) { *out << Caption(row.operation); }
};

class DownloadCall : public OperationCallTest, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(DownloadCall, fetchesItsOwnProgramAndCanBeEndedEarly) {
  const DownloadCase& row = GetParam();
  const OperationCall call = Call(row.operation);
  EXPECT_TRUE(call.cancel);

  EXPECT_EQ(
      test::RaisedError([&] { call.run(); }),
      "O arquivo baixado " + row.program + " não foi executado: chave pública do fabricante não configurada");
  EXPECT_EQ(migra_.VersaoFb(), row.versaoFb);
  EXPECT_TRUE(services_.Backup().Database.empty() && services_.Restore().Database.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Downloads, DownloadCall,
    ::testing::Values(DownloadCase{Operation::Instalar, "Firebird3_x64.exe", 64},
                      DownloadCase{Operation::Verificar, "Tekmora.exe", 0},
                      // Saved, and started, as "update.exe" where names keep their case.
                      DownloadCase{Operation::Atualizar,
                                   platform::FileNamesIgnoreCase() ? "Update.exe" : "update.exe", 0}),
    RowName<DownloadCase>);

}  // namespace
}  // namespace zelvano::operations
