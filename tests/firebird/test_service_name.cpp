#include <gtest/gtest.h>
#include <ibase.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "firebird/ServiceRequest.h"

using namespace zelvano::firebird;

namespace {

struct RouteCase {
  const char* scenario;
  TIBProtocol protocol;
  const char* host;
  int port;
  ClientKind client;
  const char* prefix;  // before "service_mgr" and before the database's path
  const char* means;
};

// {major version, embedded, local transport to a running server (Windows)}
constexpr ClientKind kOld{2, false, false}, kOldWindows{2, false, true}, kOldEmbedded{2, true, true};
constexpr ClientKind kNew{3, false, false}, kNewWindows{3, false, true}, kNewEmbedded{3, true, true};

const RouteCase kRoutes[] = {
    {"tcp with port", TIBProtocol::ipTCPIP, "server", 3050, kNew, "server/3050:", "TCP/IP"},
    {"tcp port 0 left out", TIBProtocol::ipTCPIP, "server", 0, kNew, "server:", "TCP/IP"},
    {"tcp ignores client kind", TIBProtocol::ipTCPIP, "LOCALHOST", 3051, kOldEmbedded,
     "LOCALHOST/3051:", "TCP/IP"},
    {"local, default port, 2.x client", TIBProtocol::ipLocal, "LOCALHOST", 3050, kOld, "", "protocolo local"},
    {"local, default port, 2.x client on Windows", TIBProtocol::ipLocal, "LOCALHOST", 3050, kOldWindows, "",
     "protocolo local"},
    {"local, port 0, 2.x embedded", TIBProtocol::ipLocal, "", 0, kOldEmbedded, "", "servidor embutido"},
    {"local, default port, 3.0 client on Windows", TIBProtocol::ipLocal, "LOCALHOST", 3050, kNewWindows,
     "xnet://", "protocolo local xnet"},
    {"local, default port, 4.0 client on Windows",
     TIBProtocol::ipLocal,
     "LOCALHOST",
     3050,
     {4, false, true},
     "xnet://",
     "protocolo local xnet"},
    {"local, default port, 3.0 embedded", TIBProtocol::ipLocal, "LOCALHOST", 3050, kNewEmbedded, "",
     "servidor embutido"},
    {"local, default port, 3.0 client, loopback", TIBProtocol::ipLocal, "LOCALHOST", 3050, kNew,
     "localhost:", "TCP/IP"},
    // The local protocols reach only the server of the default port: another port is TCP/IP.
    {"local, port 3051, 2.x client", TIBProtocol::ipLocal, "LOCALHOST", 3051, kOld,
     "localhost/3051:", "TCP/IP"},
    {"local, port 3051, 2.x client on Windows", TIBProtocol::ipLocal, "LOCALHOST", 3051, kOldWindows,
     "localhost/3051:", "TCP/IP"},
    {"local, port 3051, 2.x embedded", TIBProtocol::ipLocal, "LOCALHOST", 3051, kOldEmbedded,
     "localhost/3051:", "TCP/IP"},
    {"local, port 3051, 3.0 client", TIBProtocol::ipLocal, "LOCALHOST", 3051, kNew,
     "localhost/3051:", "TCP/IP"},
    {"local, port 3051, 3.0 client on Windows", TIBProtocol::ipLocal, "LOCALHOST", 3051, kNewWindows,
     "localhost/3051:", "TCP/IP"},
    {"local, port 3051, 3.0 embedded", TIBProtocol::ipLocal, "LOCALHOST", 3051, kNewEmbedded,
     "localhost/3051:", "TCP/IP"},
};

}  // namespace

TEST(Route, serviceAndDatabaseNamesFollowProtocolPortAndClient) {
  for (const auto& c : kRoutes) {
    SCOPED_TRACE(c.scenario);
    const Route route = RouteTo(c.protocol, c.host, c.port, c.client);
    EXPECT_EQ(route.ServiceName(), std::string(c.prefix) + "service_mgr");
    EXPECT_EQ(route.DatabaseName("/dados/ZARNEK.FDB"), std::string(c.prefix) + "/dados/ZARNEK.FDB");
    EXPECT_EQ(route.means, c.means);
  }
}

