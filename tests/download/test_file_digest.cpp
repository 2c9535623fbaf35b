// The SHA-256 of a file read while another writer writes it is that of the finished file: also
// when the writer writes, as the backup service does, over an earlier longer file without emptying
// it and cuts it at its end, and when nothing was written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "download/FileDigest.h"
#include "support/TempFolder.h"

namespace zelvano::download {
namespace {

// A million 'a', the standard test vector, in pieces.
const char* const kMillionA = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";

void WriteMillionA(std::fstream& file) {
  const std::string piece(10000, 'a');
  for (int i = 0; i < 100; ++i) file.write(piece.data(), static_cast<std::streamsize>(piece.size())).flush();
}

TEST(FollowedSha256Test, fileWrittenWhileFollowed_isTheFinishedFilesHash) {
  test::TempFolder folder;
  const std::string path = folder.WithSeparator() + "ZARNEK.FBK.parcial";
  FollowedSha256 sha256(path);
  {
    std::fstream file(path, std::ios::out | std::ios::binary);
    WriteMillionA(file);
  }
  EXPECT_EQ(sha256.Finish(), kMillionA);
}

TEST(FollowedSha256Test, earlierLongerFileWrittenOverAndCut_isTheFinishedFilesHash) {
  test::TempFolder folder;
  const std::string path = folder.Write("ZARNEK.FBK.parcial", std::string(3000000, 'Z'));
  FollowedSha256 sha256(path);
  {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    WriteMillionA(file);
  }
  std::filesystem::resize_file(path, 1000000);
  EXPECT_EQ(sha256.Finish(), kMillionA);
}

TEST(FollowedSha256Test, nothingWritten_raisesNamingTheFile) {
  test::TempFolder folder;
  const std::string path = folder.WithSeparator() + "ZARNEK.FBK.parcial";
  FollowedSha256 sha256(path);
  try {
    sha256.Finish();
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace zelvano::download
