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
// The whole input is also read as a save state of its own.
//
// Every run must cost well under a millisecond. Nothing is written to disk, and nothing of
// megabytes is copied or made anew: the sample is patched in place and put back. The samples'
// table entries are moved together at the start of the scan range, since every word the scan
// reads costs the instrumentation dearly. The state is taken as the older layout, without its
// magic word, and ends after the entries and textures (the scan stops where the file does),
// unless the write-back is asked for: the write-back, which needs the whole state and copies it
// twice, runs for one input in 64 (those whose checksum is a multiple of 64), so that it is
// reached without costing the campaign its speed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/front_end.h"
#include "app/load_textures.h"
#include "app/session.h"
#include "common/byte_order.h"
#include "app/write_new_textures.h"
#include "memory/memory_address.h"
#include "replace/change_list.h"
#include "savestate/pj_layout.h"
#include "savestate/save_state.h"
#include "textures/texture_layout.h"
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

// A sample state of each game with its table entries packed, and a copy of it that a run
// patches and puts back afterwards.
struct Workspace {
  std::vector<uint8_t> pristine;
  std::shared_ptr<uint8_t> bytes;  // pristine's bytes, patched during a run
  size_t cut = 0;                  // a file offset after the packed entries and every texture

  // Puts back what a run changed.
  void Restore(size_t offset, size_t length) {
    std::copy_n(pristine.begin() + std::ptrdiff_t(offset), length, bytes.get() + offset);
  }
};

// The words the load reads as little-endian words of the file at the image's offset.
void PutWord(std::vector<uint8_t>& file, uint32_t address, uint32_t word) {
  StoreLe32(file.data() + kPjMemoryOffset + address, word);
}

Workspace MakeWorkspace(GameKind game, int textures) {
  SampleOptions options;
  options.game = game;
  options.textures = textures;
  std::vector<uint8_t> file = MakeSampleSaveState(options).value();
  auto sample = std::move(SaveStateFile::FromBytes(file).value());
  Session session;
  QuietFrontEnd frontEnd("sample.pj");
  frontEnd.textureCount = &session.TextureCount;
  if (LoadFromSaveStateBytes(session, frontEnd, "sample.pj", file) != CommandOutcome::Done) std::abort();
  const uint32_t start = session.lastLoad.range.start;
  // Each entry is the texel pointer, then the descriptor the scan finds.
  for (int i = 0; i < session.TextureCount; ++i) {
    const uint32_t descriptor = session.TextureTable[i].descriptorAddress & kPhysicalAddressMask;
    PutWord(file, descriptor - 4, 0);
    PutWord(file, descriptor, 0);
  }
  for (int i = 0; i < session.TextureCount; ++i) {
    const uint32_t descriptor = session.TextureTable[i].descriptorAddress & kPhysicalAddressMask;
    PutWord(file, start + 8 * uint32_t(i), sample->ReadWord(descriptor - 4));
    PutWord(file, start + 8 * uint32_t(i) + 4, sample->ReadWord(descriptor));
  }
  const uint32_t end = start + 8 * uint32_t(session.TextureCount);
  if (game == GameKind::FirstGame) {
    const uint32_t bounds = TableBoundsAddress(*session.lastLoad.build);
    PutWord(file, bounds, (end | kCachedSegment));
  }
  // A texture's texels, gap and palette take less than 8 KiB.
  uint32_t texturesEnd = 0;
  for (int i = 0; i < session.TextureCount; ++i)
    texturesEnd = std::max(texturesEnd, (session.TextureTable[i].texelAddress & kPhysicalAddressMask) + 0x2000);
  Workspace workspace;
  workspace.cut = std::min<size_t>(file.size(), kPjMemoryOffset + std::max(end, texturesEnd) + 64);
  workspace.bytes.reset(new uint8_t[file.size()], std::default_delete<uint8_t[]>());
  std::copy(file.begin(), file.end(), workspace.bytes.get());
  workspace.pristine = std::move(file);
  return workspace;
}

Workspace& WorkspaceFor(GameKind game) {
  static Workspace first = MakeWorkspace(GameKind::FirstGame, 12);
  static Workspace second = MakeWorkspace(GameKind::SecondGame, 16);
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
  uint32_t checksum = 0;
  for (size_t i = 0; i < size; ++i) checksum = checksum * 31 + data[i];
  const bool writeBack = (flags & 0x20) != 0 && checksum % 64 == 0;
  Workspace& workspace = WorkspaceFor(game);
  uint8_t* file = workspace.bytes.get();
  size_t fileSize = workspace.pristine.size();
  std::vector<std::pair<size_t, size_t>> patched;  // offset and length, to put back
  static const uint8_t kCountries[4] = {0x45, 0x50, 0x4A, 0x00};
  file[0x44 + 1] = kCountries[(flags >> 3) & 3];
  patched.emplace_back(0x44 + 1, 1);
  if (!writeBack) {
    std::fill_n(file, 8, 0);  // the older layout, which reads as far as the file goes
    patched.emplace_back(0, 8);
    fileSize = workspace.cut;
  }
  size_t at = 1;
  if (flags & 2 && size >= 4) {
    fileSize = std::min<size_t>(fileSize, 2 * size_t(Le24(data + 1)));
    at = 4;
  }
  while (fileSize != 0 && at + 4 <= size) {
    const size_t offset = Le24(data + at) % fileSize;
    const size_t length = std::min<size_t>({data[at + 3], size - (at + 4), fileSize - offset});
    at += 4;
    std::copy_n(data + at, length, file + offset);
    patched.emplace_back(offset, length);
    at += length;
  }

  // From memory: the load takes the bytes as if read from a file of this name. One session for
  // every run, as the window keeps one for every load.
  const std::string name = flags & 4 ? "fuzz.PJ" : "fuzz.pj";
  static Session session;  // no cache folder: no bitmaps are written
  QuietFrontEnd frontEnd(name);
  frontEnd.textureCount = &session.TextureCount;
  auto state = SaveStateFile::FromShared(workspace.bytes, fileSize, name);
  const CommandOutcome outcome =
      state ? LoadFromSource(session, frontEnd, std::move(state.value()), name) : CommandOutcome::Refused;
  struct PutBack {
    Workspace& workspace;
    const std::vector<std::pair<size_t, size_t>>& patched;
    ~PutBack() {
      for (const auto& [offset, length] : patched) workspace.Restore(offset, length);
    }
  } putBack{workspace, patched};
  if (outcome != CommandOutcome::Done) return 0;
  if (session.TextureCount < 0 || session.TextureCount > kTextureTableSize) std::abort();

  // Everything found, written back as the write-back would: refused or patched in place.
  if (!writeBack) return 0;
  for (int i = 0; i < session.TextureCount; ++i) session.TextureTable[i].changed = 1;
  std::vector<uint8_t> rebuilt;
  const CommandOutcome written = WriteNewTexturesToSource(session, frontEnd, CommitTarget{"", 0, nullptr, &rebuilt});
  if (written == CommandOutcome::Done && rebuilt.size() != PjStateSize(MemoryImageSize(session.LoadedGame))) std::abort();
  return 0;
}
