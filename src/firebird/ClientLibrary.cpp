#include "firebird/ClientLibrary.h"

#include <cstdlib>
#include <stdexcept>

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

std::unique_ptr<ClientLibrary> ClientLibrary::Load(const std::string& nameOrPath, const std::string& path,
                                                   std::string& error) {
  void* handle = platform::dynlib::Open(nameOrPath, error);
  if (!handle) return nullptr;
  ClientApi api;
  Resolve(handle, path, "isc_service_attach", api.service_attach);
  Resolve(handle, path, "isc_service_start", api.service_start);
  Resolve(handle, path, "isc_service_query", api.service_query);
  Resolve(handle, path, "isc_service_detach", api.service_detach);
  Resolve(handle, path, "fb_interpret", api.interpret);
  Resolve(handle, path, "isc_get_client_version", api.client_version);
  Resolve(handle, path, "isc_attach_database", api.attach_database);
  Resolve(handle, path, "isc_detach_database", api.detach_database);
  Resolve(handle, path, "isc_drop_database", api.drop_database);
  Resolve(handle, path, "isc_start_multiple", api.start_multiple);
  Resolve(handle, path, "isc_commit_transaction", api.commit_transaction);
  Resolve(handle, path, "isc_rollback_transaction", api.rollback_transaction);
  Resolve(handle, path, "isc_dsql_allocate_statement", api.dsql_allocate_statement);
  Resolve(handle, path, "isc_dsql_prepare", api.dsql_prepare);
  Resolve(handle, path, "isc_dsql_describe", api.dsql_describe);
  Resolve(handle, path, "isc_dsql_execute", api.dsql_execute);
  Resolve(handle, path, "isc_dsql_fetch", api.dsql_fetch);
  Resolve(handle, path, "isc_dsql_free_statement", api.dsql_free_statement);
  KeepProgramSignals(api);
  return std::unique_ptr<ClientLibrary>(new ClientLibrary(api, path));
}

ClientLibrary::ClientLibrary(ClientApi api, std::string path)
    : api_(api), path_(std::move(path)), majorVersion_(MajorVersionOf(VersionText(api_))) {}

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
