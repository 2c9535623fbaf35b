#pragma once
#include <ostream>
#include <string>

#include "settings/Aviso.h"

namespace zelvano::terminal {

// The settings store's warnings on standard error instead of a box, counted so that a command
// knows that the store failed.
class AvisoTerminal : public settings::Aviso {
 public:
  explicit AvisoTerminal(std::ostream& err) : err_(err) {}
  void MsgWarning(const std::string& text) override {
    ++shown_;
    err_ << text << '\n' << std::flush;
  }
  int Shown() const { return shown_; }

 private:
  std::ostream& err_;
  int shown_ = 0;
};

}  // namespace zelvano::terminal
