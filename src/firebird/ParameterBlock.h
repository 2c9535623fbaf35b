#pragma once
// Builds the parameter blocks handed to the services API. Every length is checked: a value too
// long for its length field, or a block too long for the API, raises instead of being cut.

#include <cstdint>
#include <string>
#include <string_view>

namespace zelvano::firebird {

class ParameterBlock {
 public:
  // How many bytes carry the length of a text value: 1 in the attach block, 2 in a start block.
  explicit ParameterBlock(int lengthBytes);

  ParameterBlock& Tag(std::uint8_t tag);
  ParameterBlock& Text(std::uint8_t tag, std::string_view value);
  ParameterBlock& Int32(std::uint8_t tag, std::uint32_t value);
  // The tag, a length of 4 and the value: how the attach blocks carry an integer.
  ParameterBlock& CountedInt32(std::uint8_t tag, std::uint32_t value);
  ParameterBlock& Byte(std::uint8_t tag, std::uint8_t value);

  // The bytes, no longer than the API's 16-bit length allows.
  const std::string& Bytes() const { return bytes_; }
  unsigned short Length() const { return static_cast<unsigned short>(bytes_.size()); }

 private:
  void Append(std::uint64_t value, int byteCount);
  void Reserve(std::uint8_t tag, std::size_t added);

  int lengthBytes_;
  std::string bytes_;
};

}  // namespace zelvano::firebird
