// The maker's key pair and signatures made with libsodium exactly as the minisign tool makes them,
// for Windows, where the tool cannot run beside the tests. test_download_minisign_signer checks on Linux
// that the real tool accepts what this file makes.
#include <sodium.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "support/MinisignTool.h"

namespace zelvano::test {

namespace {

constexpr std::size_t kKeyIdSize = 8;

std::string Base64(const std::string& bytes) {
  std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating zero
  return text;
}

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("could not read " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  if (!(out << bytes)) throw std::runtime_error("could not write " + file.string());
}

std::string Detached(const std::string& message, const std::string& secretKey) {
  std::string signature(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       reinterpret_cast<const unsigned char*>(secretKey.data()));
  return signature;
}

}  // namespace

// chave.pub as the tool writes it; chave.sec holds the key id and the raw secret key (the tool's
// own secret key format is not needed by anyone here).
MinisignTool::MinisignTool(const std::filesystem::path& folder) : folder_(folder) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
  std::filesystem::create_directories(folder_);
  std::string keyId(kKeyIdSize, '\0');
  std::string publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
  std::string secretKey(crypto_sign_SECRETKEYBYTES, '\0');
  randombytes_buf(keyId.data(), keyId.size());
  crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                      reinterpret_cast<unsigned char*>(secretKey.data()));
  char hexId[2 * kKeyIdSize + 1];
  for (std::size_t i = 0; i < kKeyIdSize; ++i)  // the tool prints the id as a little-endian number
    std::snprintf(hexId + 2 * i, 3, "%02X", static_cast<unsigned char>(keyId[kKeyIdSize - 1 - i]));
  WriteAll(folder_ / "chave.pub", "untrusted comment: minisign public key " + std::string(hexId) + "\n" +
                                      Base64("Ed" + keyId + publicKey) + "\n");
  WriteAll(folder_ / "chave.sec", keyId + secretKey);
}

std::string MinisignTool::PublicKeyFile() const { return ReadAll(folder_ / "chave.pub"); }

std::string MinisignTool::Sign(const std::filesystem::path& file,
                               const std::optional<std::string>& trustedComment, bool legacy) const {
  const std::string key = ReadAll(folder_ / "chave.sec");
  const std::string keyId = key.substr(0, kKeyIdSize);
  const std::string secretKey = key.substr(kKeyIdSize);
  std::string message = ReadAll(file);
  if (!legacy) {  // the tool's default: the signature covers the file's BLAKE2b-512 digest
    std::string digest(crypto_generichash_BYTES_MAX, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(),
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(), nullptr, 0);
    message = digest;
  }
  const std::string comment =
      trustedComment.value_or("timestamp:" + std::to_string(std::time(nullptr)) +
                              "\tfile:" + file.filename().string() + (legacy ? "" : "\thashed"));
  const std::string signature = Detached(message, secretKey);
  const std::string global = Detached(signature + comment, secretKey);
  return "untrusted comment: signature from minisign secret key\n" +
         Base64((legacy ? "Ed" : "ED") + keyId + signature) + "\ntrusted comment: " + comment + "\n" +
         Base64(global) + "\n";
}

}  // namespace zelvano::test
