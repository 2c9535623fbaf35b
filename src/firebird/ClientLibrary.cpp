#include "firebird/ClientLibrary.h"

#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "platform/Platform.h"

namespace zelvano::firebird {

namespace {

template <typename Function>
void Resolve(void* handle, const std::string& path, const char* name, Function& target) {
  target = reinterpret_cast<Function>(platform::dynlib::Symbol(handle, name));
  if (!target) {
    platform::dynlib::Close(handle);
    throw std::runtime_error("A biblioteca cliente do Firebird " + path + " não tem a função " + name + ".");
  }
}

// The client installs its own handlers for the signals that end the program at its first call,
// after which SIGTERM no longer ends an idle program. That first call is made here, with an
// empty database name that fails at once, and the program's own handling is put back.
void KeepProgramSignals(const ClientApi& api) {
  platform::KeepingTerminationHandling([&api] {
    ISC_STATUS_ARRAY status{};
    isc_db_handle database = 0;
    api.attach_database(status, 0, "", &database, 0, nullptr);
    if (database != 0) api.detach_database(status, &database);
  });
}

}  // namespace

ClientLibrary::ClientLibrary(const std::string& nameOrPath, std::string path) : path_(std::move(path)) {
  std::string reason;
  void* handle = platform::dynlib::Open(nameOrPath, reason);
  if (!handle) throw LibraryNotLoaded(reason);
  Resolve(handle, path_, "isc_service_attach", api_.service_attach);
  Resolve(handle, path_, "isc_service_start", api_.service_start);
  Resolve(handle, path_, "isc_service_query", api_.service_query);
  Resolve(handle, path_, "isc_service_detach", api_.service_detach);
  Resolve(handle, path_, "fb_interpret", api_.interpret);
  Resolve(handle, path_, "isc_get_client_version", api_.client_version);
  Resolve(handle, path_, "isc_attach_database", api_.attach_database);
  Resolve(handle, path_, "isc_detach_database", api_.detach_database);
  Resolve(handle, path_, "isc_drop_database", api_.drop_database);
  Resolve(handle, path_, "isc_start_multiple", api_.start_multiple);
  Resolve(handle, path_, "isc_commit_transaction", api_.commit_transaction);
  Resolve(handle, path_, "isc_rollback_transaction", api_.rollback_transaction);
  Resolve(handle, path_, "isc_dsql_allocate_statement", api_.dsql_allocate_statement);
  Resolve(handle, path_, "isc_dsql_prepare", api_.dsql_prepare);
  Resolve(handle, path_, "isc_dsql_describe", api_.dsql_describe);
  Resolve(handle, path_, "isc_dsql_execute", api_.dsql_execute);
  Resolve(handle, path_, "isc_dsql_fetch", api_.dsql_fetch);
  Resolve(handle, path_, "isc_dsql_free_statement", api_.dsql_free_statement);
  KeepProgramSignals(api_);
  majorVersion_ = MajorVersionOf(VersionText(api_));
}

std::string ClientLibrary::VersionText(const ClientApi& api) {
  char text[256] = {};
  api.client_version(text);
  return text;
}

int ClientLibrary::MajorVersionOf(const std::string& versionText) {
  // "LI-V6.3.11.33637 Firebird 3.0": the number after "Firebird". Unknown counts as old, so a
  // client that may not understand URL service names is never handed one.
  const auto at = versionText.find("Firebird ");
  if (at == std::string::npos) return 0;
  return std::atoi(versionText.c_str() + at + 9);
}

bool ClientLibrary::IsEmbedded() const {
  const auto fileName = platform::FromPath(platform::ToPath(path_).filename());
  return fileName.find("fbembed") != std::string::npos;
}

}  // namespace zelvano::firebird
