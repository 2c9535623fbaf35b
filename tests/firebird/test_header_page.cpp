// The shutdown state read from a database file's own first page, as the servers write it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "firebird/FirebirdService.h"

using namespace zelvano::firebird;

namespace {

// A header page of `ods` (with the Firebird mark) and `flags`, in this machine's byte order.
std::string HeaderPage(std::uint16_t ods, std::uint16_t flags, char pageType = 1) {
  std::string page(1024, '\0');
  page[0] = pageType;
  const std::uint16_t version = static_cast<std::uint16_t>(0x8000 | ods);
  std::memcpy(page.data() + 18, &version, sizeof version);
  std::memcpy(page.data() + 42, &flags, sizeof flags);
  return page;
}

TEST(ShutdownStateInHeaderPage, eachServersFlags_andWhatIsNoHeader) {
  const struct {
    const char* name;
    std::string bytes;
    std::optional<ShutdownState> expected;
  } cases[] = {
      // 2.5 and 3.0 as measured on the real servers: other flags (forced writes, dialect) beside.
      {"2.5 full", HeaderPage(11, 0x1102), ShutdownState::Full},
      {"3.0 full", HeaderPage(12, 0x1012), ShutdownState::Full},
      {"3.0 single-user", HeaderPage(12, 0x1092), ShutdownState::SingleUser},
      {"3.0 multi-user", HeaderPage(12, 0x0092), ShutdownState::MultiUser},
      {"3.0 online", HeaderPage(12, 0x0012), ShutdownState::Online},
      // Before 2.0 one flag meant closed to everyone.
      {"1.5 shut down", HeaderPage(10, 0x0080), ShutdownState::Full},
      {"1.5 online", HeaderPage(10, 0x1000), ShutdownState::Online},
      {"a later layout", HeaderPage(13, 0x1000), std::nullopt},
      {"another page type", HeaderPage(12, 0x1000, 5), std::nullopt},
      {"cut before the flags", HeaderPage(12, 0x1000).substr(0, 43), std::nullopt},
      {"no database", std::string("as paginas do banco"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShutdownStateInHeaderPage(c.bytes), c.expected);
  }
}

}  // namespace
