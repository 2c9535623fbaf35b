#include "firebird/ClientLibrary.h"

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
  Resolve(handle, path, "isc_get_client_major_version", api.client_major_version);
  return std::unique_ptr<ClientLibrary>(new ClientLibrary(api, path));
}

ClientLibrary::ClientLibrary(ClientApi api, std::string path)
    : api_(api), path_(std::move(path)), majorVersion_(api_.client_major_version()) {}

bool ClientLibrary::IsEmbedded() const {
  const auto fileName = platform::FromPath(platform::ToPath(path_).filename());
  return fileName.find("fbembed") != std::string::npos;
}

}  // namespace zelvano::firebird
