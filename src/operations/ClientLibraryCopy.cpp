#include "operations/ClientLibraryCopy.h"

#include <filesystem>
#include <system_error>

#include "platform/Files.h"
#include "platform/Libraries.h"

namespace zelvano {

namespace {

// A library in use must not be rewritten in place (its mapped code would change under the
// running program): the new copy takes the name, the old file lives on until it is unloaded.
bool CopyLibraryReplacing(const std::string& from, const std::string& to) {
  const std::string partial = to + ".novo";
  std::error_code error;
  std::filesystem::copy_file(platform::ToPath(from), platform::ToPath(partial),
                             std::filesystem::copy_options::overwrite_existing, error);
  if (!error) {
    std::filesystem::rename(platform::ToPath(partial), platform::ToPath(to), error);
    if (!error) return true;
  }
  std::filesystem::remove(platform::ToPath(partial), error);
  return false;
}

}  // namespace

std::vector<std::string> CopyClientLibrary(const std::string& library, const std::string& folder,
                                           const std::string& name) {
  std::vector<std::string> failed;
  if (!CopyLibraryReplacing(library, folder + name)) failed.push_back(name);
  const std::string sourceFolder =
      platform::FromPath(platform::ToPath(library).parent_path()) + platform::PathSeparator();
  std::vector<std::string> companions = platform::ImportedLibraries(library);
  companions.push_back("firebird.msg");
  for (const auto& companion : companions) {
    if (!platform::IsFile(sourceFolder + companion)) continue;
    if (!CopyLibraryReplacing(sourceFolder + companion, folder + companion)) failed.push_back(companion);
  }
  return failed;
}

}  // namespace zelvano
