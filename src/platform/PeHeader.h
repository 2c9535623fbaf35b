#pragma once
// The processor a Windows program or library (a PE file) is built for, read from its header
// before the system is asked to load it. Plain byte reading with no system call, so the same
// code is tested on every platform; part of the platform layer, whose rules Files.h states.

#include <cstdint>
#include <string>
#include <string_view>

namespace zelvano::platform {

constexpr std::uint16_t kPeMachineI386 = 0x014C;
constexpr std::uint16_t kPeMachineAmd64 = 0x8664;

// How many bytes from the file's start PeMachine needs at most: the DOS header's pointer to the
// PE header may point anywhere below this.
constexpr std::size_t kPeHeaderReach = 4096;

// The Machine field of the PE header in the file that starts with `start`; 0 when `start` holds
// no PE header (another kind of file, cut short, or a pointer beyond kPeHeaderReach).
std::uint16_t PeMachine(std::string_view start);

// Why a program built for `program` cannot load a library built for `library`, in the
// operator's words ("é uma biblioteca de 64 bits, e este programa é de 32 bits"); empty when it
// can, or when the library's machine is unknown (0).
std::string PeMachineMismatch(std::uint16_t library, std::uint16_t program);

}  // namespace zelvano::platform
