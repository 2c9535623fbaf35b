#pragma once
// The text of the error a call raises, empty when it raises none; an error of another type than
// `Error` goes through and fails the test.

#include <exception>
#include <string>
#include <utility>

namespace zelvano::test {

template <class Error = std::exception, class Call>
std::string RaisedError(Call&& call) {
  try {
    std::forward<Call>(call)();
  } catch (const Error& error) {
    return error.what();
  }
  return {};
}

}  // namespace zelvano::test
