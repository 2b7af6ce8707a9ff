/*
 * Tests the round trip through a folder of face pictures. SaveAllFaces writes one picture per face
 * plus faces.tsv. MatchFolder pairs the folder's pictures with a loaded state's faces, using the
 * manifest's original digests when faces.tsv is there and the number in each name otherwise.
 * ReplaceFromFolder then writes the matched pictures into the state. Each test loads a generated
 * sample save state, edits pictures as a paint program would, and checks which faces are matched,
 * listed as missing, or refused, and why.
 */
#include "app/face_folder.h"

#include <gtest/gtest.h>

#include "app/face_manifest.h"
#include "app/load_textures.h"
#include "app/session.h"
#include "common/sha256.h"
#include "pictures/png_writer.h"
#include "pictures/texture_decode.h"
#include "sample/sample_save_state.h"
#include "support/fake_front_end.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

// Seed 3 for every load, so two samples differ only in firstFace; the bytes go through the same
// load entry point as a file would, and the load must end Done with all textures present.
std::unique_ptr<Session> LoadSample(int textures, int firstFace = 0) {
  SampleOptions options;
  options.textures = textures;
  options.seed = 3;
  options.firstFace = firstFace;
  auto bytes = MakeSampleSaveState(options);
  EXPECT_TRUE(bytes.ok()) << bytes.message();
  auto session = std::make_unique<Session>();
  testing::FakeFrontEnd frontEnd;
  EXPECT_EQ(LoadFromSaveStateBytes(*session, frontEnd, "sample.pj", std::move(bytes.value())), CommandOutcome::Done);
  EXPECT_EQ(session->TextureCount, textures);
  return session;
}

// The face's picture with every colour changed, as a paint program would leave it.
std::vector<uint8_t> EditedPng(const TextureRecord& record, uint16_t change) {
  auto pixels = DecodeTexture(record);
  EXPECT_TRUE(pixels.ok());
  // Only the palette entries in use are changed, so the texels and size stay; a change of 0 gives
  // the face's picture exactly as SaveAllFaces writes it.
  for (int k = 0; k < record.paletteCount; ++k) pixels.value().palette[size_t(k)] ^= change;
  auto png = EncodeTexturePng(pixels.value());
  EXPECT_TRUE(png.ok());
  return png.value();
}

// Compares every texel word and palette entry, used or not, and ignores size, format and the
// changed flag.
bool SamePicture(const TextureRecord& a, const TextureRecord& b) {
  return std::equal(a.texels, a.texels + kTexelWords, b.texels) && std::equal(a.palette, a.palette + kPaletteEntries, b.palette);
}

class FaceFolderTest : public ::testing::Test {
 protected:
  std::string Folder() const { return dir.File("faces"); }
  // Four zero-padded digits, so face 12 gives <folder>/face-0012.png, the name SaveAllFaces gives
  // a PNG picture.
  std::string Picture(int face) const {
    char name[32];
    std::snprintf(name, sizeof name, "/face-%04d.png", face);
    return Folder() + name;
  }
  testing::TempDir dir;
  testing::FakeFrontEnd frontEnd;
};

