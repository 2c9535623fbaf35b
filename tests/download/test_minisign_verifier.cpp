// The minisign verifier against signatures made with the real minisign tool.
#include <gtest/gtest.h>
#include <sodium.h>

#include <functional>

#include "download/MinisignVerifier.h"
#include "support/MinisignTool.h"
#include "support/TempFolder.h"

namespace zelvano::download {
namespace {

using test::MinisignTool;

// The encoded length that sodium gives counts the closing zero, which bin2base64 also writes, so
// the buffer needs room for it before it is dropped. The 74 bytes of a signature line take 101
// characters and come back as 100.
std::string Base64(const std::vector<unsigned char>& bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();  // the terminating zero
  return text;
}

// Decoded bytes are fewer than their base64 characters, so a buffer of the text's size is enough;
// sodium reports the real length and the rest is cut off.
std::vector<unsigned char> Unbase64(const std::string& text) {
  std::vector<unsigned char> bytes(text.size());
  std::size_t length = 0;
  sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, nullptr,
                    sodium_base64_VARIANT_ORIGINAL);
  bytes.resize(length);
  return bytes;
}

// Splits without keeping the line ends. A final newline adds no empty line, while an empty line in
// the middle is kept: "a\n\nb\n" gives "a", "" and "b". Without a last newline, substr stops at
// the end of the text by itself.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const auto end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// Undoes Lines for text that ends in a newline, so a test can change one line and leave the others
// byte for byte.
std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

class MinisignVerifierTest : public ::testing::Test {
 protected:
  // Declared first because the key pairs and the update file are made inside it; members are built
  // in this order and destroyed in reverse.
  test::TempFolder scratch;
  MinisignTool maker{scratch.Path() / "fabricante"};
  MinisignTool other{scratch.Path() / "outro"};
  const std::string update = scratch.Write("Update.exe", std::string(300000, 'u') + "fim");

