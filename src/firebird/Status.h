#pragma once
// The client library's status vector as the program reports it: every line of the library's
// own text, raised as an exception when the call failed.

#include <string>

#include "firebird/ClientApi.h"
#include "firebird/Refusal.h"

namespace zelvano::firebird {

std::string StatusText(const ClientApi& api, const ISC_STATUS* status);
bool Failed(const ISC_STATUS* status);
// Raises StatusText when the call that filled `status` failed.
void Check(const ClientApi& api, const ISC_STATUS* status);

// Why an attachment was refused, from the status vector's error codes.
Refusal RefusalIn(const ISC_STATUS* status);
// Raises AttachRefused, naming `server` (Route::Server), when the attachment that filled `status` failed.
void CheckAttach(const ClientApi& api, const ISC_STATUS* status, const std::string& server);

}  // namespace zelvano::firebird
