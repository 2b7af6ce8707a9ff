/*
 * Carries out the rules extract_folder.h states for a folder an extract writes into. Open makes
 * the folder, takes its lock and loads the earlier manifest's rows into earlier_. WriteFace asks
 * Judge, name by name, whether a file there may go, then either writes the new file or records in
 * kept_ why the old one stays. Finish runs after the last WriteFace: it walks the folder's face
 * names again, removes or keeps what this run did not write, writes the merged manifest and turns
 * kept_ into sentences. written_, rows_ and kept_ are shared by WriteFace calls from several
 * threads under mutex_.
 */
#include "app/extract_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "pictures/picture_format.h"
#include "common/file_identity.h"
#include "common/file_io.h"
#include "common/printable.h"
#include "common/sha256.h"
#include "common/text_format.h"

namespace visograft {

namespace {

namespace fs = std::filesystem;

// No face's picture comes near these sizes; a larger file is not one an extract wrote.
constexpr size_t kMaxFaceFileBytes = size_t(1) << 20;
// Bound on the earlier manifest's read in Open. When that read fails, the manifest counts as
// unusable and earlier_ stays empty.
constexpr size_t kMaxManifestBytes = size_t(4) << 20;
// A kept-files sentence names at most this many files.
constexpr size_t kNamesShown = 20;

// Why the folder cannot be made, where the system's own words would mislead ("File exists"
// for a link to nowhere, "Not a directory" for a file on the way); "" otherwise.
std::string WhyNoFolder(const std::string& folder) {
  std::error_code error;
  // symlink_status looks at the link itself rather than at what it points to, so a link to nowhere
  // is still seen here.
  const fs::file_status itself = fs::symlink_status(folder, error);
  if (fs::is_symlink(itself)) {
    const fs::file_status named = fs::status(folder, error);
    const std::string target = fs::read_symlink(folder, error).string();
    if (!fs::exists(named)) return "it is a symbolic link to " + target + ", which does not exist";
    if (!fs::is_directory(named)) return "it is a symbolic link to " + target + ", which is a file, not a folder";
    // A link to an existing folder: the system's own message stands.
    return "";
  }
  if (fs::exists(itself) && !fs::is_directory(itself)) return "it is a file, not a folder";
  fs::path way;
  // Walks the ancestors from the top down. For a/b/c it checks a, then a/b, and names the first
  // one that is a file.
  for (const fs::path& part : fs::path(folder).parent_path()) {
    way /= part;
    const fs::file_status status = fs::status(way, error);
    if (fs::exists(status) && !fs::is_directory(status)) return way.string() + " is a file, not a folder";
  }
  return "";
}

// create_directories leaves made clear both when it makes the folder and when the folder is
// already there; only a real error reaches the explanation.
Status CreateFolder(const std::string& folder) {
  std::error_code made;
  fs::create_directories(folder, made);
  if (!made) return {};
  const std::string why = WhyNoFolder(folder);
  return Status::Fail("Cannot create the folder " + folder + ": " + (why.empty() ? made.message() : why) + ".");
}

std::string NameList(const std::vector<std::string>& names) {
  std::string list;
  // For 23 names, the first 20 are listed and then " and 3 more".
  for (size_t i = 0; i < names.size() && i < kNamesShown; ++i) list += (i == 0 ? "" : ", ") + PrintableName(names[i]);
  if (names.size() > kNamesShown) list += Format(" and %zu more", names.size() - kNamesShown);
  return list;
}

}  // namespace

std::optional<int> FaceFileNumber(const std::string& name) {
  // Exactly 13 characters: "face-", four digits, a dot and a three-character extension that
  // PictureFormatNamed knows. face-0012.png gives 12; face-12.png and face-00012.png give nothing.
  if (name.size() != 13 || name.compare(0, 5, "face-") != 0 || name[9] != '.') return std::nullopt;
  int number = 0;
  for (size_t i = 5; i < 9; ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    number = number * 10 + (name[i] - '0');
  }
  const std::string extension = name.substr(10);
  if (PictureFormatNamed(extension) == nullptr) return std::nullopt;
  return number;
}

std::string FaceFileName(int face, const PictureFormat& format) {
  // Zero-padded to four digits, so face 7 gives face-0007. followed by the format's name, which
  // FaceFileNumber reads back as 7.
  return Format("face-%04d.", face) + std::string(format.Name());
}

bool IsExtractFileName(const std::string& name) { return name == kFaceManifestName || FaceFileNumber(name).has_value(); }

Result<std::unique_ptr<ExtractFolder>> ExtractFolder::Open(const std::string& path, bool overwrite,
                                                           const std::function<void()>& beforeWaiting,
                                                           const std::function<void(const std::string&)>& note) {
  using R = Result<std::unique_ptr<ExtractFolder>>;
  // Making the folder first means a missing folder is not an error.
  if (Status made = CreateFolder(path); !made) return R::Fail(made.message());
  auto files = FolderFiles::Open(path);
  if (!files) return R::Fail(files.message());
  // The lock is taken before anything is listed or read, so the listing and the manifest below are
  // seen under the lock.
  files->Lock(beforeWaiting);
  std::unique_ptr<ExtractFolder> folder(new ExtractFolder(std::move(files.value()), overwrite));
  const auto names = folder->files_.Names();
  // A listing that fails counts as not empty, so every write is then judged.
  folder->emptyWhenLocked_ = names && names->empty();
  // Without a manifest earlier_ stays empty, and Judge then keeps every existing regular face file
  // as KeepUnlisted unless overwrite is set.
  if (folder->emptyWhenLocked_ || !folder->files_.Entry(kFaceManifestName)) return folder;
  const std::string manifestPath = folder->files_.PathOf(kFaceManifestName);
  auto bytes = folder->files_.ReadFile(kFaceManifestName, kMaxManifestBytes);
  Result<std::vector<FaceManifestRow>> rows =
      bytes ? ParseFaceManifest(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()))
            : Result<std::vector<FaceManifestRow>>::Fail(bytes.message());
  if (!rows) {
    // With overwrite, Judge replaces files without consulting earlier_, so the note is left out.
    if (!overwrite)
      note("The manifest " + manifestPath + " cannot be used (" + rows.message() +
           "), so no file of an earlier extract is replaced or removed.");
    return folder;
  }
  for (FaceManifestRow& row : rows.value()) {
    // The name is copied before the row is moved: the right side of the assignment is evaluated
    // first and would leave row.file moved from. A later row for the same file replaces an earlier
    // one.
    const std::string file = row.file;
    folder->earlier_[file] = std::move(row);
  }
  return folder;
}

