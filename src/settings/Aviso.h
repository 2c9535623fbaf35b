#pragma once
#include <string>

namespace zelvano::settings {

// How the settings store shows its own failures: a modal warning box on screen, a recorder in
// tests.
class Aviso {
 public:
  virtual ~Aviso() = default;
  virtual void MsgWarning(const std::string& text) = 0;
};

}  // namespace zelvano::settings
