/*
 * Formats a byte count for display by dividing by 1024 until the rounded figure fits its unit:
 * 1536 becomes "1,5 KB".
 */
#include "operations/ByteAmount.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace zelvano::operations {

std::string ByteAmount(double bytes) {
  const char* units[] = {"KB", "MB", "GB"};
  if (bytes < 1024) return std::to_string(static_cast<long long>(bytes)) + " bytes";
  std::size_t unit = 0;
  bytes /= 1024;
  // Compared as shown, after rounding: 1023,96 KB reads "1,0 MB", not "1024,0 KB".
  while (std::round(bytes * 10) >= 1024 * 10 && unit + 1 < std::size(units)) {
    // GB is the last unit, so larger amounts just grow: 2048 GB reads "2048,0 GB".
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", bytes, units[unit]);
  std::string amount = text;
  std::replace(amount.begin(), amount.end(), '.', ',');
  return amount;
}

}  // namespace zelvano::operations
