#pragma once
// One loaded copy of the Firebird client library, with every function the program calls
// resolved when it is loaded.

#include <memory>
#include <stdexcept>
#include <string>

namespace zelvano::firebird {

struct ClientApi;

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
  ~ClientLibrary();
  ClientLibrary(const ClientLibrary&) = delete;
  ClientLibrary& operator=(const ClientLibrary&) = delete;

  // The client's functions, for the layer's own calls (declared in firebird/ClientApi.h).
  const ClientApi& Api() const { return *api_; }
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
  std::unique_ptr<ClientApi> api_;
  std::string path_;
  int majorVersion_ = 0;
};

}  // namespace zelvano::firebird
