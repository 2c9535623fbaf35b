/*
 * Compares the parameter blocks built for attaching, backup and restore byte by byte with
 * hand-written ones, and checks that values too long for their length field raise
 * std::length_error. Attach values carry a one-byte length, while paths in the start blocks carry
 * two bytes, low byte first.
 */
#include <gtest/gtest.h>
#include <ibase.h>

#include <string>

#include "firebird/ParameterBlock.h"
#include "firebird/ServiceRequest.h"
#include "support/RaisedError.h"

using namespace zelvano::firebird;

namespace {

// Builds the string byte by byte, so zero bytes stay in it, where a plain literal would be cut at
// the first one.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

}  // namespace

TEST(AttachBlock, versionThenUserPasswordAndConnectTimeoutWithOneByteLengths) {
  const auto block = AttachBlock("SYSDBA", "pw", 300);
  // The timeout is four bytes, low byte first: 300 is 1 * 256 + 44, so 44, 1, 0, 0.
  EXPECT_EQ(block.Bytes(), Bytes({2,   2,          28,       6,   'S',
                                  'Y', 'S',        'D',      'B', 'A',
                                  29,  2,          'p',      'w', isc_spb_connect_timeout,
                                  4,   300 & 0xFF, 300 >> 8, 0,   0}));
  EXPECT_EQ(block.Length(), block.Bytes().size());
}

TEST(AttachBlock, passwordLongerThan255Bytes_raisesWithoutTheValue) {
  const std::string password(256, 'x');
  const auto error =
      zelvano::test::RaisedError<std::length_error>([&] { AttachBlock("SYSDBA", password, 30); });
  // The error text must name the limit but never carry the password itself.
  EXPECT_EQ(error.find("xxxx"), std::string::npos);
  EXPECT_NE(error.find("255"), std::string::npos)
      << "a 256-byte value went into a one-byte length: " << error;
}

TEST(AttachBlock, passwordOf255Bytes_fits) {
  const auto block = AttachBlock("U", std::string(255, 'p'), 30);
  // Version 2, user 3 (tag, length, "U"), password tag and length 2, its 255 bytes, timeout 6: the
  // password's length is therefore at index 6.
  EXPECT_EQ(block.Bytes().size(), 2u + 3u + 2u + 255u + 6u);
  EXPECT_EQ(static_cast<unsigned char>(block.Bytes()[6]), 255);
}

TEST(BackupStartBlock, actionDatabaseVerboseFilesOptionsInThatOrder) {
  const auto block = BackupStartBlock({"/d/b.fdb", {"/k/x.fbk"}, true, isc_spb_bkp_no_garbage_collect});
  // The verbose tag 107 stands alone, and the options after 108 are four bytes with no length
  // before them.
  const std::string expected =
      Bytes({1, 106, 8, 0}) + "/d/b.fdb" + Bytes({107, 5, 8, 0}) + "/k/x.fbk" + Bytes({108, 8, 0, 0, 0});
  EXPECT_EQ(block.Bytes(), expected);
}

TEST(BackupStartBlock, blankFilesLeftOutAndNoVerboseTagWhenOff) {
  const auto block = BackupStartBlock({"db", {"", "  ", "a"}, false, 0});
  EXPECT_EQ(block.Bytes(), Bytes({1, 106, 2, 0, 'd', 'b', 5, 1, 0, 'a', 108, 0, 0, 0, 0}));
}

TEST(RestoreStartBlock, actionFilesDatabaseVerboseCreateOption) {
  const auto block = RestoreStartBlock({"/d/b.fdb", {"/k/x.fbk"}, true, isc_spb_res_create});
  const std::string expected = Bytes({2, 5, 8, 0}) + "/k/x.fbk" + Bytes({106, 8, 0}) + "/d/b.fdb" +
                               Bytes({107, 108, 0x00, 0x20, 0, 0});
  EXPECT_EQ(block.Bytes(), expected);
}

TEST(StartBlock, pathOf300BytesUsesTwoLengthBytes) {
  const std::string path(300, 'p');
  const auto block = BackupStartBlock({path, {}, false, 0});
  EXPECT_EQ(block.Bytes().substr(0, 4), Bytes({1, 106, 300 & 0xFF, 300 >> 8}));
}

TEST(StartBlock, valueOver65535Bytes_raises) {
  EXPECT_THROW(BackupStartBlock({std::string(65536, 'p'), {}, false, 0}), std::length_error);
}

TEST(StartBlock, blockOver65535BytesInAll_raises) {
  // Each file fits its own two-byte length, but two of them make 80000 bytes, over the limit for
  // the whole block.
  const std::string big(40000, 'f');
  EXPECT_THROW(RestoreStartBlock({"db", {big, big}, true, 0}), std::length_error);
}