// The order of the tests matters. A folder is kept even with overwrite, and with overwrite
// anything else that exists is replaced. Otherwise only a regular file listed in the earlier
// manifest, whose bytes still hash to its fileSha256, may go. A file larger than kMaxFaceFileBytes
// is not read and counts as changed.
ExtractFolder::Verdict ExtractFolder::Judge(const std::string& name) const {
  const std::optional<struct stat> entry = files_.Entry(name);
  if (!entry) return Verdict::Free;
  if (S_ISDIR(entry->st_mode)) return Verdict::KeepFolder;
  if (overwrite_) return Verdict::Replace;
  if (S_ISLNK(entry->st_mode)) return Verdict::KeepLink;
  if (!S_ISREG(entry->st_mode)) return Verdict::KeepOther;
  const auto row = earlier_.find(name);
  if (row == earlier_.end()) return Verdict::KeepUnlisted;
  if (uint64_t(entry->st_size) > kMaxFaceFileBytes) return Verdict::KeepChanged;
  auto bytes = files_.ReadFile(name, kMaxFaceFileBytes);
  if (!bytes) return Verdict::KeepUnreadable;
  return Sha256Hex(bytes.value()) == row->second.fileSha256 ? Verdict::Replace : Verdict::KeepChanged;
}

void ExtractFolder::RecordKept(const std::string& name, Verdict verdict) {
  // Guarded because WriteFace runs on several threads. A name recorded twice keeps its last
  // verdict.
  std::lock_guard lock(mutex_);
  kept_[name] = verdict;
}

Status ExtractFolder::WriteFace(const std::string& name, std::span<const uint8_t> bytes, FaceManifestRow row) {
  Status written;
  // A file that appears under a free name between the look and the write is judged again. In a
  // folder that was empty, the write that refuses a taken name is the look.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const Verdict verdict = attempt == 0 && emptyWhenLocked_ ? Verdict::Free : Judge(name);
    if (verdict != Verdict::Free && verdict != Verdict::Replace) {
      RecordKept(name, verdict);
      return {};
    }
    bool taken = false;
    // A write under a name judged free refuses a file that has appeared there since; a write under
    // a name judged replaceable writes over it.
    const auto whenTaken = verdict == Verdict::Free ? FolderFiles::WhenTaken::Refuse : FolderFiles::WhenTaken::Replace;
    written = files_.WriteFile(name, bytes, whenTaken, &taken);
    if (written) {
      std::lock_guard lock(mutex_);
      written_.insert(name);
      rows_.push_back(std::move(row));
      return {};
    }
    // A failure for any other reason ends here. A taken name goes round once more to be judged.
    // There are at most two tries, and if the second is refused as well, its failure is returned.
    if (!taken) return written;
  }
  return written;
}

