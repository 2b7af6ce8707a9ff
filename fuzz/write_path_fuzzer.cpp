// Fuzzes the write path of a save state: a bitmap of any bytes offered for a face with
// "Replace With Bitmap", then "Write New Textures" to a save state, with the check that refuses
// the loaded file under any of its names.
//
// An input is:
//   byte 0: bit 0 the second game; bits 1-2 the target: 0 the loaded file, 1 a hard link to it,
//           2 a symbolic link to it, 3 a new file; bit 3 the bitmap's header is given the
//           record's width and height, so that the encoder is reached; bits 4-7 the record
//   then the bitmap file.
// The sample save states are loaded once; each run puts its record back as it was. A write to a
// new file builds and writes the whole state, megabytes, so it runs for one input in 64 (those
// whose checksum, see below, is a multiple of 64); the others stop after the import.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "savestate/pj_layout.h"
#include "fuzz_folder.h"
#include "app/front_end.h"
#include "app/load_textures.h"
#include "app/replace_with_bitmap.h"
#include "app/session.h"
#include "app/write_new_textures.h"
#include "common/byte_order.h"
#include "common/file_io.h"
#include "sample/sample_save_state.h"

namespace {

using namespace visograft;

class QuietFrontEnd : public FrontEnd {
 public:
  std::optional<std::string> ChooseFile(const FileDialogOptions&) override { return std::nullopt; }
  void ShowMessage(const Message& message) override {
    if (message.text.empty()) std::abort();
    last = message.text;
  }
  void ShowStatus(const std::string& text) override { status = text; }
  int SelectedFace() override { return -1; }
  int ShownFaceCount() override { return 0; }
  void ShowFaces() override {}
  std::optional<GameSource> ChosenSource() override { return GameSource::Emulator; }
  std::string last;
  std::string status;
};

struct Loaded {
  Session session;
  std::string path, hardLink, symbolicLink;
};

Loaded* LoadSample(const std::string& folder, GameKind game) {
  auto* loaded = new Loaded;
  SampleOptions options;
  options.game = game;
  options.textures = 16;
  const std::string name = folder + (game == GameKind::FirstGame ? "/first" : "/second");
  loaded->path = name + ".pj";
  loaded->hardLink = name + "-hard.pj";
  loaded->symbolicLink = name + "-link.pj";
  if (!WriteFileAtomically(loaded->path, MakeSampleSaveState(options).value())) std::abort();
  if (::link(loaded->path.c_str(), loaded->hardLink.c_str()) != 0) std::abort();
  if (::symlink(loaded->path.c_str(), loaded->symbolicLink.c_str()) != 0) std::abort();
  QuietFrontEnd frontEnd;
  if (LoadFromSaveState(loaded->session, frontEnd, loaded->path) != CommandOutcome::Done) std::abort();
  if (loaded->session.TextureCount == 0) std::abort();
  return loaded;
}

bool WriteSmallFile(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = ::write(fd, data, size) == ssize_t(size);
  return ::close(fd) == 0 && written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = MakeFuzzFolder("write");
  static Loaded* const first = LoadSample(folder, GameKind::FirstGame);
  static Loaded* const second = LoadSample(folder, GameKind::SecondGame);
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  Loaded& loaded = flags & 1 ? *second : *first;
  Session& session = loaded.session;
  const int index = (flags >> 4) % session.TextureCount;
  const TextureRecord kept = session.TextureTable[index];

  std::vector<uint8_t> bitmap(data + 1, data + size);
  if (flags & 8 && bitmap.size() >= 26) {
    StoreLe32(bitmap.data() + 18, uint32_t(kept.width));
    StoreLe32(bitmap.data() + 22, uint32_t(kept.height));
  }
  const std::string bitmapPath = folder + "/face.bmp";
  if (!WriteSmallFile(bitmapPath, bitmap.data(), bitmap.size())) return 0;

  QuietFrontEnd frontEnd;
  const CommandOutcome replaced = ReplaceTextureWithBitmap(session, frontEnd, index, bitmapPath);
  if ((replaced == CommandOutcome::Done) != (session.TextureTable[index].changed == 1)) std::abort();

  const int targetKind = (flags >> 1) & 3;
  uint32_t checksum = 0;
  for (size_t i = 0; i < size; ++i) checksum = checksum * 31 + data[i];
  if (targetKind == 3 && checksum % 64 != 0) {
    session.TextureTable[index] = kept;
    return 0;
  }
  const std::string target = targetKind == 0   ? loaded.path
                             : targetKind == 1 ? loaded.hardLink
                             : targetKind == 2 ? loaded.symbolicLink
                                               : folder + "/new.pj";
  const CommandOutcome written = WriteNewTexturesToSaveState(session, frontEnd, target);
  if (targetKind != 3) {
    // The loaded file, by whatever name, is never written over.
    if (written != CommandOutcome::Refused || frontEnd.last != "Same file!") std::abort();
  } else if (replaced == CommandOutcome::Done) {
    struct stat info {};
    if (written != CommandOutcome::Done || ::stat(target.c_str(), &info) != 0 ||
        uint64_t(info.st_size) != PjStateSize(MemoryImageSize(session.LoadedGame)))
      std::abort();
    ::unlink(target.c_str());
  } else if (written != CommandOutcome::Refused) {
    std::abort();  // nothing changed, nothing to write
  }
  session.TextureTable[index] = kept;
  return 0;
}