  // Holds the maker's key and the file path fixed, so a case varies only the signature, the
  // expected name or what is on disk.
  text::Refusal Verify(const std::string& signature, const std::string& name = "Update.exe") const {
    return VerifyMinisign(maker.PublicKey(), signature, update, name);
  }
};

TEST_F(MinisignVerifierTest, prehashedSignatureNamingTheFile_isAccepted) {
  struct Case {
    const char* what;
    std::function<text::Refusal()> verify;
  };
  const Case cases[] = {
      {"tool's default comment", [&] { return Verify(maker.Sign(update)); }},
      {"comment with the name only", [&] { return Verify(maker.Sign(update, "file:Update.exe")); }},
      {"name in another case", [&] { return Verify(maker.Sign(update, "versao 2 file:UPDATE.EXE")); }},
      {"key given as the .pub file",
       [&] { return VerifyMinisign(maker.PublicKeyFile(), maker.Sign(update), update, "Update.exe"); }},
      {"signature with CRLF line ends",
       [&] {
         std::string crlf;
         // Lines has already removed the "\n", so each line ends in exactly one "\r\n".
         for (const auto& line : Lines(maker.Sign(update))) crlf += line + "\r\n";
         return Verify(crlf);
       }},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    const text::Refusal rejection = test.verify();
    EXPECT_FALSE(rejection) << rejection.Why();
  }
}

TEST_F(MinisignVerifierTest, anythingButTheMakersSignatureOfThisFile_isRefused) {
  struct Case {
    const char* what;
    std::function<text::Refusal()> verify;
    // Compared in full, so a case refused for a different reason than the intended one fails too.
    const char* reason;
  };
  const Case cases[] = {
      {"tampered file",
       [&] {
         // Signed before the file is rewritten; signing afterwards would cover the changed bytes.
         // The new content has the same 300003 bytes, so only the hash can tell them apart.
         const auto signature = maker.Sign(update);
         scratch.Write("Update.exe", std::string(300000, 'u') + "FIM");
         return Verify(signature);
       },
       "assinatura não confere com o arquivo"},
      {"signed by another key", [&] { return Verify(other.Sign(update)); },
       "assinatura feita por outra chave"},
      {"signature of another program", [&] { return Verify(maker.Sign(update, "file:Tekmora.exe")); },
       "a assinatura é de outro arquivo"},
      {"name that only begins with the expected one",
       [&] { return Verify(maker.Sign(update, "file:Update.exe.antigo")); },
       "a assinatura é de outro arquivo"},
      {"comment without the name", [&] { return Verify(maker.Sign(update, "versao 2")); },
       "a assinatura é de outro arquivo"},
      {"legacy kind", [&] { return Verify(maker.Sign(update, "file:Update.exe", true)); },
       "assinatura no formato antigo, sem pré-hash, recusada"},
      {"trusted comment rewritten",
       [&] {
         auto lines = Lines(maker.Sign(update, "file:Tekmora.exe"));
         lines[2] = "trusted comment: file:Update.exe";
         return Verify(Join(lines));
       },
       "comentário confiável da assinatura adulterado"},
      {"another key's signature under the maker's key id",
       [&] {
         auto lines = Lines(other.Sign(update, "file:Update.exe"));
         auto signature = Unbase64(lines[1]);
         const auto key = Unbase64(maker.PublicKey());
         // Bytes 0 and 1 hold the algorithm and 2 to 9 the key id, in the key and the signature
         // alike. With the maker's id the signature gets past the key id comparison and fails at
         // the comment's signature, which is checked before the file's.
         std::copy(key.begin() + 2, key.begin() + 10, signature.begin() + 2);
         lines[1] = Base64(signature);
         return Verify(Join(lines));
       },
       "comentário confiável da assinatura adulterado"},
      {"unreadable signature", [&] { return Verify("<html>404</html>"); }, "assinatura ilegível"},
      {"signature cut short",
       [&] {
         auto lines = Lines(maker.Sign(update));
         // Drops the fourth line, the signature over the trusted comment.
         lines.resize(3);
         return Verify(Join(lines));
       },
       "assinatura ilegível"},
      {"invalid public key",
       [&] { return VerifyMinisign("RWQ-nao-e-chave", maker.Sign(update), update, "Update.exe"); },
       "chave pública inválida"},
      {"missing file",
       [&] {
         const auto signature = maker.Sign(update);
         std::filesystem::remove(update);
         return Verify(signature);
       },
       "arquivo não encontrado"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    // Earlier cases alter or delete the file, so it is put back before each one. The lambdas sign
    // only when called, hence always over this content.
    scratch.Write("Update.exe", std::string(300000, 'u') + "fim");
    const text::Refusal rejection = test.verify();
    EXPECT_TRUE(rejection);
    EXPECT_EQ(rejection.Why(), test.reason);
  }
}

TEST_F(MinisignVerifierTest, timestampOfTheTrustedComment_isReadOnlyFromAValidSignature) {
  struct Case {
    const char* comment;
    std::int64_t timestamp;
  };
  // Tabs and spaces both separate fields. A timestamp counts only as a whole field made of digits:
  // "12x" and "outro_timestamp:99" both give 0, as does a missing one, and the signature is still
  // accepted.
  const Case cases[] = {
      {"timestamp:1700000000\tfile:Update.exe\thashed", 1700000000},
      {"file:Update.exe timestamp:42", 42},
      {"file:Update.exe", 0},
      {"timestamp:12x file:Update.exe", 0},
      {"outro_timestamp:99 file:Update.exe", 0},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.comment);
    const auto signature = maker.Sign(update, test.comment);
    const auto check = CheckSignature(maker.PublicKey(), signature, "Update.exe");
    EXPECT_FALSE(check.rejection) << check.rejection.Why();
    EXPECT_EQ(check.timestamp, test.timestamp);
  }
  // The tool's own comment carries the time of signing, so only a lower bound can be expected.
  const auto defaultComment = CheckSignature(maker.PublicKey(), maker.Sign(update), "Update.exe");
  EXPECT_GT(defaultComment.timestamp, 1700000000);

  auto lines = Lines(maker.Sign(update, "timestamp:1000 file:Update.exe"));
  lines[2] = "trusted comment: timestamp:9999999999 file:Update.exe";
  const auto rewritten = CheckSignature(maker.PublicKey(), Join(lines), "Update.exe");
  EXPECT_EQ(rewritten.rejection.Why(), "comentário confiável da assinatura adulterado");
  // The forged 9999999999 must not reach the caller: a refused signature reports 0.
  EXPECT_EQ(rewritten.timestamp, 0);
}

TEST_F(MinisignVerifierTest, signatureAlone_isCheckedWithoutTheFile) {
  const auto signature = maker.Sign(update);
  // With the file gone, the results below can come only from the key, the signature and the name.
  std::filesystem::remove(update);
  EXPECT_FALSE(CheckSignature(maker.PublicKey(), signature, "Update.exe").rejection);
  EXPECT_EQ(CheckSignature(maker.PublicKey(), signature, "Tekmora.exe").rejection.Why(),
            "a assinatura é de outro arquivo");
  // The comment names the right file, leaving the key as the only ground for refusal; what was
  // signed does not matter here.
  EXPECT_EQ(
      CheckSignature(maker.PublicKey(), other.Sign(scratch.Write("x", "y"), "file:Update.exe"), "Update.exe")
          .rejection.Why(),
      "assinatura feita por outra chave");
}

}  // namespace
}  // namespace zelvano::download
