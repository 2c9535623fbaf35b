// Every wait on the server is bounded: a server that takes the connection and never answers is
// given up within the connect limit; one that stops answering in the middle is said in the log,
// and a stop request then ends the operation with the database's state in the error. The next
// BACKUP repairs what such a stop leaves.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/MigrationFixture.h"

using namespace zelvano;
using namespace zelvano::operations;
using namespace zelvano::test;

namespace {

// Takes connections on a loopback port (the system completes them) and never answers.
class SilentListener {
 public:
  SilentListener() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 16) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      throw std::runtime_error("no loopback listener");
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { close(fd_); }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  int Port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

class ServerWaitTest : public MigrationTest {};

}  // namespace

TEST_F(ServerWaitTest, serverThatNeverAnswersTheConnection_givenUpWithinTheLimitNamingIt) {
  const SilentListener listener;
  limits_ = {std::chrono::seconds(60), std::chrono::seconds(2)};
  for (const bool backup : {true, false}) {
    SCOPED_TRACE(backup ? "BACKUP" : "RESTORE");
    WriteSettings("localhost", std::to_string(listener.Port()), Database(), BackupFolder(), "ZARNEK.FBK");
    Restart();
    console_ = RecordingConsole();

    const std::string message = backup ? Backup() : Restore();

    EXPECT_NE(message.find("O servidor localhost/" + std::to_string(listener.Port()) +
                           ":service_mgr não respondeu à conexão em 2 s."),
              std::string::npos)
        << message;
    EXPECT_FALSE(LoggedStartingWith("gbak:"));
  }
}

namespace {

// BACKUP from a 2.5 server of the test's own, which the test stops at a chosen log line.
class StoppedServerTest : public OwnOldServerMigrationTest {
 protected:
  void TearDown() override {
    if (own_) own_->Continue();
  }
};

}  // namespace

// The server stops before anything changed, and while the backup service runs on the copy of the
// database closed to everyone: the silence is said, the stop request ends the wait, the error says what is
// true of the database, and the next BACKUP, once the server goes on, brings it online and completes.
TEST_F(StoppedServerTest, serverStopsAnswering_saidThenEndedOnRequestWithTheStateThenRepaired) {
  const struct {
    const char* stopAt;
    const char* state;
  } cases[] = {
      {"............Servidor Firebird:", "Nada foi alterado no banco de dados."},
      {"gbak:    writing data for table",
       "O banco de dados ficou fora de uso (shutdown total), inteiro, e a cópia"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stopAt);
    limits_ = {std::chrono::seconds(2), std::chrono::seconds(5)};
    WriteOldServerSettings();
    console_ = RecordingConsole();
    console_.answer = true;
    bool stopped = false;
    console_.onLine = [&](const std::string& line) {
      if (!stopped && line.rfind(c.stopAt, 0) == 0) {
        own_->Stop();
        stopped = true;
      }
      if (stopped && line.find("não responde há") != std::string::npos) operations_->RequestStop();
    };

    const std::string message = Backup();

    own_->Continue();
    console_.onLine = nullptr;
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(LoggedStartingWith("............O servidor localhost/" + std::to_string(old_.port) +
                                   ":service_mgr não responde há 2 s"));
    EXPECT_NE(message.find("não responde há"), std::string::npos) << message;
    EXPECT_NE(message.find("a espera foi encerrada a pedido do operador"), std::string::npos) << message;
    EXPECT_NE(message.find(c.state), std::string::npos) << message;
    EXPECT_EQ(console_.completed.count(Operation::Backup), 0u);
    EXPECT_TRUE(Exists(Database()));

    Restart();
    console_ = RecordingConsole();
    console_.answer = true;
    EXPECT_EQ(Backup(), "");
    EXPECT_EQ(console_.completed.count(Operation::Backup), 1u);
    std::filesystem::rename(DatabaseCopy(), Database());
  }
}

namespace {

// A 2.5 server of the test's own that takes BACKUP's attachment and then never answers its first
// statement: every transaction this program starts there runs forever.
class SilentStatementTest : public OwnOldServerMigrationTest {
 protected:
  SilentStatementTest()
      : OwnOldServerMigrationTest(std::string(kClientes) +
                                  "set term ^;\n"
                                  "create trigger sem_resposta on transaction start as begin\n"
                                  "  if (exists(select 1 from mon$attachments where mon$attachment_id = "
                                  "current_connection and mon$remote_pid = " +
                                  std::to_string(getpid()) +
                                  ")) then\n"
                                  "    while (1 = 1) do begin end\n"
                                  "end^\n"
                                  "set term ;^\ncommit;\n") {}
};

}  // namespace

// BACKUP's checks read the database after connecting: the silence is said, the stop request then
// ends the wait, and the error says that nothing changed.
TEST_F(SilentStatementTest, checksOnAServerThatNeverAnswers_saidThenEndedOnRequestNothingChanged) {
  limits_ = {std::chrono::seconds(2), std::chrono::seconds(5)};
  WriteOldServerSettings();
  console_ = RecordingConsole();
  console_.onLine = [&](const std::string& line) {
    if (line.find("não responde há") != std::string::npos) operations_->RequestStop();
  };

  const std::string message = Backup();

  const std::string server = "O servidor localhost/" + std::to_string(old_.port) + ":" + Database();
  EXPECT_TRUE(
      LoggedStartingWith("............" + server +
                         " não responde há 2 s (um comando no banco de dados, já conectado); aguardando."));
  EXPECT_TRUE(LoggedStartingWith("............Espera pelo servidor encerrada pelo operador"));
  EXPECT_EQ(message.rfind(server + " não responde há ", 0), 0u) << message;
  EXPECT_NE(
      message.find("a espera foi encerrada a pedido do operador.\n\nNada foi alterado no banco de dados."),
      std::string::npos)
      << message;
  EXPECT_EQ(console_.completed.count(Operation::Backup), 0u);
  EXPECT_FALSE(LoggedStartingWith("gbak:"));
  EXPECT_TRUE(Exists(Database()));
  EXPECT_FALSE(Exists(BackupFile()));
}