// The route names the server as the operator knows it, and why it goes there when the program chose.
TEST(Route, serverAndReasonNameHostPortAndRoute) {
  const Route other = RouteTo(TIBProtocol::ipLocal, "LOCALHOST", 3051, kNewWindows);
  EXPECT_EQ(other.Server(other.ServiceName()), "localhost, porta 3051 (TCP/IP: localhost/3051:service_mgr)");
  EXPECT_NE(other.why.find("PORTA=3051"), std::string::npos) << other.why;
  EXPECT_NE(other.why.find("porta padrão 3050"), std::string::npos) << other.why;

  const Route usual = RouteTo(TIBProtocol::ipLocal, "LOCALHOST", 0, kOld);
  EXPECT_EQ(usual.Server(usual.DatabaseName("/d/Z.FDB")),
            "localhost, porta 3050 (protocolo local: /d/Z.FDB)");
  const Route remote = RouteTo(TIBProtocol::ipTCPIP, "SERVIDOR", 3052, kNew);
  EXPECT_EQ(remote.Server(remote.ServiceName()), "SERVIDOR, porta 3052 (TCP/IP: SERVIDOR/3052:service_mgr)");
}

// The user list as the service answers it: each user's clumplets, names with two length bytes,
// numbers with four; a list cut short or an unknown item raises rather than losing a name.
TEST(UserNamesIn, namesOfEveryUserInOrder_cutOrUnknownRaises) {
  const auto text = [](char tag, const std::string& value) {
    return std::string(1, tag) + static_cast<char>(value.size()) + '\0' + value;
  };
  const std::string number = std::string(1, isc_spb_sec_userid) + std::string(4, '\0');
  const std::string two = text(isc_spb_sec_username, "SYSDBA") + number + text(isc_spb_sec_firstname, "Sql") +
                          text(isc_spb_sec_username, "JOÃO") + text(isc_spb_sec_lastname, "") +
                          std::string(1, isc_spb_sec_admin) + std::string(4, '\0');
  EXPECT_EQ(UserNamesIn(two), (std::vector<std::string>{"SYSDBA", "JOÃO"}));
  EXPECT_EQ(UserNamesIn(two + static_cast<char>(isc_info_end) + "lixo"),
            (std::vector<std::string>{"SYSDBA", "JOÃO"}));
  EXPECT_TRUE(UserNamesIn("").empty());
  for (const std::string& bad :
       {two.substr(0, two.size() - 1), text(isc_spb_sec_username, "ANA").substr(0, 2),
        std::string(1, isc_spb_sec_username), std::string("\x63\x01\x00", 3)}) {
    EXPECT_THROW(UserNamesIn(bad), std::runtime_error) << bad.size();
  }
}

// What the server has open, as the service manager answers it: the counts with four bytes, each
// database's name with two length bytes, up to the end mark; an answer cut short or an unknown
// item raises rather than saying the database is free.
TEST(DatabasesInUseIn, countsAndNames_cutOrUnknownRaises) {
  const auto number = [](char tag, unsigned value) {
    return std::string(1, tag) + static_cast<char>(value & 0xFF) + static_cast<char>(value >> 8) + '\0' +
           '\0';
  };
  const auto name = [](const std::string& value) {
    return std::string(1, isc_spb_dbname) + static_cast<char>(value.size()) + '\0' + value;
  };
  const std::string end(1, isc_info_flag_end);
  const std::string two = number(isc_spb_num_att, 300) + number(isc_spb_num_db, 2) + name("/dados/A.FDB") +
                          name("/dados/JOÃO.FDB");
  const auto inUse = DatabasesInUseIn(two + end + "lixo");
  EXPECT_EQ(inUse.attachments, 300u);
  EXPECT_EQ(inUse.databases, (std::vector<std::string>{"/dados/A.FDB", "/dados/JOÃO.FDB"}));
  const auto none = DatabasesInUseIn(number(isc_spb_num_att, 0) + number(isc_spb_num_db, 0) + end);
  EXPECT_EQ(none.attachments, 0u);
  EXPECT_TRUE(none.databases.empty());
  for (const std::string& bad :
       {two, two.substr(0, two.size() - 1) + end, number(isc_spb_num_att, 1).substr(0, 3),
        std::string("\x63\x01\x00", 3) + end, std::string()}) {
    EXPECT_THROW(DatabasesInUseIn(bad), std::runtime_error) << bad.size();
  }
}
