/*
 * Takes the machine number from a PE file's first bytes and words a difference between two such
 * numbers. PeMachine's 0 makes PeMachineMismatch return an empty text, so an unrecognised file is
 * not called a mismatch.
 */
#include "platform/PeHeader.h"

namespace zelvano::platform {

namespace {

std::uint32_t LittleEndian(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  // Made unsigned first, or a byte such as 0x86 could sign-extend into the higher bits; bytes 64
  // 86 give 0x8664.
  for (std::size_t i = 0; i < size; ++i)
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

std::string BitsOf(std::uint16_t machine) {
  if (machine == kPeMachineI386) return "32";
  if (machine == kPeMachineAmd64) return "64";
  return {};
}

}  // namespace

std::uint16_t PeMachine(std::string_view start) {
  constexpr std::size_t kPointerAt = 0x3C;
  if (start.size() < kPointerAt + 4 || start.substr(0, 2) != "MZ") return 0;
  const std::uint32_t pe = LittleEndian(start, kPointerAt, 4);
  // Testing pe first keeps the subtraction from wrapping; 6 is the signature's 4 bytes plus the
  // machine's 2.
  if (pe > start.size() || start.size() - pe < 6 || start.substr(pe, 4) != std::string_view("PE\0\0", 4))
    return 0;
  return static_cast<std::uint16_t>(LittleEndian(start, pe + 4, 2));
}

std::string PeMachineMismatch(std::uint16_t library, std::uint16_t program) {
  if (library == 0 || library == program) return {};
  const std::string libraryBits = BitsOf(library);
  const std::string kind = libraryBits.empty() ? "de outro processador" : "de " + libraryBits + " bits";
  const std::string programBits = BitsOf(program);
  return "é uma biblioteca " + kind + ", e este programa é " +
         (programBits.empty() ? std::string("de outro processador") : "de " + programBits + " bits");
}

}  // namespace zelvano::platform
