#pragma once
// An attachment that the server, or the way to it, refused: why, as far as the client library's
// error codes tell, and the text the operator reads.

#include <stdexcept>
#include <string>

namespace zelvano::firebird {

enum class Refusal {
  Login,        // user name or password not those of that server
  LoginMethod,  // no login method in common, or the user missing for the one in common
  NoServer,     // nothing answers at that host and port
  UnknownHost,
  Network,
  Rejected,   // the server does not take this client's protocol (a 2.x client where WireCrypt = Required)
  WireCrypt,  // client and server disagree on wire encryption
  Other,
};

// What the operator reads first: which server (`server`, as Route::Server names it) refused and why.
std::string RefusalText(Refusal reason, const std::string& server);

// what(): RefusalText, then the client library's own text.
class AttachRefused : public std::runtime_error {
 public:
  AttachRefused(Refusal reason, const std::string& text) : std::runtime_error(text), reason_(reason) {}
  Refusal Reason() const { return reason_; }

 private:
  Refusal reason_;
};

}  // namespace zelvano::firebird