TEST_F(FaceFolderTest, SaveAllFacesWritesEveryPictureAndAManifestOfTheFacesAsLoaded) {
  auto session = LoadSample(12);
  // A face replaced since the load: its picture as it is now, its digest as it was.
  const TextureRecord loaded = session->TextureTable[4];
  // Kept before the edit, because face 4's original digest must come from this copy and not from
  // the table.
  session->originals.KeepBeforeChange(4, loaded);
  session->TextureTable[4].palette[0] ^= 0x0842;
  session->TextureTable[4].changed = 1;

  ASSERT_TRUE(SaveAllFaces(*session, Folder(), FacePictureType::Png));
  EXPECT_TRUE(FolderHoldsFaces(Folder()));
  const std::vector<uint8_t> text = ReadBytes(Folder() + "/faces.tsv");
  auto rows = ParseFaceManifest(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  ASSERT_TRUE(rows.ok()) << rows.message();
  ASSERT_EQ(rows.value().size(), 12u);
  for (int i = 0; i < 12; ++i) {
    const FaceManifestRow& row = rows.value()[size_t(i)];
    EXPECT_EQ(row.face, i);
    // The manifest's file column is the bare name, without the folder or its separator.
    EXPECT_EQ(row.file, Picture(i).substr(Folder().size() + 1));
    EXPECT_EQ(row.fileSha256, Sha256Hex(ReadBytes(Picture(i))));
    EXPECT_EQ(row.width, session->TextureTable[size_t(i)].width);
  }
  EXPECT_EQ(rows.value()[4].original, OriginalFaceSha256(session->LoadedGame, loaded));
  // The edited face gives a different digest, so a match on the kept copy shows the digest was not
  // taken from the current table.
  EXPECT_NE(rows.value()[4].original, OriginalFaceSha256(session->LoadedGame, session->TextureTable[4]));
  EXPECT_FALSE(FolderHoldsFaces(dir.File("nothing-here")));
}

// The done-when case: pictures edited from one state go to the same faces of another state,
// where they sit ten numbers lower; faces that state lacks are listed.
TEST_F(FaceFolderTest, TheManifestTakesEachPictureToTheSameFaceInAnotherState) {
  auto first = LoadSample(40);
  auto second = LoadSample(40, 10);  // its face n is the first state's face n + 10
  // Guards the premise: the second state's faces 0 to 29 are the first state's faces 10 to 39.
  for (int n = 0; n < 30; ++n) ASSERT_TRUE(SamePicture(second->TextureTable[size_t(n)], first->TextureTable[size_t(n + 10)]));
  ASSERT_TRUE(SaveAllFaces(*first, Folder(), FacePictureType::Png));
  // Face 5 has no counterpart in the second state, whose faces start at the first state's face 10.
  for (int face : {12, 15, 21, 5}) WriteBytes(Picture(face), EditedPng(first->TextureTable[size_t(face)], 0x0842));

  auto match = MatchFolder(*second, Folder());
  ASSERT_TRUE(match.ok()) << match.message();
  EXPECT_TRUE(match.value().byManifest);
  // 40 pictures less the 4 edited ones gives 36; an unedited picture counts as unchanged even when
  // the second state lacks its face, and only the edited face-0005 is listed as missing.
  EXPECT_EQ(match.value().unchanged, 36);
  ASSERT_EQ(match.value().pictures.size(), 3u);
  EXPECT_EQ(match.value().pictures[0].file, "face-0012.png");
  // face-0012 goes to face 2 (12 - 10), then 15 and 21 go to 5 and 11; the pictures come sorted,
  // not in the order they were edited.
  EXPECT_EQ(match.value().pictures[0].face, 2);
  EXPECT_EQ(match.value().pictures[1].face, 5);
  EXPECT_EQ(match.value().pictures[2].face, 11);
  ASSERT_EQ(match.value().notInState.size(), 1u);
  EXPECT_EQ(DescribeNote(match.value().notInState[0]), "face-0005.png: its face is not in this load.");

  FolderReplacement done = ReplaceFromFolder(*second, frontEnd, match.value(), false);
  EXPECT_TRUE(done.refused.empty());
  ASSERT_EQ(done.replaced.size(), 3u);
  // The front end is told of exactly the three replaced faces.
  EXPECT_EQ(frontEnd.changedFaces, (std::vector<int>{2, 5, 11}));
  // The second state's face 2 now holds what the first state's face 12 holds once edited.
  const std::vector<uint8_t> edited = ReadBytes(Picture(12));
  auto now = DecodeTexture(second->TextureTable[2]);
  ASSERT_TRUE(now.ok());
  // Re-encoding the new texture gives the edited PNG byte for byte, so the palette change went in
  // unaltered.
  EXPECT_EQ(EncodeTexturePng(now.value()).value(), edited);
  EXPECT_EQ(second->TextureTable[2].changed, 1);
  // Face 3 had no edited picture and stays unmarked.
  EXPECT_EQ(second->TextureTable[3].changed, 0);
}

TEST_F(FaceFolderTest, FacesShownTwiceKeepTheirOrderAndTheRestGoesByNumberWithoutAManifest) {
  auto session = LoadSample(12);
  // Face 9 the same picture as face 8: the first row of their digest goes to 8, the second to 9.
  TextureRecord& copy = session->TextureTable[9];
  // Copying the whole record gives faces 8 and 9 one original digest, so two manifest rows carry
  // the same digest.
  copy = session->TextureTable[8];
  ASSERT_TRUE(SaveAllFaces(*session, Folder(), FacePictureType::Png));
  // Two different edits, so each face's result shows which row it was matched by.
  WriteBytes(Picture(8), EditedPng(copy, 0x0842));
  WriteBytes(Picture(9), EditedPng(copy, 0x4210));
  auto match = MatchFolder(*session, Folder());
  ASSERT_TRUE(match.ok()) << match.message();
  ASSERT_EQ(match.value().pictures.size(), 2u);
  EXPECT_EQ(match.value().pictures[0].file, "face-0008.png");
  EXPECT_EQ(match.value().pictures[0].face, 8);
  EXPECT_EQ(match.value().pictures[1].face, 9);

  // Without faces.tsv: by the number in the name; two pictures of one face are refused, a face
  // beyond the load listed, other files left alone.
  std::filesystem::remove(Folder() + "/faces.tsv");
  // A .bmp beside the saved face-0003.png names face 3 a second time.
  WriteBytes(Folder() + "/face-0003.bmp", {1, 2, 3});
  // A copy of face 1's picture under a number the 12-face load does not have.
  WriteBytes(Folder() + "/face-0077.png", ReadBytes(Picture(1)));
  // Not a face name, so it is neither matched nor reported.
  WriteBytes(Folder() + "/notes.txt", {'x'});
  match = MatchFolder(*session, Folder());
  ASSERT_TRUE(match.ok());
  EXPECT_FALSE(match.value().byManifest);
  // Without a manifest, every numbered picture is a candidate whether edited or not: the 12 PNGs
  // less face 3, whose files are refused, gives 11.
  EXPECT_EQ(match.value().pictures.size(), 11u);
  ASSERT_EQ(match.value().refused.size(), 1u);
  EXPECT_EQ(DescribeNote(match.value().refused[0]),
            "face-0003.bmp (face 3): face-0003.bmp and face-0003.png both name face 3; leave one of them in the folder.");
  ASSERT_EQ(match.value().notInState.size(), 1u);
  EXPECT_EQ(match.value().notInState[0].reason, "this load has no face 77.");
}

// A save into a folder it did not write keeps what is the user's there and follows no link out
// of it; told to write over the faces, it replaces a link as a link and leaves other faces be.
TEST_F(FaceFolderTest, SaveAllFacesKeepsTheUsersFilesAndFollowsNoLink) {
  auto session = LoadSample(3);
  std::filesystem::create_directories(Folder());
  const std::string outside = dir.File("outside.txt");
  WriteBytes(outside, {'m', 'i', 'n', 'e'});
  // The link to a file outside the folder sits under face 0's name, a user's file under face 1's,
  // and a file under face 7's, a face this 3-face load lacks.
  std::filesystem::create_symlink(outside, Picture(0));
  WriteBytes(Picture(1), {'e', 'd', 'i', 't'});
  WriteBytes(Picture(7), {'o', 't', 'h', 'e', 'r'});

  auto kept = SaveAllFaces(*session, Folder(), FacePictureType::Png);
  ASSERT_TRUE(kept.ok()) << kept.message();
  std::string said;
  for (const std::string& sentence : kept.value()) said += sentence + "\n";
  // Without the overwrite argument, the link and the user's file are kept and each is named in the
  // returned sentences, while face 2 is written normally.
  EXPECT_NE(said.find("symbolic link"), std::string::npos) << said;
  EXPECT_NE(said.find("face-0001.png"), std::string::npos) << said;
  EXPECT_EQ(ReadBytes(outside), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
  EXPECT_TRUE(std::filesystem::is_symlink(Picture(0)));
  EXPECT_EQ(ReadBytes(Picture(1)), (std::vector<uint8_t>{'e', 'd', 'i', 't'}));
  EXPECT_EQ(ReadBytes(Picture(2)), EditedPng(session->TextureTable[2], 0));

  // With overwrite set, the link itself becomes a regular file and its target keeps its bytes;
  // face-0007.png stays because it belongs to no face of this load.
  auto over = SaveAllFaces(*session, Folder(), FacePictureType::Png, true);
  ASSERT_TRUE(over.ok()) << over.message();
  EXPECT_TRUE(over.value().empty());
  EXPECT_EQ(ReadBytes(outside), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
  EXPECT_FALSE(std::filesystem::is_symlink(Picture(0)));
  EXPECT_EQ(ReadBytes(Picture(0)), EditedPng(session->TextureTable[0], 0));
  EXPECT_EQ(ReadBytes(Picture(1)), EditedPng(session->TextureTable[1], 0));
  EXPECT_EQ(ReadBytes(Picture(7)), (std::vector<uint8_t>{'o', 't', 'h', 'e', 'r'}));
}

TEST_F(FaceFolderTest, RefusalsAreCollectedOneLineEachAndABadFolderIsRefused) {
  auto session = LoadSample(6);
  // Saved as BMP so that the match by number reads .bmp names once faces.tsv is removed.
  ASSERT_TRUE(SaveAllFaces(*session, Folder(), FacePictureType::Bmp));
  std::filesystem::remove(Folder() + "/faces.tsv");
  WriteBytes(Folder() + "/face-0002.bmp", ReadBytes(Folder() + "/face-0000.bmp"));  // another face's size
  auto match = MatchFolder(*session, Folder());
  ASSERT_TRUE(match.ok());
  const TextureRecord before = session->TextureTable[2];
  FolderReplacement done = ReplaceFromFolder(*session, frontEnd, match.value(), false);
  // 5 of 6: unedited pictures are written back too, and face 2 is refused with a one-line reason
  // and no message to the front end.
  EXPECT_EQ(done.replaced.size(), 5u);
  ASSERT_EQ(done.refused.size(), 1u);
  EXPECT_EQ(done.refused[0].face, 2);
  EXPECT_EQ(done.refused[0].reason.find("Wrong Size! "), 0u) << done.refused[0].reason;
  EXPECT_EQ(done.refused[0].reason.find('\n'), std::string::npos);
  EXPECT_TRUE(frontEnd.messages.empty());
  EXPECT_TRUE(SamePicture(session->TextureTable[2], before));
  const std::string summary = DescribeReplacement(match.value(), done);
  // Replaced faces are listed by number, and the refusals follow under a heading with CRLF line
  // ends.
  EXPECT_EQ(summary.find("5 faces replaced from " + Folder() + ": 0, 1, 3, 4, 5."), 0u) << summary;
  EXPECT_NE(summary.find("Refused:\r\nface-0002.bmp (face 2): Wrong Size!"), std::string::npos) << summary;

  // A missing folder is an error, and so is a faces.tsv that does not parse; neither falls back to
  // matching by name.
  EXPECT_FALSE(MatchFolder(*session, dir.File("missing")).ok());
  WriteBytes(Folder() + "/faces.tsv", {'n', 'o', '\n'});
  auto broken = MatchFolder(*session, Folder());
  ASSERT_FALSE(broken.ok());
  EXPECT_NE(broken.message().find("is not a faces manifest"), std::string::npos) << broken.message();
}

}  // namespace
}  // namespace visograft
