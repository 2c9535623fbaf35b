#pragma once
// The client library's status vector as the program reports it: every line of the library's
// own text, raised as an exception when the call failed.

#include <string>

#include "firebird/ClientApi.h"

namespace zelvano::firebird {

std::string StatusText(const ClientApi& api, const ISC_STATUS* status);
bool Failed(const ISC_STATUS* status);
// Raises StatusText when the call that filled `status` failed.
void Check(const ClientApi& api, const ISC_STATUS* status);

}  // namespace zelvano::firebird
