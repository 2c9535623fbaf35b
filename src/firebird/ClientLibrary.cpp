#include "firebird/ClientLibrary.h"

#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "firebird/ClientApi.h"
#include "platform/Files.h"
#include "platform/Libraries.h"
#include "platform/Process.h"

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
// after which SIGTERM no longer ends an idle program. That first call is made here, and the
// program's own handling is put back. Its parameter block is of no version a client knows, so a
// 3.0 client refuses it before handing it to a provider: with an empty name alone it starts its
// embedded engine, shared by every copy of the client in the process, whose exit handler then
// frees what the first copy's shutdown uses (a crash at exit after a RESTORE put a copy beside the
// program).
void KeepProgramSignals(const ClientApi& api) {
  platform::KeepingTerminationHandling([&api] {
    ISC_STATUS_ARRAY status{};
    isc_db_handle database = 0;
    const char noVersion[] = {0x7F};
    api.attachDatabase(status, 0, "", &database, sizeof noVersion, noVersion);
    if (database != 0) api.detachDatabase(status, &database);
  });
}

}  // namespace

ClientLibrary::ClientLibrary(const std::string& nameOrPath, std::string path)
    : api_(std::make_unique<ClientApi>()), path_(std::move(path)) {
  std::string reason;
  void* handle = platform::dynlib::Open(nameOrPath, reason);
  if (!handle) throw LibraryNotLoaded(reason);
  Resolve(handle, path_, "isc_service_attach", api_->serviceAttach);
  Resolve(handle, path_, "isc_service_start", api_->serviceStart);
  Resolve(handle, path_, "isc_service_query", api_->serviceQuery);
  Resolve(handle, path_, "isc_service_detach", api_->serviceDetach);
  Resolve(handle, path_, "fb_interpret", api_->interpret);
  Resolve(handle, path_, "isc_get_client_version", api_->clientVersion);
  Resolve(handle, path_, "isc_attach_database", api_->attachDatabase);
  Resolve(handle, path_, "isc_detach_database", api_->detachDatabase);
  Resolve(handle, path_, "isc_drop_database", api_->dropDatabase);
  Resolve(handle, path_, "isc_start_multiple", api_->startMultiple);
  Resolve(handle, path_, "isc_commit_transaction", api_->commitTransaction);
  Resolve(handle, path_, "isc_prepare_transaction", api_->prepareTransaction);
  Resolve(handle, path_, "isc_rollback_transaction", api_->rollbackTransaction);
  Resolve(handle, path_, "isc_dsql_allocate_statement", api_->dsqlAllocateStatement);
  Resolve(handle, path_, "isc_dsql_prepare", api_->dsqlPrepare);
  Resolve(handle, path_, "isc_dsql_describe", api_->dsqlDescribe);
  Resolve(handle, path_, "isc_dsql_execute", api_->dsqlExecute);
  Resolve(handle, path_, "isc_dsql_fetch", api_->dsqlFetch);
  Resolve(handle, path_, "isc_dsql_free_statement", api_->dsqlFreeStatement);
  Resolve(handle, path_, "isc_open_blob2", api_->openBlob2);
  Resolve(handle, path_, "isc_get_segment", api_->getSegment);
  Resolve(handle, path_, "isc_close_blob", api_->closeBlob);
  api_->cancelOperation = reinterpret_cast<decltype(api_->cancelOperation)>(
      platform::dynlib::Symbol(handle, "fb_cancel_operation"));
  KeepProgramSignals(*api_);
  majorVersion_ = MajorVersionOf(VersionText(*api_));
}

ClientLibrary::~ClientLibrary() = default;

std::string ClientLibrary::VersionText(const ClientApi& api) {
  char text[256] = {};
  api.clientVersion(text);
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
