#include "web/web_core.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "app/load_textures.h"
#include "app/replace_with_bitmap.h"
#include "app/replace_with_picture.h"
#include "app/revert_texture.h"
#include "app/save_as_bitmap.h"
#include "app/write_new_textures.h"
#include "common/file_io.h"
#include "pictures/picture_file.h"
#include "pictures/texture_decode.h"
#include "sample/sample_save_state.h"
#include "web/web_pictures.h"

namespace visograft {

namespace {

// The module's memory file system: the loaded state while it loads, the picture given for a
// face, and each file made for the user until it is handed over. Each holds one file at a time.
constexpr const char* kStateFolder = "/state";
constexpr const char* kPictureFolder = "/picture";
constexpr const char* kOutFolder = "/out";

// The name a browser gave a file, as a plain file name in one folder: a name that would reach
// elsewhere (a path, "..") or names nothing is cut to its last part or takes the fallback.
std::string PlainName(const std::string& given, const char* fallback) {
  const size_t slash = given.find_last_of("/\\");
  std::string name = given.substr(slash == std::string::npos ? 0 : slash + 1);
  name.erase(std::remove(name.begin(), name.end(), '\0'), name.end());
  if (name.empty() || name == "." || name == "..") return fallback;
  return name;
}

void EmptyFolder(const std::string& folder) {
  ::mkdir(folder.c_str(), 0777);
  std::vector<std::string> names;
  if (DIR* listing = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(listing))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
    ::closedir(listing);
  }
  for (const std::string& name : names) ::unlink((folder + "/" + name).c_str());
}

// An empty folder to work in, made the current one, so that the core is given plain file names
// and names them so in its messages.
void EnterEmptyFolder(const char* folder) {
  EmptyFolder(folder);
  ::chdir(folder);
}

Result<std::vector<uint8_t>> TakeFile(const std::string& path) {
  auto bytes = ReadFilePrefix(path, SIZE_MAX);
  ::unlink(path.c_str());
  return bytes;
}

}  // namespace

WebCore::WebCore() {
  // The page shows no cache bitmaps: the session keeps none.
  frontEnd_.SetItemCountSource(&session_.TextureCount);
  for (const char* folder : {kStateFolder, kPictureFolder, kOutFolder}) EmptyFolder(folder);
}

void WebCore::WarmUp() {
  for (const GameKind game : {GameKind::FirstGame, GameKind::SecondGame}) {
    SampleOptions options;
    options.game = game;
    options.textures = 160;
    auto bytes = MakeSampleSaveState(options);
    if (!bytes) continue;
    Session session;
    WebFrontEnd frontEnd;
    (void)LoadFromSaveStateBytes(session, frontEnd, "warm-up.pj", std::move(bytes.value()));
    ThumbnailSheet sheet(session.TextureCount, 16);
    for (int face = 0; face < session.TextureCount; ++face)
      if (auto pixels = DecodeTexture(session.TextureTable[face])) sheet.Draw(face, pixels.value());
  }
}

CommandReport WebCore::Report(CommandOutcome outcome) {
  return CommandReport{outcome, frontEnd_.TakeMessages(), frontEnd_.status()};
}

CommandReport WebCore::Refusal(std::string text, std::optional<std::string> caption) {
  frontEnd_.ShowMessage({std::move(text), std::move(caption), true});
  return Report(CommandOutcome::Refused);
}

std::string WebCore::StatePath(const std::string& fileName) {
  EmptyFolder(kStateFolder);
  return std::string(kStateFolder) + "/" + PlainName(fileName, "save.pj");
}

CommandReport WebCore::Load(const std::string& fileName, std::optional<size_t> gameAnswer, JobControl* job,
                            std::function<void(int face)> recordMade) {
  const std::string name = PlainName(fileName, "save.pj");
  ::chdir(kStateFolder);
  frontEnd_.AnswerDialogs(-1, name, gameAnswer);
  const int rebuilds = frontEnd_.rebuildCount();
  session_.recordMade = std::move(recordMade);
  const CommandOutcome outcome = LoadGameTextures(session_, frontEnd_, job);
  session_.recordMade = nullptr;
  if (frontEnd_.rebuildCount() != rebuilds) unwritten_.Forget();
  // The session takes the rest of the file into its memory; the file would only be a second copy.
  if (session_.source != nullptr) (void)session_.source->HoldWhole();
  ::unlink(name.c_str());
  return Report(outcome);
}

CommandReport WebCore::Load(const std::string& fileName, std::span<const uint8_t> bytes,
                            std::optional<size_t> gameAnswer, JobControl* job, std::function<void(int face)> recordMade) {
  if (Status put = WriteFileAtomically(StatePath(fileName), bytes); !put) return Refusal(put.message(), "Invalid File");
  return Load(fileName, gameAnswer, job, std::move(recordMade));
}

std::optional<FaceInfo> WebCore::Info(int face) const {
  if (face < 0 || face >= std::min(session_.TextureCount, kTextureTableSize)) return std::nullopt;
  const TextureRecord& record = session_.TextureTable[face];
  return FaceInfo{face,
                  record.width,
                  record.height,
                  record.paletteCount,
                  record.changed != 0,
                  CanRevertTexture(session_, face)};
}

std::vector<uint8_t> WebCore::Thumbnails(int first, int count, int columns) const {
  first = std::max(first, 0);
  const int end = std::min({first + std::max(count, 0), session_.TextureCount, kTextureTableSize});
  ThumbnailSheet sheet(std::max(end - first, 0), columns);
  for (int face = first; face < end; ++face)
    if (auto pixels = DecodeTexture(session_.TextureTable[face])) sheet.Draw(face - first, pixels.value());
  return sheet.TakeBitmap();
}

