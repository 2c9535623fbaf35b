#pragma once
// One loaded copy of the Firebird client library, with every function the program calls
// resolved when it is loaded.

#include <ibase.h>

#include <stdexcept>
#include <string>

namespace zelvano::firebird {

struct ClientApi {
  decltype(&isc_service_attach) serviceAttach = nullptr;
  decltype(&isc_service_start) serviceStart = nullptr;
  decltype(&isc_service_query) serviceQuery = nullptr;
  decltype(&isc_service_detach) serviceDetach = nullptr;
  decltype(&fb_interpret) interpret = nullptr;
  decltype(&isc_get_client_version) clientVersion = nullptr;
  decltype(&isc_attach_database) attachDatabase = nullptr;
  decltype(&isc_detach_database) detachDatabase = nullptr;
  decltype(&isc_drop_database) dropDatabase = nullptr;
  decltype(&isc_start_multiple) startMultiple = nullptr;
  decltype(&isc_commit_transaction) commitTransaction = nullptr;
  decltype(&isc_rollback_transaction) rollbackTransaction = nullptr;
  decltype(&isc_dsql_allocate_statement) dsqlAllocateStatement = nullptr;
  decltype(&isc_dsql_prepare) dsqlPrepare = nullptr;
  decltype(&isc_dsql_describe) dsqlDescribe = nullptr;
  decltype(&isc_dsql_execute) dsqlExecute = nullptr;
  decltype(&isc_dsql_fetch) dsqlFetch = nullptr;
  decltype(&isc_dsql_free_statement) dsqlFreeStatement = nullptr;
  decltype(&isc_open_blob2) openBlob2 = nullptr;
  decltype(&isc_get_segment) getSegment = nullptr;
  decltype(&isc_close_blob) closeBlob = nullptr;
};

// The system could not load a library file (not found, not a library, built for another
// architecture); what() is the system's own reason.
class LibraryNotLoaded : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ClientLibrary {
 public:
  // Loads `nameOrPath` (the spelling handed to the system's loader) as the library found at
  // `path`. Throws LibraryNotLoaded when the system cannot load it, and a runtime_error naming
  // the function when the library lacks one the services need.
  ClientLibrary(const std::string& nameOrPath, std::string path);

  // The library stays loaded until the process ends: the client starts threads and exit
  // handlers of its own, which unloading would pull from under them.
  ~ClientLibrary() = default;
  ClientLibrary(const ClientLibrary&) = delete;
  ClientLibrary& operator=(const ClientLibrary&) = delete;

  const ClientApi& Api() const { return api_; }
  // Where it was found: a full path, or the plain name the system's search resolved.
  const std::string& Path() const { return path_; }
  // The Firebird version of the client (isc_get_client_major_version answers 6 for every
  // version, after the product it descends from, so the version text is read instead).
  int MajorVersion() const { return majorVersion_; }
  // The embedded engine of Firebird 2.x, which serves only this process.
  bool IsEmbedded() const;

  static std::string VersionText(const ClientApi& api);
  static int MajorVersionOf(const std::string& versionText);

 private:
  ClientApi api_;
  std::string path_;
  int majorVersion_ = 0;
};

}  // namespace zelvano::firebird
