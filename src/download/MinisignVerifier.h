#pragma once
// Verification of a downloaded program against the maker's detached minisign signature.
//
// Only the prehashed kind ("ED": Ed25519 over the file's BLAKE2b-512 digest) is accepted; the
// legacy kind ("Ed") is refused. The signature's key id must be the key's, the trusted
// comment's global signature must hold, and the trusted comment must name the file as it is
// called on the server ("file:" and the name, without regard to case), so that one signed
// program cannot be passed off as another. The comment's "timestamp:" tells when the file was
// signed, so that an older release cannot pass for a newer one.

#include <cstdint>
#include <string>

#include "text/Refusal.h"

namespace zelvano::download {

// A signature's verdict and, when it passed, when the file was signed ("timestamp:" of the
// trusted comment, seconds since 1970; 0 when the comment has none). The rejection's text is in
// Portuguese, for the operations log.
struct [[nodiscard]] SignatureCheck {
  text::Refusal rejection;
  std::int64_t timestamp = 0;
};

// Everything that does not need the file: the key, the kind of signature, its trusted comment
// and the name the comment gives.
SignatureCheck CheckSignature(const std::string& publicKey, const std::string& signature,
                              const std::string& nameOnServer);

// `publicKey`: the base64 key line, or the text of a minisign ".pub" file.
// `signature`: the text of the ".minisig" file. CheckSignature, then the file's digest; the file
// is read in pieces, never whole. A file that cannot be read is rejected ("arquivo não
// encontrado").
text::Refusal VerifyMinisign(const std::string& publicKey, const std::string& signature,
                             const std::string& filePath, const std::string& nameOnServer);

}  // namespace zelvano::download
