#include <gtest/gtest.h>
#include <ibase.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "firebird/ServiceRequest.h"

using namespace zelvano::firebird;

namespace {

struct NameCase {
  const char* scenario;
  TIBProtocol protocol;
  const char* host;
  int port;
  ClientKind client;
  const char* expected;
};

const NameCase kCases[] = {
    {"tcp with port", TIBProtocol::ipTCPIP, "server", 3050, {3, false, false}, "server/3050:service_mgr"},
    {"tcp port 0 left out", TIBProtocol::ipTCPIP, "server", 0, {3, false, false}, "server:service_mgr"},
    {"tcp ignores client kind",
     TIBProtocol::ipTCPIP,
     "LOCALHOST",
     3051,
     {2, true, true},
     "LOCALHOST/3051:service_mgr"},
    {"local 2.x client, local transport",
     TIBProtocol::ipLocal,
     "LOCALHOST",
     3050,
     {2, false, true},
     "service_mgr"},
    {"local 2.x client, no local transport",
     TIBProtocol::ipLocal,
     "LOCALHOST",
     3050,
     {2, false, false},
     "service_mgr"},
    {"local 2.x embedded", TIBProtocol::ipLocal, "", 0, {2, true, true}, "service_mgr"},
    {"local 3.0 client, local transport",
     TIBProtocol::ipLocal,
     "LOCALHOST",
     3050,
     {3, false, true},
     "xnet://service_mgr"},
    {"local 4.0 client, local transport",
     TIBProtocol::ipLocal,
     "LOCALHOST",
     3050,
     {4, false, true},
     "xnet://service_mgr"},
    {"local 3.0 embedded", TIBProtocol::ipLocal, "LOCALHOST", 3050, {3, true, true}, "service_mgr"},
    {"local 3.0 client, loopback",
     TIBProtocol::ipLocal,
     "LOCALHOST",
     3050,
     {3, false, false},
     "localhost:service_mgr"},
};

}  // namespace

TEST(ServiceName, followsProtocolPortAndClient) {
  for (const auto& c : kCases) {
    EXPECT_EQ(ServiceName(c.protocol, c.host, c.port, c.client), c.expected) << c.scenario;
  }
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