Result<std::vector<std::string>> ExtractFolder::Finish(bool removeEarlier) {
  using R = Result<std::vector<std::string>>;
  auto names = files_.Names();
  if (!names) return R::Fail("Cannot look for faces of an earlier extract in " + files_.path() + ": " + names.message());
  // The rows of this extract's pictures, and those of an earlier one's that stay.
  std::vector<FaceManifestRow> rows = rows_;
  for (const std::string& name : names.value()) {
    // Only face names that this run did not write are looked at; the manifest and other files are
    // left alone.
    if (!FaceFileNumber(name) || written_.count(name) != 0) continue;
    const Verdict verdict = Judge(name);
    // A folder of that name is the user's, never a face.
    if (verdict == Verdict::Free || verdict == Verdict::KeepFolder) continue;
    if (verdict != Verdict::Replace) {
      RecordKept(name, verdict);
      continue;
    }
    if (!removeEarlier) {
      // Without removeEarlier the vouched-for face stays, and its earlier row goes into the new
      // manifest so that a later run still vouches for it.
      if (auto earlier = earlier_.find(name); earlier != earlier_.end()) rows.push_back(earlier->second);
      continue;
    }
    if (Status removed = files_.Remove(name); !removed)
      return R::Fail(removed.message() + " It is a face of an earlier extract; the folder mixes faces of two loads.");
  }

  // Kept files that the earlier manifest listed keep their old rows, except folders. A face the
  // user edited (KeepChanged) keeps a digest that no longer matches its bytes, so the next run
  // keeps it again.
  for (const auto& [name, verdict] : kept_)
    if (auto earlier = earlier_.find(name); earlier != earlier_.end() && verdict != Verdict::KeepFolder)
      rows.push_back(earlier->second);
  // Sorted by face and then by file, so the manifest comes out the same whatever order the threads
  // wrote in.
  std::sort(rows.begin(), rows.end(), [](const FaceManifestRow& a, const FaceManifestRow& b) {
    return a.face != b.face ? a.face < b.face : a.file < b.file;
  });
  const std::string manifest = FormatFaceManifest(rows);
  // The manifest is written over once the removals succeed, even when this run wrote no face.
  if (Status written = files_.WriteFile(kFaceManifestName,
                                        std::span(reinterpret_cast<const uint8_t*>(manifest.data()), manifest.size()),
                                        FolderFiles::WhenTaken::Replace);
      !written)
    return R::Fail(written.message());

  struct Reason {
    Verdict verdict;
    const char* one;
    const char* many;
  };
  // Sets the order of the sentences and says, in the singular and in the plural, why each kind of
  // file was kept.
  static const Reason kReasons[] = {
      {Verdict::KeepChanged, "it changed after an earlier extract wrote it", "they changed after an earlier extract wrote them"},
      {Verdict::KeepUnlisted, "no earlier extract wrote it (faces.tsv does not list it)",
       "no earlier extract wrote them (faces.tsv does not list them)"},
      {Verdict::KeepLink, "it is a symbolic link, which an extract never writes through",
       "they are symbolic links, which an extract never writes through"},
      {Verdict::KeepOther, "it is not a regular file", "they are not regular files"},
      {Verdict::KeepUnreadable, "it could not be read to check it", "they could not be read to check them"},
      {Verdict::KeepFolder, "it is a folder", "they are folders"},
  };
  std::vector<std::string> sentences;
  for (const Reason& reason : kReasons) {
    std::vector<std::string> kept;
    for (const auto& [name, why] : kept_)
      if (why == reason.verdict) kept.push_back(name);
    if (kept.empty()) continue;
    const bool one = kept.size() == 1;
    std::string sentence = "Kept in " + files_.path() + ", as " + (one ? reason.one : reason.many) + ": " + NameList(kept) + ".";
    // There is no --overwrite hint for folders, because Judge keeps a folder even with overwrite.
    if (reason.verdict != Verdict::KeepFolder) sentence += one ? " --overwrite replaces it." : " --overwrite replaces them.";
    sentences.push_back(std::move(sentence));
  }
  return sentences;
}

}  // namespace visograft
