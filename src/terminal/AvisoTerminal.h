#pragma once
#include <ostream>
#include <string>

#include "settings/Aviso.h"

namespace zelvano::terminal {

// The settings store's warnings on standard error instead of a box, counted in `shown` so that
// a command knows that the store failed.
class AvisoTerminal : public Aviso {
 public:
  AvisoTerminal(std::ostream& err, int& shown) : err_(err), shown_(shown) {}
  void MsgWarning(const std::string& texto) override {
    ++shown_;
    err_ << texto << '\n' << std::flush;
  }

 private:
  std::ostream& err_;
  int& shown_;
};

}  // namespace zelvano::terminal
