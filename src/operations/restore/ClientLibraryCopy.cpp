/*
 * Copies a client library into a folder together with the imported libraries found beside it and
 * its message file. The library's fit with this program is settled first, since the source chosen
 * there, the one asked for or its WOW64 twin, decides where the companions come from. After that a
 * failed copy does not stop the others; its name is added to `failed`.
 */
#include "operations/restore/ClientLibraryCopy.h"

#include <filesystem>
#include <system_error>

#include "platform/Files.h"
#include "platform/Libraries.h"

namespace zelvano::operations {

namespace {

// A library in use must not be rewritten in place (its mapped code would change under the
// running program): the new copy takes the name, the old file lives on until it is unloaded.
bool CopyLibraryReplacing(const std::string& from, const std::string& to) {
  // The partial copy lies in the target's own folder because a rename cannot cross file systems.
  // Until the rename, a failure leaves the old library as it was.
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

std::string FolderOf(const std::filesystem::path& file) {
  return platform::FromPath(file.parent_path()) + platform::PathSeparator();
}

}  // namespace

// `folder` must end with a separator, as file names are appended to it directly.
ClientLibraryCopy CopyClientLibrary(const std::string& library, const std::string& folder,
                                    const std::string& name) {
  ClientLibraryCopy copy{library, {}, {}};
  // A missing library gives no mismatch; it goes on to the copy, which fails and reports `name`.
  const std::string mismatch = platform::IsFile(library) ? platform::LibraryMismatch(library) : std::string();
  const std::filesystem::path asked = platform::ToPath(library);
  if (!mismatch.empty()) {
    // For "C:\Firebird\fbclient.dll" this is "C:\Firebird\WOW64\fbclient.dll". It is used only if
    // it exists and fits this program; otherwise nothing is copied.
    const std::string wow64 = platform::FromPath(asked.parent_path() / "WOW64" / asked.filename());
    if (!platform::IsFile(wow64) || !platform::LibraryMismatch(wow64).empty()) {
      copy.refused = "O cliente do Firebird 3.0 " + library + " não foi copiado: " + mismatch +
                     ", e não há " + platform::FromPath(asked.filename()) + " de " +
                     platform::ProgramBitness() + " em " + FolderOf(asked) + "WOW64" +
                     platform::PathSeparator();
      copy.failed.push_back(name);
      return copy;
    }
    copy.from = wow64;
  }
  if (!CopyLibraryReplacing(copy.from, folder + name)) copy.failed.push_back(name);
  const std::string sourceFolder = FolderOf(platform::ToPath(copy.from));
  for (const auto& companion : platform::ImportedLibraries(copy.from)) {
    // Imports that do not lie beside the library, such as the system's own, are passed over and
    // are not failures.
    if (!platform::IsFile(sourceFolder + companion)) continue;
    if (!CopyLibraryReplacing(sourceFolder + companion, folder + companion)) copy.failed.push_back(companion);
  }
  // The installers put firebird.msg in the installation's folder only, not in WOW64.
  for (const std::string& messages : {sourceFolder + "firebird.msg", FolderOf(asked) + "firebird.msg"}) {
    if (!platform::IsFile(messages)) continue;
    if (!CopyLibraryReplacing(messages, folder + "firebird.msg")) copy.failed.push_back("firebird.msg");
    // Only the first file found is used, even when copying it fails.
    break;
  }
  return copy;
}

}  // namespace zelvano::operations
