#include "download/FileDigest.h"

#include <sodium.h>

#include <fstream>
#include <stdexcept>
#include <vector>

#include "platform/Files.h"

namespace zelvano {

std::string FileSha256(const std::string& path) {
  if (sodium_init() < 0) throw std::runtime_error("Não foi possível iniciar a biblioteca libsodium");
  std::ifstream in(platform::ToPath(path), std::ios::binary);
  if (!in) throw std::runtime_error("Não foi possível ler " + path);
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::vector<char> block(std::size_t{1} << 20);
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(block.data()),
                              static_cast<unsigned long long>(in.gcount()));
  }
  if (in.bad()) throw std::runtime_error("Não foi possível ler " + path);
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  char hex[2 * crypto_hash_sha256_BYTES + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

}  // namespace zelvano
