/*
 * Checks TSha256 in two ways: the one-call Digest against known digests, then Update and Final
 * against Digest over the same bytes. The digest goes into a buffer of kDigestSize bytes owned by
 * the caller, and Hex turns it into lower-case text so that a mismatch can be read. The second
 * test relies on the first, because its reference value comes from Digest itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Sha256.h"

namespace {

std::string Hex(const uint8_t* digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < TSha256::kDigestSize; ++i) {
    // High half first: the byte 0xe3 becomes "e3".
    out += kDigits[digest[i] >> 4];
    out += kDigits[digest[i] & 15];
  }
  return out;
}

// The FIPS 180-4 examples and lengths around the padding boundary (55, 56 and 64 bytes need
// one, two and two final blocks).
TEST(Sha256, KnownDigests) {
  const struct {
    std::string text;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    uint8_t digest[TSha256::kDigestSize];
    TSha256::Digest(c.text.data(), c.text.size(), digest);
    EXPECT_EQ(Hex(digest), c.digest) << c.text.size() << " bytes";
  }
}

// Fed in pieces of every size from 1 to 130 bytes, the digest is that of the whole.
TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  std::string text;
  // The cast keeps the low eight bits, so the bytes repeat only after 256 and misplaced pieces
  // change the digest.
  for (int i = 0; i < 1000; ++i) text += static_cast<char>(i * 7 + 3);
  uint8_t whole[TSha256::kDigestSize];
  TSha256::Digest(text.data(), text.size(), whole);
  for (size_t piece = 1; piece <= 130; ++piece) {
    // A fresh object for each size, so no state carries over. The last piece may be shorter: at
    // 130 it has 90 bytes.
    TSha256 hash;
    for (size_t at = 0; at < text.size(); at += piece)
      hash.Update(text.data() + at, std::min(piece, text.size() - at));
    uint8_t digest[TSha256::kDigestSize];
    hash.Final(digest);
    EXPECT_EQ(Hex(digest), Hex(whole)) << "pieces of " << piece;
  }
}

}  // namespace
