/*
 * Tests the faces manifest: a face's original digest, and the tab-separated text that
 * FormatFaceManifest writes and ParseFaceManifest reads back. The digest cases fix expected hashes
 * for an 8-bit and a 4-bit face, with words beyond the face set so that counting them would change
 * the result. The parse cases list the variations that are accepted and the inputs that are
 * refused.
 */
#include "app/face_manifest.h"

#include <gtest/gtest.h>

#include <string>

#include "common/sha256.h"

namespace visograft {
namespace {

// The digests below were computed by another SHA-256 (Python's hashlib) over the bytes the
// manifest's documentation gives.
TEST(FaceManifest, TheOriginalDigestCoversTheFacesTexelsThenItsPaletteMostSignificantByteFirst) {
  // Sha256Hex is first checked against the standard digest of "abc".
  EXPECT_EQ(Sha256Hex(std::vector<uint8_t>{'a', 'b', 'c'}),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  TextureRecord eightBit;
  // A 4 x 2 face of 8-bit texels takes 8 bytes, two texel words, and two palette entries are in
  // use.
  eightBit.width = 4, eightBit.height = 2, eightBit.format = 0x09, eightBit.paletteCount = 2;
  eightBit.texels[0] = 0x00010203, eightBit.texels[1] = 0x04050607;
  eightBit.texels[2] = 0xFFFFFFFF;  // beyond the face: not part of it
  // palette[2] lies past paletteCount, so it must not change the digest either.
  eightBit.palette[0] = 0x1234, eightBit.palette[1] = 0xABCD, eightBit.palette[2] = 0x7777;
  EXPECT_EQ(OriginalFaceSha256(GameKind::FirstGame, eightBit),
            "7c9f4be5ce7d50b953aa843d8be9decfe382eb8f43e188c891b731fa9fd6637a");
  TextureRecord fourBit;
  // At four bits, 4 x 2 texels fill one word, so texels[1] lies beyond the face.
  fourBit.width = 4, fourBit.height = 2, fourBit.format = 0x08, fourBit.paletteCount = 1;
  fourBit.texels[0] = 0x89ABCDEF, fourBit.texels[1] = 0x11111111;
  fourBit.palette[0] = 0x0001;
  EXPECT_EQ(OriginalFaceSha256(GameKind::FirstGame, fourBit),
            "e9b73657b32514ec4d637ec7bbff127d08cbb35e06144d78c69c9dd6b8c78455");
}

TEST(FaceManifest, RowsReadBackAsWrittenAndAnythingElseIsRefused) {
  const std::string digest(64, 'a'), other(64, '0');
  const std::vector<FaceManifestRow> rows = {{0, 32, 64, 0x09, 64, digest, "face-0000.bmp", other},
                                             {7, 64, 64, 0xC8, 16, other, "face-0007.png", digest}};
  // The format is written as 0x and two upper-case hex digits, and every line, the last included,
  // ends with LF.
  const std::string text = FormatFaceManifest(rows);
  const std::string header = "face\twidth\theight\tformat\tcolors\toriginal\tfile\tfile_sha256\n";
  EXPECT_EQ(text, header + "0\t32\t64\t0x09\t64\t" + digest + "\tface-0000.bmp\t" + other + "\n7\t64\t64\t0xC8\t16\t" +
                      other + "\tface-0007.png\t" + digest + "\n");
  auto parsed = ParseFaceManifest(text);
  ASSERT_TRUE(parsed.ok()) << parsed.message();
  ASSERT_EQ(parsed->size(), 2u);
  EXPECT_EQ(parsed.value()[1].face, 7);
  EXPECT_EQ(parsed.value()[1].format, 0xC8);
  EXPECT_EQ(parsed.value()[1].file, "face-0007.png");
  EXPECT_EQ(parsed.value()[1].fileSha256, digest);

  // Later columns are for later readers; a file edited on another system keeps its meaning.
  const std::string row = "3\t8\t8\t0x09\t4\t" + digest + "\tface-0003.bmp\t" + other;
  EXPECT_TRUE(ParseFaceManifest("face\twidth\theight\tformat\tcolors\toriginal\tfile\tfile_sha256\tnew\n" + row + "\tx\n"));
  EXPECT_TRUE(ParseFaceManifest("face\twidth\theight\tformat\tcolors\toriginal\tfile\tfile_sha256\r\n" + row + "\r\n"));

  // The unlabelled cases are a format with one hex digit, a negative face, an upper-case digest, a
  // file name that leaves the folder, and a control character in a name.
  const std::string refused[] = {
      "",
      row + "\n",                                                   // no header
      header + row,                                                 // a line without its end
      header + "3\t8\t8\t0x09\t4\t" + digest + "\tface-0003.bmp\n",  // a field missing
      header + "3\t8\t8\t0x9\t4\t" + digest + "\tface-0003.bmp\t" + other + "\n",
      header + "-3\t8\t8\t0x09\t4\t" + digest + "\tface-0003.bmp\t" + other + "\n",
      header + "3\t8\t8\t0x09\t4\t" + std::string(64, 'A') + "\tface-0003.bmp\t" + other + "\n",
      header + "3\t8\t8\t0x09\t4\t" + digest + "\t../face-0003.bmp\t" + other + "\n",
      header + "3\t8\t8\t0x09\t4\t" + digest + "\tface\x1b.bmp\t" + other + "\n",
  };
  // Each text must be refused on its own, and a failure prints the text that was accepted.
  for (const std::string& text : refused) EXPECT_FALSE(ParseFaceManifest(text).ok()) << text;
}

}  // namespace
}  // namespace visograft
