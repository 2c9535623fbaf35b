/*
 * Checks a minisign signature in two stages: first what the key, the signature text and the file
 * name can settle, then the file's own bytes. Check parses both texts, compares key ids, verifies
 * the signature over the trusted comment and only then reads the file name and timestamp from that
 * comment. CheckSignature stops there and needs no file; VerifyMinisign goes on to hash the file
 * and verify the main signature over the digest. Bad input comes back as a rejection with its
 * reason, while a libsodium that cannot start raises.
 */
#include "download/MinisignVerifier.h"

#include <sodium.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/Files.h"
#include "text/Text.h"

namespace zelvano::download {

namespace {

using Bytes = std::vector<unsigned char>;

// With these sizes a decoded key is 2 + 8 + 32 = 42 bytes and a decoded signature 2 + 8 + 64 = 74.
constexpr std::size_t kAlgSize = 2;
constexpr std::size_t kKeyIdSize = 8;
constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

// Layouts once decoded: key = alg, key id, Ed25519 public key; signature = alg, key id,
// Ed25519 signature; the fourth line = the global signature over signature || trusted comment.
struct PublicKey {
  Bytes keyId;
  Bytes key;
};

struct Signature {
  std::string alg;
  Bytes keyId;
  Bytes signature;
  std::string trustedComment;
  Bytes globalSignature;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // With CRLF line ends, a '\r' left on the trusted comment would become part of the signed
    // bytes and make its verification fail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Accepts only text that decodes to exactly `expectedSize` bytes. Longer data does not fit the
// buffer and fails, shorter data is caught by `length`, and characters left over after the base64
// by `end`, because libsodium reports where it stopped instead of failing when given that pointer.
std::optional<Bytes> DecodeBase64(std::string_view base64, std::size_t expectedSize) {
  Bytes bytes(expectedSize);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(bytes.data(), bytes.size(), base64.data(), base64.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != base64.data() + base64.size() || length != expectedSize)
    return std::nullopt;
  return bytes;
}

std::optional<PublicKey> ParseKey(const std::string& keyText) {
  std::string keyLine;
  for (const auto& line : Lines(keyText)) {
    const auto trimmed = text::TrimBlanks(line);
    // The key may come with or without its comment line; if several lines qualify, the last one
    // wins. With none, keyLine stays empty and fails the size check below.
    if (!trimmed.empty() && !trimmed.starts_with(kUntrusted)) keyLine = trimmed;
  }
  const auto bytes = DecodeBase64(keyLine, kAlgSize + kKeyIdSize + crypto_sign_PUBLICKEYBYTES);
  if (!bytes || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') return std::nullopt;
  return PublicKey{Bytes(bytes->begin() + kAlgSize, bytes->begin() + kAlgSize + kKeyIdSize),
                   Bytes(bytes->begin() + kAlgSize + kKeyIdSize, bytes->end())};
}

std::optional<Signature> ParseSignature(const std::string& signatureText) {
  const auto lines = Lines(signatureText);
  // Lines after the fourth are ignored.
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
    return std::nullopt;
  // The base64 lines are trimmed, but the trusted comment is kept as it stands after its prefix,
  // because its blanks are among the signed bytes.
  const auto signature = DecodeBase64(text::TrimBlanks(lines[1]), kAlgSize + kKeyIdSize + crypto_sign_BYTES);
  const auto global = DecodeBase64(text::TrimBlanks(lines[3]), crypto_sign_BYTES);
  if (!signature || !global) return std::nullopt;
  return Signature{std::string(signature->begin(), signature->begin() + kAlgSize),
                   Bytes(signature->begin() + kAlgSize, signature->begin() + kAlgSize + kKeyIdSize),
                   Bytes(signature->begin() + kAlgSize + kKeyIdSize, signature->end()),
                   lines[2].substr(kTrusted.size()), *global};
}

// Whether one of the comment's fields is "file:" followed by exactly `name`.
bool NamesFile(std::string_view comment, std::string_view name) {
  // In "timestamp:1700000000\tfile:app.zip\thashed" the match is at 21, after a tab, and the value
  // is cut at the next tab to "app.zip". In "profile:app.zip" the match follows an 'o', so it is
  // not a field and the search goes on.
  for (std::size_t at = comment.find("file:"); at != std::string_view::npos;
       at = comment.find("file:", at + 1)) {
    const bool fieldStart = at == 0 || comment[at - 1] == '\t' || comment[at - 1] == ' ';
    const auto value = comment.substr(at + 5);
    if (fieldStart && text::EqualsIgnoringAsciiCase(value.substr(0, value.find_first_of("\t ")), name))
      return true;
  }
  return false;
}

// BLAKE2b-512 of the file, read in pieces; nullopt when it cannot be read.
std::optional<std::array<unsigned char, crypto_generichash_BYTES_MAX>> DigestOf(const std::string& filePath) {
  // Not a regular file: a FIFO would block the read.
  if (!platform::IsFile(filePath)) return std::nullopt;
  std::ifstream in(platform::ToPath(filePath), std::ios::binary);
  if (!in) return std::nullopt;
  crypto_generichash_state state;
  // No key, and the full 64 bytes of output: the digest must be the very one that was signed.
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::vector<char> buffer(1 << 16);
  // The short read that ends the loop is still hashed, with gcount giving its length. An empty
  // file makes one read of 0 bytes and gets the digest of empty input.
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()),
                              static_cast<unsigned long long>(in.gcount()));
  }
  // The end of the file and a read error both end the loop; only the latter sets badbit.
  if (in.bad()) return std::nullopt;
  std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
  crypto_generichash_final(&state, digest.data(), digest.size());
  return digest;
}

// The "timestamp:" field of the comment (seconds since 1970); 0 when it has none.
std::int64_t TimestampOf(std::string_view comment) {
  for (std::size_t at = comment.find("timestamp:"); at != std::string_view::npos;
       at = comment.find("timestamp:", at + 1)) {
    if (at != 0 && comment[at - 1] != '\t' && comment[at - 1] != ' ') continue;
    const auto value = comment.substr(at + 10);
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // The number must run up to a blank or the end, so "timestamp:12x" is passed over, as is one
    // too large for 64 bits, and the search continues.
    if (error == std::errc() && end != value.data() &&
        (end == value.data() + value.size() || *end == '\t' || *end == ' '))
      return seconds;
  }
  return 0;
}

SignatureCheck Rejected(std::string reason) { return {text::Refusal(std::move(reason)), 0}; }

// Everything that does not need the file; `checked` receives what the file is then checked with.
SignatureCheck Check(const std::string& publicKey, const std::string& signatureText,
                     const std::string& nameOnServer, PublicKey& checkedKey, Signature& checked) {
  if (sodium_init() < 0)
    throw std::runtime_error("Não foi possível iniciar a biblioteca de criptografia (libsodium)");
  const auto key = ParseKey(publicKey);
  if (!key) return Rejected("chave pública inválida");
  const auto signature = ParseSignature(signatureText);
  if (!signature) return Rejected("assinatura ilegível");
  // "Ed" signs the file's bytes themselves and "ED" their BLAKE2b-512 digest, the only form
  // VerifyMinisign checks. The public key carries "Ed" in both cases.
  if (signature->alg == "Ed") return Rejected("assinatura no formato antigo, sem pré-hash, recusada");
  if (signature->alg != "ED") return Rejected("assinatura de tipo desconhecido");
  // The key id is only a label that allows a clearer reason; the signature checks are what prove
  // the key.
  if (signature->keyId != key->keyId) return Rejected("assinatura feita por outra chave");

  // The global signature covers the 64 signature bytes followed by the comment, without algorithm
  // or key id. This ties the comment to this one signature, so the file name and timestamp are
  // read only once it has verified.
  Bytes signedComment = signature->signature;
  signedComment.insert(signedComment.end(), signature->trustedComment.begin(),
                       signature->trustedComment.end());
  if (crypto_sign_verify_detached(signature->globalSignature.data(), signedComment.data(),
                                  signedComment.size(), key->key.data()) != 0)
    return Rejected("comentário confiável da assinatura adulterado");
  if (!NamesFile(signature->trustedComment, nameOnServer)) return Rejected("a assinatura é de outro arquivo");
  // Filled only on success, so a caller must look at the rejection before using either.
  checkedKey = *key;
  checked = *signature;
  return {{}, TimestampOf(signature->trustedComment)};
}

}  // namespace

SignatureCheck CheckSignature(const std::string& publicKey, const std::string& signature,
                              const std::string& nameOnServer) {
  PublicKey key;
  Signature checked;
  return Check(publicKey, signature, nameOnServer, key, checked);
}

text::Refusal VerifyMinisign(const std::string& publicKey, const std::string& signatureText,
                             const std::string& filePath, const std::string& nameOnServer) {
  PublicKey key;
  Signature signature;
  auto check = Check(publicKey, signatureText, nameOnServer, key, signature);
  if (check.rejection) return std::move(check.rejection);
  // Reached only with key and signature filled in by Check.
  const auto digest = DigestOf(filePath);
  if (!digest) return text::Refusal("arquivo não encontrado");
  if (crypto_sign_verify_detached(signature.signature.data(), digest->data(), digest->size(),
                                  key.key.data()) != 0)
    return text::Refusal("assinatura não confere com o arquivo");
  return {};
}

}  // namespace zelvano::download
