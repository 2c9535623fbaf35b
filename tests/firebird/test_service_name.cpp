#include <gtest/gtest.h>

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
