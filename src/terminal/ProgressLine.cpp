/*
 * Keeps one line of the terminal in step with the bar's state. Show turns a state into the wanted
 * text, and Draw writes it and records it as shown. Keeping the two apart lets Hide erase the line
 * without forgetting it, while Clear forgets it too.
 */
#include "terminal/ProgressLine.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <ostream>

#include "operations/ByteAmount.h"

namespace zelvano::terminal {
namespace {
constexpr std::int64_t kWidth = 30;

}  // namespace

std::string ProgressLine::Text(const operations::ProgressBarState& state,
                               std::optional<double> bytesPerSecond) {
  if (state.position <= 0) return {};
  if (state.maximum <= 0) {
    const std::string received = operations::ByteAmount(static_cast<double>(state.position)) + " recebidos";
    return bytesPerSecond ? received + " · " + operations::ByteAmount(*bytesPerSecond) + "/s" : received;
  }
  // A position past the maximum counts as full, so filled never exceeds kWidth and the subtraction
  // below cannot wrap round.
  const std::int64_t position = std::min(state.position, state.maximum);
  // In long double: a file of many gigabytes times 100 would not fit in 64 bits.
  const auto share = static_cast<long double>(position) / static_cast<long double>(state.maximum);
  // Both casts round down: 1 of 4 gives a share of 0.25, so 7 marks (from 7.5) and 25%.
  const auto filled = static_cast<std::size_t>(share * kWidth);
  const int percent = static_cast<int>(share * 100);
  std::string text = "[" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "] ";
  const std::string number = std::to_string(percent);
  return text + std::string(3 - std::min<std::size_t>(3, number.size()), ' ') + number + "%";
}

void ProgressLine::Show(const operations::ProgressBarState& state) {
  std::optional<double> rate;
  // A known size or an empty bar ends the count, so the next one without a size starts its own
  // average.
  if (state.maximum > 0 || state.position <= 0) {
    countStart_.reset();
  } else if (!countStart_) {
    countStart_ = CountStart{std::chrono::steady_clock::now(), state.position};
  } else {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - countStart_->when;
    // Under a second the rate says little.
    if (elapsed.count() >= 1)
      rate = static_cast<double>(state.position - countStart_->position) / elapsed.count();
  }
  wanted_ = Text(state, rate);
  Restore();
}

void ProgressLine::Hide() { Draw({}); }

void ProgressLine::Restore() {
  // Many byte counts give the same text; nothing is written for those.
  if (wanted_ != shown_) Draw(wanted_);
}

void ProgressLine::Clear() {
  Draw({});
  wanted_.clear();
}

void ProgressLine::Draw(const std::string& text) {
  if (!enabled_) return;
  // Blanks what a shorter text would leave of the longer one.
  std::string line = "\r" + text;
  // From "abcde" to "ab" this writes "ab", three blanks, then "ab" again, which leaves the cursor
  // right after the text.
  if (text.size() < shown_.size()) line += std::string(shown_.size() - text.size(), ' ') + "\r" + text;
  if (line != "\r") err_ << line << std::flush;
  shown_ = text;
}

}  // namespace zelvano::terminal
