/*
 * Builds the byte strings that Firebird calls take: a tag byte, then a value with or without a
 * length in front. Calls can be chained and append to one buffer in the order they are made. The
 * adding methods check the full size of an item before writing it, so one that does not fit throws
 * and leaves the block unchanged.
 */
#include "firebird/ParameterBlock.h"

#include <limits>
#include <stdexcept>

namespace zelvano::firebird {

namespace {
constexpr std::size_t kMaxBlock = std::numeric_limits<unsigned short>::max();
}

ParameterBlock::ParameterBlock(int lengthBytes) : lengthBytes_(lengthBytes) {
  if (lengthBytes != 1 && lengthBytes != 2) throw std::invalid_argument("length field of 1 or 2 bytes");
}

ParameterBlock& ParameterBlock::Tag(std::uint8_t tag) {
  Reserve(tag, 1);
  Append(tag, 1);
  return *this;
}

ParameterBlock& ParameterBlock::Text(std::uint8_t tag, std::string_view value) {
  // The value is left out of the message: it may be the password.
  const std::size_t maxValue = lengthBytes_ == 1 ? 255 : 65535;
  // A length too big for its field would be cut: 300 in one byte becomes 44, and the rest of the
  // value would be read as further parameters.
  if (value.size() > maxValue) {
    throw std::length_error("Valor longo demais para o parâmetro " + std::to_string(tag) +
                            " do serviço do Firebird (" + std::to_string(value.size()) +
                            " bytes; o máximo é " + std::to_string(maxValue) + ").");
  }
  Reserve(tag, 1 + static_cast<std::size_t>(lengthBytes_) + value.size());
  Append(tag, 1);
  Append(value.size(), lengthBytes_);
  bytes_.append(value);
  return *this;
}

ParameterBlock& ParameterBlock::Int32(std::uint8_t tag, std::uint32_t value) {
  Reserve(tag, 5);
  Append(tag, 1);
  Append(value, 4);
  return *this;
}

// Unlike Int32, puts the length 4 before the value: with a one-byte length field, 10 is written as
// tag, 4, 10, 0, 0, 0.
ParameterBlock& ParameterBlock::CountedInt32(std::uint8_t tag, std::uint32_t value) {
  Reserve(tag, 1 + static_cast<std::size_t>(lengthBytes_) + 4);
  Append(tag, 1);
  Append(4, lengthBytes_);
  Append(value, 4);
  return *this;
}

ParameterBlock& ParameterBlock::Byte(std::uint8_t tag, std::uint8_t value) {
  Reserve(tag, 2);
  Append(tag, 1);
  Append(value, 1);
  return *this;
}

// Writes the low byte first whatever the machine's order: 3050 in four bytes is EA 0B 00 00.
// Higher bytes that do not fit are dropped, so callers check the range first.
void ParameterBlock::Append(std::uint64_t value, int byteCount) {
  for (int i = 0; i < byteCount; ++i) bytes_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Only checks and allocates nothing; a block of exactly kMaxBlock bytes is accepted.
void ParameterBlock::Reserve(std::uint8_t tag, std::size_t added) {
  if (bytes_.size() + added > kMaxBlock) {
    throw std::length_error(
        "Bloco de parâmetros do serviço do Firebird longo demais ao incluir o parâmetro " +
        std::to_string(tag) + " (máximo de " + std::to_string(kMaxBlock) + " bytes).");
  }
}

}  // namespace zelvano::firebird
