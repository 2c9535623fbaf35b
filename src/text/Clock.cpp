/*
 * Formats the current time to the second, in UTC through the chrono calendar types and in local
 * time through the C library.
 */
#include "text/Clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace zelvano::text {

std::string UtcNow() {
  using namespace std::chrono;
  // Read once, so that date and time of day belong to the same instant even around midnight.
  const auto now = floor<seconds>(system_clock::now());
  const year_month_day date{floor<days>(now)};
  // What remains after the whole days: 81907 s is 22:45:07.
  const hh_mm_ss timeOfDay{now - floor<days>(now)};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d UTC", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(timeOfDay.hours().count()), static_cast<int>(timeOfDay.minutes().count()),
                static_cast<int>(timeOfDay.seconds().count()));
  return text;
}

std::string LocalNow() {
  const std::time_t now = std::time(nullptr);
  // One operation at a time writes the log: no other caller shares localtime's buffer.
  const std::tm* local = std::localtime(&now);
  char text[32] = {};
  // strftime returns 0 when the text does not fit, and the buffer cannot be used then.
  if (!local || !std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", local)) return "--/--/---- --:--:--";
  return text;
}

}  // namespace zelvano::text
