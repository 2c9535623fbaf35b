#pragma once
// How the operations and the front ends tell an amount of bytes to the operator.

#include <string>

namespace zelvano::operations {

// "850 bytes", "1,5 KB", "12,3 MB", "1,2 GB", with the Brazilian decimal comma: whole bytes below
// 1 KB, above it one decimal rounded to the nearest, in the largest unit that keeps it at 1,0 or more.
std::string ByteAmount(double bytes);

}  // namespace zelvano::operations
