#pragma once
// Verification of a downloaded program against the maker's detached minisign signature.
//
// Only the prehashed kind ("ED": Ed25519 over the file's BLAKE2b-512 digest) is accepted; the
// legacy kind ("Ed") is refused. The signature's key id must be the key's, the trusted
// comment's global signature must hold, and the trusted comment must name the file as it is
// called on the server ("file:" and the name, without regard to case), so that one signed
// program cannot be passed off as another.

#include <string>

namespace zelvano {

struct VerificationResult {
  bool valid = false;
  // Why the file failed, in Portuguese for the operations log; empty when valid.
  std::string reason;
};

// `publicKey`: the base64 key line, or the text of a minisign ".pub" file.
// `signature`: the text of the ".minisig" file. The file is read in pieces, never whole.
VerificationResult VerifyMinisign(const std::string& publicKey, const std::string& signature,
                                  const std::string& filePath, const std::string& nameOnServer);

}  // namespace zelvano
