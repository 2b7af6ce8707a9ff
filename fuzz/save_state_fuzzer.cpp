// Fuzzes the save-state reader: the load of "Load Game Textures" (recognition, table bounds,
// descriptor scan, texel and palette reads) and the new save state that the write-back builds
// from what the load found.
//
// A save state is megabytes of mostly zeros, which random mutation would hardly ever reach into.
// So an input is a recipe applied to a small sample state made in code:
//   byte 0: bit 0 the second game; bit 1 cut the file short; bit 2 the extension "PJ" for "pj";
//           bits 3-4 the build's country code; bit 5 build the new save state from what was found
//   with bit 1, bytes 1-3: the new length in units of 2 bytes (little-endian)
//   then patches, each: 3-byte file offset (little-endian, taken modulo the file's length),
//   1 length byte, that many bytes.
// The whole input is also read as a save state of its own. Nothing is written to disk.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "savestate/pj_layout.h"
#include "app/front_end.h"
#include "app/load_textures.h"
#include "app/session.h"
#include "savestate/save_state.h"
#include "replace/change_list.h"
#include "app/write_new_textures.h"
#include "sample/sample_save_state.h"

namespace {

using namespace visograft;

// Answers the load's file dialog with the recipe's file and keeps quiet otherwise.
class QuietFrontEnd : public FrontEnd {
 public:
  explicit QuietFrontEnd(std::string path) : path_(std::move(path)) {}
  std::optional<std::string> ChooseFile(const FileDialogOptions&) override { return path_; }
  void ShowMessage(const Message& message) override {
    if (message.text.empty()) std::abort();
  }
  void ShowStatus(const std::string&) override {}
  int SelectedFace() override { return -1; }
  int ShownFaceCount() override { return items_; }
  void ShowFaces() override { items_ = textureCount ? *textureCount : 0; }
  std::optional<GameSource> ChosenSource() override { return GameSource::Emulator; }
  const int* textureCount = nullptr;

 private:
  std::string path_;
  int items_ = 0;
};

const std::vector<uint8_t>& Sample(GameKind game) {
  static const std::vector<uint8_t> first = [] {
    SampleOptions options;
    options.textures = 12;
    return MakeSampleSaveState(options).value();
  }();
  static const std::vector<uint8_t> second = [] {
    SampleOptions options;
    options.game = GameKind::SecondGame;
    options.textures = 16;
    return MakeSampleSaveState(options).value();
  }();
  return game == GameKind::FirstGame ? first : second;
}

uint32_t Le24(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input as a save state of its own, read word by word where it points.
  if (auto raw = SaveStateFile::FromBytes(std::vector<uint8_t>(data, data + size))) {
    uint32_t sink = raw.value()->MemorySize();
    if (auto header = raw.value()->ReadRomHeader(); header && header.value()) sink ^= header.value()->NameWord();
    for (size_t i = 0; i + 4 <= size && i < 256; i += 4)
      sink ^= raw.value()->ReadWord((uint32_t(data[i]) << 24 | Le24(data + i + 1)) & kPhysicalAddressMask);
    if (sink == 0x5EED5EED) std::fputc('\0', stderr);  // keeps the reads from being optimised away
  }

  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const GameKind game = flags & 1 ? GameKind::SecondGame : GameKind::FirstGame;
  std::vector<uint8_t> file = Sample(game);
  static const uint8_t kCountries[4] = {0x45, 0x50, 0x4A, 0x00};
  file[0x44 + 1] = kCountries[(flags >> 3) & 3];
  size_t at = 1;
  if (flags & 2 && size >= 4) {
    file.resize(std::min<size_t>(file.size(), 2 * size_t(Le24(data + 1))));
    at = 4;
  }
  while (!file.empty() && at + 4 <= size) {
    const size_t offset = Le24(data + at) % file.size();
    const size_t length = data[at + 3];
    at += 4;
    for (size_t i = 0; i < length && at < size && offset + i < file.size(); ++i, ++at) file[offset + i] = data[at];
  }

  // From memory: the load takes the bytes as if read from a file of this name.
  const std::string name = flags & 4 ? "fuzz.PJ" : "fuzz.pj";
  Session session;  // no cache folder: no bitmaps are written
  QuietFrontEnd frontEnd(name);
  frontEnd.textureCount = &session.TextureCount;
  const CommandOutcome outcome =
      LoadFromSaveStateBytes(session, frontEnd, name, std::move(file));
  if (outcome != CommandOutcome::Done) return 0;
  if (session.TextureCount < 0 || session.TextureCount > kTextureTableSize) std::abort();

  // Everything found, written back as the write-back would: refused or patched in place. Only
  // where asked, as it copies the whole state twice.
  if (!(flags & 0x20)) return 0;
  for (int i = 0; i < session.TextureCount; ++i) session.TextureTable[i].changed = 1;
  std::vector<uint8_t> rebuilt;
  const CommandOutcome written = WriteNewTexturesToSource(session, frontEnd, CommitTarget{"", 0, nullptr, &rebuilt});
  if (written == CommandOutcome::Done && rebuilt.size() != PjStateSize(MemoryImageSize(session.LoadedGame))) std::abort();
  return 0;
}