Result<RgbaImage> WebCore::FacePicture(int face) const {
  if (!Info(face)) return Result<RgbaImage>::Fail("There is no face " + std::to_string(face) + ".");
  auto pixels = DecodeTexture(session_.TextureTable[face]);
  if (!pixels) return Result<RgbaImage>::Fail(pixels.message());
  return FaceImage(pixels.value());
}

FileReport WebCore::SaveFace(int face, FacePictureFormat format) {
  EnterEmptyFolder(kOutFolder);
  const std::string name = FaceFileName(face, format);
  frontEnd_.AnswerDialogs(face, name);
  FileReport file{Report(SaveAsBitmap(session_, frontEnd_)), name, {}};
  if (file.report.outcome != CommandOutcome::Done) return file;
  auto bytes = TakeFile(name);
  if (!bytes) return {Refusal(bytes.message(), "Save As Bitmap"), name, {}};
  file.bytes = std::move(bytes.value());
  return file;
}

FileReport WebCore::ZipAllFaces(FacePictureFormat format, JobControl* job) {
  EnterEmptyFolder(kOutFolder);
  const std::string name = FileStem(session_.LoadedStatePath.empty() ? "save" : session_.LoadedStatePath) + "-faces.zip";
  if (session_.TextureCount <= 0) return {Refusal("There are no faces to save: load a save state first.", std::nullopt), name, {}};
  if (Status zipped = WriteFaceZip(session_, format, name, job); !zipped) {
    ::unlink(name.c_str());
    return {Refusal(zipped.message(), std::nullopt), name, {}};
  }
  auto bytes = TakeFile(name);
  if (!bytes) return {Refusal(bytes.message(), std::nullopt), name, {}};
  return {Report(CommandOutcome::Done), name, std::move(bytes.value())};
}

PictureReport WebCore::GivePicture(int face, const std::string& fileName, std::vector<uint8_t> bytes) {
  DropPicture();
  PictureReport picture;
  if (!Info(face)) {
    picture.report = Report(CommandOutcome::Cancelled);
    return picture;
  }
  const std::string name = PlainName(fileName, "picture");
  EnterEmptyFolder(kPictureFolder);
  if (Status put = WriteFileAtomically(name, bytes); !put) {
    picture.report = Refusal(put.message(), "Bad file");
    return picture;
  }
  // A bitmap or PNG that fits the face as it is goes in as it is, as "Replace With Bitmap" puts it.
  if (IsFacePictureName(name)) {
    frontEnd_.AnswerDialogs(face, name);
    picture.report = Report(ReplaceWithBitmap(session_, frontEnd_));
    if (picture.report.outcome == CommandOutcome::Done) {
      picture.exact = true;
      ::unlink(name.c_str());
      return picture;
    }
  } else {
    picture.report = Report(CommandOutcome::Cancelled);
  }
  // Otherwise it is fitted, read as the fit reads its file.
  if (bytes.size() > kPictureReadLimit) bytes.resize(kPictureReadLimit);
  auto decoded = DecodePictureFile(bytes);
  if (!decoded) {
    picture.fitRefusal = name + ": " + decoded.message();
    ::unlink(name.c_str());
    return picture;
  }
  picture.fittable = true;
  pictureName_ = name;
  picture_ = std::move(decoded.value());
  return picture;
}

Result<RgbaImage> WebCore::FitPreview(int face, FitOptions options) const {
  if (!picture_) return Result<RgbaImage>::Fail("There is no picture to fit: choose one first.");
  if (!Info(face)) return Result<RgbaImage>::Fail("There is no face " + std::to_string(face) + ".");
  auto fitted = FitPictureToTexture(*picture_, session_.TextureTable[face], options);
  if (!fitted) return Result<RgbaImage>::Fail(fitted.message());
  return FaceImage(fitted.value());
}

CommandReport WebCore::ApplyFit(int face, FitOptions options) {
  if (!picture_) return Report(CommandOutcome::Cancelled);
  ::chdir(kPictureFolder);
  // The file as given, read and fitted as the command-line replace --fit does.
  const CommandOutcome outcome = ReplaceTextureWithPictureFile(session_, frontEnd_, face, pictureName_, options);
  DropPicture();
  return Report(outcome);
}

void WebCore::DropPicture() {
  picture_.reset();
  pictureName_.clear();
  EmptyFolder(kPictureFolder);
}

CommandReport WebCore::Revert(int face) { return Report(RevertTexture(session_, frontEnd_, face)); }

CommandReport WebCore::RevertAll() { return Report(RevertAllChanges(session_, frontEnd_)); }

FileReport WebCore::WriteNewState() {
  EmptyFolder(kOutFolder);
  // The loaded name, which the write refuses as its own source, is looked up in the state folder,
  // where no file is left; the new file goes to the out folder under the same name.
  ::chdir(kStateFolder);
  const std::string name = session_.LoadedStatePath;
  const std::string target = std::string(kOutFolder) + "/" + (name.empty() ? "save.pj" : name);
  frontEnd_.AnswerDialogs(-1, target);
  FileReport file{Report(WriteNewTextures(session_, frontEnd_)), name, {}};
  if (file.report.outcome != CommandOutcome::Done) return file;
  auto bytes = TakeFile(target);
  if (!bytes) return {Refusal(bytes.message(), "No Save"), name, {}};
  file.bytes = std::move(bytes.value());
  unwritten_.RememberWritten(session_);
  return file;
}

}  // namespace visograft
