/*
 * Saves every face of a load into a folder and brings a folder's pictures back. SaveAllFaces
 * encodes each face and hands it to ExtractFolder, together with a manifest row carrying the
 * digest of the face as the load found it. MatchFolder lists the folder's face-named files through
 * PicturesByNumber and sorts them into matches, notes and refusals, by the number in the name or,
 * when faces.tsv is present, by digest through MatchByManifest. ReplaceFromFolder takes
 * MatchFolder's result and runs the single-face replace commands through a CollectingFrontEnd.
 * DescribeReplacement then words both results as one message.
 */
#include "app/face_folder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>

#include "app/extract_folder.h"
#include "app/face_manifest.h"
#include "app/front_end.h"
#include "app/replace_with_bitmap.h"
#include "app/replace_with_picture.h"
#include "app/session.h"
#include "common/file_io.h"
#include "common/sha256.h"
#include "common/text_format.h"
#include "pictures/picture_file.h"
#include "pictures/picture_format.h"

namespace visograft {

namespace fs = std::filesystem;

namespace {

// A manifest of 1280 rows takes about 200 KB.
constexpr size_t kManifestReadLimit = size_t(16) << 20;

// Clamped to 0..kTextureTableSize, so the loops below never index past TextureTable whatever
// TextureCount holds.
int FaceCount(const Session& session) { return std::clamp(session.TextureCount, 0, kTextureTableSize); }

const PictureFormat& FormatOf(FacePictureType type) {
  return *PictureFormatNamed(type == FacePictureType::Png ? "png" : "bmp");
}

// Face index as the load found it, whatever has replaced it since.
TextureRecord Original(const Session& session, int index) {
  // Starts from the current record and, when originals holds a picture for the face, puts that
  // picture back in. SaveAllFaces and MatchByManifest both hash this record, so their digests
  // agree.
  TextureRecord record = session.TextureTable[size_t(index)];
  if (const TexturePicture* found = session.originals.Find(index)) found->PutInto(record);
  return record;
}

Result<std::vector<uint8_t>> EncodeFacePicture(const TextureRecord& record, FacePictureType type) {
  return EncodeTextureFile(FormatOf(type), record);
}

// A message as one line: its line breaks and runs of blanks become single spaces.
std::string OneLine(const std::string& text) {
  // Leading blanks are dropped and trailing ones trimmed, so "A\r\n  B " gives "A B".
  std::string line;
  for (char c : text) {
    const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
    if (blank && (line.empty() || line.back() == ' ')) continue;
    line += blank ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// Passes every call on, but keeps the messages: a folder's refusals are told together.
class CollectingFrontEnd : public FrontEnd {
 public:
  explicit CollectingFrontEnd(FrontEnd& inner) : inner_(inner) {}
  std::vector<Message> messages;

  std::optional<std::string> ChooseFile(const FileDialogOptions& options) override {
    return inner_.ChooseFile(options);
  }
  // Held instead of shown; ReplaceFromFolder uses only the first message.
  void ShowMessage(const Message& message) override { messages.push_back(message); }
  void ShowStatus(const std::string& text) override { inner_.ShowStatus(text); }
  int SelectedFace() override { return inner_.SelectedFace(); }
  int ShownFaceCount() override { return inner_.ShownFaceCount(); }
  void ShowFaces() override { inner_.ShowFaces(); }
  void ShowChangedFace(int index) override { inner_.ShowChangedFace(index); }
  std::optional<GameSource> ChosenSource() override { return inner_.ChosenSource(); }

 private:
  // The wrapped front end must outlive the collector; ReplaceFromFolder makes one collector per
  // picture.
  FrontEnd& inner_;
};

// The pictures of the folder named as extract names them, by the face their name numbers.
Result<std::map<int, std::vector<std::string>>> PicturesByNumber(const std::string& folder) {
  using R = Result<std::map<int, std::vector<std::string>>>;
  std::error_code error;
  if (!fs::is_directory(folder, error)) return R::Fail(folder + " is not a folder.");
  std::map<int, std::vector<std::string>> pictures;
  // The walk stops at the first error, and that error fails the whole listing.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    const std::optional<int> number = FaceFileNumber(name);
    std::error_code ignored;
    // Only regular files count, so a folder with a face's name is skipped.
    if (number && entry->is_regular_file(ignored)) pictures[*number].push_back(name);
  }
  if (error) return R::Fail("The folder " + folder + " cannot be read: " + error.message() + ".");
  // Sorting makes the pair named in a refusal the same on every run: face-0003.bmp comes before
  // face-0003.png.
  for (auto& [number, names] : pictures) std::sort(names.begin(), names.end());
  return pictures;
}

void MatchByNumber(const Session& session, const std::map<int, std::vector<std::string>>& pictures,
                   FolderMatch& match) {
  for (const auto& [number, names] : pictures) {
    // When two names give one number, the pair is refused under the first name. A number at or
    // past the load's face count goes to notInState.
    if (names.size() > 1) {
      match.refused.push_back({names.front(), number,
                               names[0] + " and " + names[1] + " both name face " + std::to_string(number) +
                                   "; leave one of them in the folder."});
    } else if (number >= FaceCount(session)) {
      match.notInState.push_back({names.front(), -1, "this load has no face " + std::to_string(number) + "."});
    } else {
      match.pictures.push_back({names.front(), number});
    }
  }
}

void MatchByManifest(const Session& session, const std::map<int, std::vector<std::string>>& pictures,
                     std::vector<FaceManifestRow> rows, FolderMatch& match) {
  // The faces of the load by the digest of their picture as the load found it, in face order:
  // the k-th row of a digest goes to the k-th face of it, so that faces shown twice stay apart.
  std::map<std::string, std::vector<int>> faces;
  for (int i = 0; i < FaceCount(session); ++i)
    faces[OriginalFaceSha256(session.LoadedGame, Original(session, i))].push_back(i);
  // A stable sort by face, so the rows of one digest are handed out in face order.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.face < b.face; });
  std::map<std::string, size_t> taken;
  std::set<std::string> named;
  for (const FaceManifestRow& row : rows) {
    // k counts the rows of this digest seen so far, skipped ones included. With faces 5 and 9
    // sharing a digest, the row for 5 gets k=0 and goes to face 5, and the row for 9 gets k=1 and
    // goes to face 9, even if the first picture was removed.
    const size_t k = taken[row.original]++;
    // Recorded before any skip, so a picture the manifest lists is never reported below as
    // unnamed.
    named.insert(row.file);
    const std::string path = match.folder + "/" + row.file;
    std::error_code ignored;
    // A picture taken out of the folder has nothing to put back.
    if (!fs::is_regular_file(path, ignored)) continue;
    auto bytes = ReadFilePrefix(path, kPictureReadLimit);
    if (!bytes) {
      match.refused.push_back({row.file, -1, bytes.message()});
      continue;
    }
    // Bytes that still match the manifest mean the picture was not edited, so there is nothing to
    // put back.
    if (Sha256Hex(bytes.value()) == row.fileSha256) {
      ++match.unchanged;
      continue;
    }
    const auto found = faces.find(row.original);
    if (found == faces.end() || k >= found->second.size()) {
      match.notInState.push_back({row.file, -1, "its face is not in this load."});
      continue;
    }
    match.pictures.push_back({row.file, found->second[k]});
  }
  // Face-named files that the manifest does not list are noted, not matched.
  for (const auto& [number, names] : pictures)
    for (const std::string& name : names)
      if (!named.count(name))
        match.notInState.push_back({name, -1, std::string(kFaceManifestName) + " does not name it."});
  std::sort(match.pictures.begin(), match.pictures.end(), [](const auto& a, const auto& b) { return a.face < b.face; });
}

}  // namespace

Result<std::vector<std::string>> SaveAllFaces(const Session& session, const std::string& folder, FacePictureType type,
                                              bool overwrite) {
  using R = Result<std::vector<std::string>>;
  // The folder an extract writes: nothing followed out of it, nothing of the user's lost.
  auto opened = ExtractFolder::Open(folder, overwrite, nullptr, nullptr);
  if (!opened) return R::Fail(opened.message());
  ExtractFolder& faces = *opened.value();
  for (int i = 0; i < FaceCount(session); ++i) {
    // The written picture is the face as it is now, while its row carries the digest of the face
    // as loaded, which MatchByManifest looks up.
    auto bytes = EncodeFacePicture(session.TextureTable[size_t(i)], type);
    // The first face that cannot be encoded ends the save before Finish, so this call writes no
    // manifest.
    if (!bytes) return R::Fail(Format("Face %d cannot be saved: %s", i, bytes.message().c_str()));
    const std::string name = FaceFileName(i, FormatOf(type));
    if (Status written =
            faces.WriteFace(name, bytes.value(),
                            FaceManifestRowFor(session.LoadedGame, i, Original(session, i), name, bytes.value()));
        !written)
      return R::Fail(written.message());
  }
  // Told to write over the faces there, it writes over those it saves and leaves the rest.
  return faces.Finish(!overwrite);
}

bool FolderHoldsFaces(const std::string& folder) {
  std::error_code error;
  // A manifest counts on its own, even with no pictures beside it.
  if (fs::exists(fs::path(folder) / kFaceManifestName, error)) return true;
  auto pictures = PicturesByNumber(folder);
  return pictures && !pictures.value().empty();
}

Result<FolderMatch> MatchFolder(const Session& session, const std::string& folder) {
  using R = Result<FolderMatch>;
  auto pictures = PicturesByNumber(folder);
  if (!pictures) return R::Fail(pictures.message());
  FolderMatch match;
  match.folder = folder;
  const std::string manifestPath = folder + "/" + kFaceManifestName;
  std::error_code error;
  // Without faces.tsv, the numbers in the names decide.
  if (!fs::exists(manifestPath, error)) {
    MatchByNumber(session, pictures.value(), match);
    return match;
  }
  match.byManifest = true;
  auto text = ReadFilePrefix(manifestPath, kManifestReadLimit);
  if (!text) return R::Fail(text.message());
  auto rows = ParseFaceManifest(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
  if (!rows) return R::Fail(manifestPath + " is not a faces manifest: " + rows.message() + ".");
  MatchByManifest(session, pictures.value(), std::move(rows.value()), match);
  return match;
}

FolderReplacement ReplaceFromFolder(Session& session, FrontEnd& frontEnd, const FolderMatch& match, bool fit,
                                    FitOptions fitOptions) {
  FolderReplacement result;
  for (const FolderPicture& picture : match.pictures) {
    // A fresh collector per picture, so a refusal carries that picture's own first message.
    CollectingFrontEnd collector(frontEnd);
    const std::string path = match.folder + "/" + picture.file;
    const CommandOutcome outcome =
        fit ? ReplaceTextureWithPictureFile(session, collector, picture.face, path, fitOptions)
            : ReplaceTextureWithBitmap(session, collector, picture.face, path);
    if (outcome == CommandOutcome::Done) {
      result.replaced.push_back(picture);
      continue;
    }
    result.refused.push_back(
        {picture.file, picture.face,
         collector.messages.empty() ? "it was not taken." : OneLine(collector.messages.front().text)});
  }
  return result;
}

std::string DescribeNote(const FolderNote& note) {
  if (note.face < 0) return note.file + ": " + note.reason;
  return note.file + " (face " + std::to_string(note.face) + "): " + note.reason;
}

std::string DescribeReplacement(const FolderMatch& match, const FolderReplacement& replacement) {
  constexpr size_t kListed = 12;
  std::string text = Format("%zu faces replaced from %s", replacement.replaced.size(), match.folder.c_str());
  // With 15 faces replaced, the first 12 numbers are listed and then ", ...".
  for (size_t i = 0; i < replacement.replaced.size() && i < kListed; ++i)
    text += (i == 0 ? ": " : ", ") + std::to_string(replacement.replaced[i].face);
  if (replacement.replaced.size() > kListed) text += ", ...";
  text += ".";
  if (match.unchanged > 0)
    text += Format("\r\n%d pictures are as they were saved, and were left out.", match.unchanged);
  auto list = [&](const char* heading, const std::vector<FolderNote>& notes) {
    if (notes.empty()) return;
    text += std::string("\r\n\r\n") + heading;
    for (size_t i = 0; i < notes.size() && i < kListed; ++i) text += "\r\n" + DescribeNote(notes[i]);
    if (notes.size() > kListed) text += Format("\r\n... and %zu more.", notes.size() - kListed);
  };
  // Refusals made while matching come before those made while replacing.
  std::vector<FolderNote> refused = match.refused;
  refused.insert(refused.end(), replacement.refused.begin(), replacement.refused.end());
  list("Refused:", refused);
  list("Not in this load:", match.notInState);
  return text;
}

}  // namespace visograft
