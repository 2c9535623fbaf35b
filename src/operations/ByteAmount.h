#pragma once
// How the front ends tell an amount of bytes to the operator.

#include <string>

namespace zelvano {

// "850 bytes", "1,5 KB", "12,3 MB", "1,2 GB", with the Brazilian decimal comma.
std::string ByteAmount(double bytes);

}  // namespace zelvano
