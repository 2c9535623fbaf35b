// The PE header reader that tells a client library of another bitness before Windows is asked to
// load it: headers made to measure, and real libraries of both bitnesses.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Files.h"
#include "platform/PeHeader.h"

namespace zelvano {
namespace {

using platform::kPeMachineAmd64;
using platform::kPeMachineI386;

// "MZ", the pointer at 0x3C to `peAt`, there "PE\0\0" and the machine.
std::string Header(std::uint32_t peAt, std::uint16_t machine,
                   std::string signature = std::string("PE\0\0", 4)) {
  // Room for the 4 signature bytes and the 20-byte file header after them, so Header(0x80, ...)
  // gives 0x98 bytes. peAt must be at least 0x40, or the signature would overwrite the pointer.
  std::string bytes(peAt + 24, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  // Little-endian, lowest byte first: a peAt of 0xF8 is stored as F8 00 00 00.
  for (int i = 0; i < 4; ++i) bytes[0x3C + i] = static_cast<char>((peAt >> (8 * i)) & 0xFF);
  // A signature shorter than 4 bytes shrinks the string, and the zeros behind it move up: "NE\0\0"
  // arrives as the two characters "NE", yet the machine still lands 4 bytes after peAt.
  bytes.replace(peAt, 4, signature);
  bytes[peAt + 4] = static_cast<char>(machine & 0xFF);
  bytes[peAt + 5] = static_cast<char>(machine >> 8);
  return bytes;
}

TEST(PeHeaderTest, machineReadFromTheHeaderOrZeroWhenThereIsNone) {
  struct Case {
    const char* name;
    std::string start;
    std::uint16_t machine;
  };
  const std::string i386 = Header(0x80, kPeMachineI386);
  // The cuts fall inside a field: 0x80 + 5 keeps one of the two machine bytes, 0x3E two of the
  // four pointer bytes. A pointer of 0xFFFFFFFA plus 6 wraps to 0 in 32 bits, so a bounds check
  // done in that width would let it through.
  const Case cases[] = {
      {"x86", i386, kPeMachineI386},
      {"x64", Header(0x80, kPeMachineAmd64), kPeMachineAmd64},
      {"arm64", Header(0xF8, 0xAA64), 0xAA64},
      {"headerRightAfterTheDosHeader", Header(0x40, kPeMachineAmd64), kPeMachineAmd64},
      {"cutInsideTheMachineField", i386.substr(0, 0x80 + 5), 0},
      {"cutBeforeThePointer", i386.substr(0, 0x3E), 0},
      {"pointerBeyondTheBytes", Header(0x80, kPeMachineI386).substr(0, 0x60) + std::string(0x10, '\0'), 0},
      {"pointerNearTheTopOfItsRange",
       i386.substr(0, 0x3C) + std::string("\xFA\xFF\xFF\xFF", 4) + i386.substr(0x40), 0},
      {"noMzSignature", "ZM" + i386.substr(2), 0},
      {"noPeSignature", Header(0x80, kPeMachineI386, "NE\0\0"), 0},
      {"empty", "", 0},
      {"aScript", "#!/bin/sh\necho not a library\n" + std::string(64, ' '), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::PeMachine(c.start), c.machine) << c.name;
  }
}

TEST(PeHeaderTest, mismatchSaysBothBitnessesAndNothingWhenTheyAgreeOrTheLibraryIsUnknown) {
  struct Case {
    std::uint16_t library;
    std::uint16_t program;
    const char* said;
  };
  // The library comes first, the program second. A machine of 0, which PeMachine gives for
  // unreadable headers, must yield no text, while 0xAA64 is known but neither x86 nor x64.
  const Case cases[] = {
      {kPeMachineAmd64, kPeMachineI386, "é uma biblioteca de 64 bits, e este programa é de 32 bits"},
      {kPeMachineI386, kPeMachineAmd64, "é uma biblioteca de 32 bits, e este programa é de 64 bits"},
      {0xAA64, kPeMachineI386, "é uma biblioteca de outro processador, e este programa é de 32 bits"},
      {kPeMachineI386, kPeMachineI386, ""},
      {kPeMachineAmd64, kPeMachineAmd64, ""},
      {0, kPeMachineI386, ""},
  };
  for (const auto& c : cases) {
    // The machines print in decimal on a failure: 0xAA64 shows as 43620.
    EXPECT_EQ(platform::PeMachineMismatch(c.library, c.program), c.said) << c.library << " in " << c.program;
  }
}

#ifdef ZELVANO_PE_PROBES
std::string Start(const std::string& name) {
  std::ifstream in(platform::ToPath(platform::ExePath() + name), std::ios::binary);
  std::string bytes(platform::kPeHeaderReach, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the buffer leaves only the bytes read, without zero padding; one that
  // cannot be opened gives an empty string, hence machine 0.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// Built beside this test by the two mingw-w64 compilers (tests/platform/CMakeLists.txt).
TEST(PeHeaderTest, realLibrariesOfBothBitnesses) {
  EXPECT_EQ(platform::PeMachine(Start("pe-probe-i686.dll")), kPeMachineI386);
  EXPECT_EQ(platform::PeMachine(Start("pe-probe-x86_64.dll")), kPeMachineAmd64);
}
#endif

}  // namespace
}  // namespace zelvano
