/*
 * Reads a zip of save-state entries wholly from memory through minizip, keeping each entry's
 * metadata, and writes such a zip again. MemoryFile and the callbacks below let minizip read from
 * a span or write into a vector. ReadZipState walks the entry table and checks each entry: not
 * encrypted, stored or deflated, data inside the file and not shared, CRC matching. It inflates
 * each entry once and takes the single entry starting with the Project 64 magic as the state,
 * copying the others' compressed bytes. WriteZipState replays the entries in order, compressing
 * the state afresh and copying the rest raw.
 */
#include "savestate/zip_state.h"

#include <unzip.h>
#include <zip.h>

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <map>

#include "common/printable.h"
#include "savestate/pj_layout.h"
#include "savestate/zlib_streams.h"

namespace visograft {

namespace {

// minizip's file functions over a buffer: the zip is read from, or written to, memory.
struct MemoryFile {
  // Set for reading; a writer leaves it empty and sets output instead.
  std::span<const uint8_t> input;
  // When set, the file is this vector and grows as minizip writes.
  std::vector<uint8_t>* output = nullptr;
  // One cursor shared by read, write, seek and tell.
  uint64_t position = 0;

  // Both follow output when it is set, so a writer's seeks and reads see what it has already
  // written.
  uint64_t size() const { return output ? output->size() : input.size(); }
  const uint8_t* data() const { return output ? output->data() : input.data(); }
};

voidpf ZCALLBACK OpenMemory(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK ReadMemory(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* file = static_cast<MemoryFile*>(stream);
  // Reading at or past the end gives 0 bytes, which minizip takes as the end of the data.
  if (file->position >= file->size()) return 0;
  const uLong count = uLong(std::min<uint64_t>(size, file->size() - file->position));
  std::memcpy(buffer, file->data() + file->position, count);
  file->position += count;
  return count;
}

uLong ZCALLBACK WriteMemory(voidpf, voidpf stream, const void* buffer, uLong size) {
  auto* file = static_cast<MemoryFile*>(stream);
  if (!file->output) return 0;
  // Writing beyond the end grows the vector. Writing after a seek back overwrites bytes in place.
  if (file->position + size > file->output->size()) file->output->resize(file->position + size);
  std::memcpy(file->output->data() + file->position, buffer, size);
  file->position += size;
  return size;
}

ZPOS64_T ZCALLBACK TellMemory(voidpf, voidpf stream) { return static_cast<MemoryFile*>(stream)->position; }

long ZCALLBACK SeekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* file = static_cast<MemoryFile*>(stream);
  uint64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = file->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = file->size(); break;
    default: return -1;
  }
  // Reading refuses seeks past the end. For size 100 and position 90, a SEEK_CUR of 20 exceeds the
  // 10 left and fails. A writer may seek past the end; the next write's resize fills the gap with
  // zeros.
  if (offset > file->size() - std::min(base, file->size()) && !file->output) return -1;
  file->position = base + offset;
  return 0;
}

// The buffer belongs to the caller, so closing and error queries have nothing to do.
int ZCALLBACK CloseMemory(voidpf, voidpf) { return 0; }
int ZCALLBACK ErrorMemory(voidpf, voidpf) { return 0; }

zlib_filefunc64_def MemoryFunctions(MemoryFile* file) {
  zlib_filefunc64_def functions{};
  functions.zopen64_file = OpenMemory;
  functions.zread_file = ReadMemory;
  functions.zwrite_file = WriteMemory;
  functions.ztell64_file = TellMemory;
  functions.zseek64_file = SeekMemory;
  functions.zclose_file = CloseMemory;
  functions.zerror_file = ErrorMemory;
  // OpenMemory returns this pointer, so it becomes the stream every other callback receives.
  functions.opaque = file;
  return functions;
}

// Closes the unzip handle on every return path of ReadZipState, failures included.
struct UnzipCloser {
  unzFile file;
  ~UnzipCloser() {
    if (file) unzClose(file);
  }
};

// A name from the file, shown with its control characters escaped.
std::string Quoted(const std::string& name) { return "\"" + PrintableName(name) + "\""; }

// The extra fields other than zip64's, which minizip writes itself where sizes need it.
std::vector<uint8_t> WithoutZip64Field(const std::vector<uint8_t>& extra) {
  // Records are a 2-byte id and a 2-byte size, both little-endian. From [id 1, size 8][id 0x0A,
  // size 0x20], only the 36-byte second record is kept. Fewer than 4 trailing bytes end the loop
  // and are dropped.
  std::vector<uint8_t> kept;
  for (size_t at = 0; at + 4 <= extra.size();) {
    const uint16_t id = uint16_t(extra[at] | extra[at + 1] << 8);
    const size_t size = size_t(extra[at + 2] | extra[at + 3] << 8);
    if (size > extra.size() - at - 4) return {};  // malformed: keep none rather than garbage
    if (id != 0x0001) kept.insert(kept.end(), extra.begin() + at, extra.begin() + at + 4 + size);
    at += 4 + size;
  }
  return kept;
}

}  // namespace

Result<ZipState> ReadZipState(std::span<const uint8_t> fileBytes, size_t limit) {
  using R = Result<ZipState>;
  MemoryFile memory{fileBytes};
  zlib_filefunc64_def functions = MemoryFunctions(&memory);
  // The name is ignored, because OpenMemory hands back the MemoryFile.
  unzFile zip = unzOpen2_64("memory", &functions);
  if (!zip) return R::Fail("The zip file is damaged: its table of entries cannot be read.");
  UnzipCloser closer{zip};

  ZipState state;
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) return R::Fail("The zip file is damaged: its table of entries cannot be read.");
  if (global.size_comment > 0 && global.size_comment <= fileBytes.size()) {
    std::string comment(global.size_comment, '\0');
    // The length passed is one more than the comment's, leaving room for the terminating zero.
    if (unzGetGlobalComment(zip, comment.data(), uLong(comment.size()) + 1) >= 0) state.container.comment = comment;
  }

  // Extra fields, comments, inflated sizes and copied compressed bytes are all subtracted from
  // this one budget.
  size_t budget = limit;                     // bytes inflated or kept, of every entry together
  const auto TooMuch = [limit] {
    return R::Fail("The zip file's entries hold more than any save state's zip does (" + DescribeSize(limit) +
                   " in all); it is refused.");
  };
  // Keyed by start, so the neighbours of a new range are found with lower_bound.
  std::map<uint64_t, uint64_t> dataRanges;   // each entry's data in the file: start, end
  ZlibInflater inflater(ZlibInflater::Wrapper::Raw);
  bool haveMain = false;
  int code = unzGoToFirstFile(zip);
  for (; code == UNZ_OK; code = unzGoToNextFile(zip)) {
    unz_file_info64 info{};
    char name[1024] = {};
    // Passing one less than the buffer keeps its last byte zero, so name is always terminated.
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
      return R::Fail("The zip file is damaged: an entry of its table cannot be read.");
    // A name of 1023 or more characters may have been cut short, so it is refused; names of up to
    // 1022 characters pass.
    if (info.size_filename >= sizeof name - 1)
      return R::Fail("The zip file has an entry whose name is longer than " + std::to_string(sizeof name - 2) +
                     " characters; it is not a save state's zip.");
    if (info.flag & 1) return R::Fail("The zip entry " + Quoted(name) + " is encrypted; it cannot be read.");
    ZipEntry entry;
    entry.name = name;
    entry.dosDate = uint32_t(info.dosDate);
    entry.internalAttributes = uint16_t(info.internal_fa);
    entry.externalAttributes = uint32_t(info.external_fa);
    entry.method = int(info.compression_method);
    entry.crc = uint32_t(info.crc);
    entry.uncompressedSize = info.uncompressed_size;
    if (uint64_t(info.size_file_extra) + info.size_file_comment > budget)
      return TooMuch();
    // Charged before the buffers below are sized, so a header claiming huge fields is refused
    // first.
    budget -= size_t(info.size_file_extra + info.size_file_comment);
    if (info.size_file_extra > 0 || info.size_file_comment > 0) {
      entry.extraField.resize(info.size_file_extra);
      std::string comment(info.size_file_comment, '\0');
      // A second call fetches the extra field and comment now that their sizes are known.
      unzGetCurrentFileInfo64(zip, nullptr, nullptr, 0, entry.extraField.data(), uLong(entry.extraField.size()),
                              comment.data(), uLong(comment.size()));
      entry.comment = comment;
      entry.extraField = WithoutZip64Field(entry.extraField);
    }
    if (entry.method != 0 && entry.method != Z_DEFLATED)
      return R::Fail("The zip entry " + Quoted(entry.name) + " is compressed with method " +
                     std::to_string(entry.method) + "; only stored and deflated entries can be read.");
    // Every entry's data must be its own: entries that share their bytes would be read and kept
    // once each, a few megabytes of file making gigabytes.
    if (unzOpenCurrentFile2(zip, nullptr, &entry.level, 1) != UNZ_OK)
      return R::Fail("The zip entry " + Quoted(entry.name) + " cannot be opened: its local header is damaged.");
    const uint64_t start = uint64_t(unzGetCurrentFileZStreamPos64(zip));
    unzCloseCurrentFile(zip);
    const uint64_t compressedSize = info.compressed_size;
    if (start > fileBytes.size() || compressedSize > fileBytes.size() - start)
      return R::Fail("The zip entry " + Quoted(entry.name) + " is truncated: its data run past the end of the file.");
    if (compressedSize > 0) {
      const auto after = dataRanges.lower_bound(start);
      const bool overlapsNext = after != dataRanges.end() && after->first < start + compressedSize;
      // With {100→300} already recorded, an entry at 200 of 50 bytes overlaps the previous range
      // (300 > 200). An entry at 50 of 60 bytes overlaps the next (100 < 110).
      const bool overlapsPrevious = after != dataRanges.begin() && std::prev(after)->second > start;
      if (overlapsNext || overlapsPrevious)
        return R::Fail("The zip entry " + Quoted(entry.name) +
                       " shares its data with another entry; a zip of save states never does, and it is refused.");
      dataRanges[start] = start + compressedSize;
    }
    const std::span<const uint8_t> data = fileBytes.subspan(size_t(start), size_t(compressedSize));
    if (entry.method == 0 && compressedSize != info.uncompressed_size)
      return R::Fail("The zip entry " + Quoted(entry.name) + " is damaged: it is stored uncompressed, but its header gives " +
                     DescribeSize(compressedSize) + " of data for " + DescribeSize(info.uncompressed_size) +
                     " of content.");
    // What every entry inflates to, and the entries kept to be written again, count together.
    if (info.uncompressed_size > budget)
      return R::Fail("The zip entry " + Quoted(entry.name) + " says it inflates to " +
                     DescribeSize(info.uncompressed_size) + ", more than any save state holds (" +
                     DescribeSize(limit) + " in all); it is refused.");
    // The claimed size is charged before any memory is allocated for it.
    budget -= size_t(info.uncompressed_size);

    // Inflated once to check its CRC and length, and to see whether it is the save state.
    std::vector<uint8_t> inflated;
    std::span<const uint8_t> content = data;
    if (entry.method != 0) {
      // Sized from the header's claim, which the budget has just bounded. One raw inflater, since
      // zip data has no zlib wrapper, is reused for every entry.
      inflated.resize(size_t(info.uncompressed_size));
      auto got = inflater.InflateInto(data, inflated);
      if (!got)
        return R::Fail("The zip entry " + Quoted(entry.name) + " is damaged or lies about its size: " + got.message() + ".");
      if (got.value() != inflated.size())
        return R::Fail("The zip entry " + Quoted(entry.name) + " is damaged or truncated: it should inflate to " +
                       DescribeSize(inflated.size()) + ", but only " + DescribeSize(got.value()) + " come out.");
      content = inflated;
    }
    // Stored entries are checked too, over their bytes as they lie in the file.
    if (crc32(0, content.data(), uInt(content.size())) != info.crc)
      return R::Fail("The zip entry " + Quoted(entry.name) +
                     " is damaged: the checksum (CRC) or length of its content does not match its header.");

    if (HasPjMagic(content)) {
      if (haveMain)
        return R::Fail("The zip file holds two save states, " + Quoted(state.container.entries[state.container.mainEntry].name) +
                       " and " + Quoted(entry.name) + "; it is not clear which one to open.");
      haveMain = true;
      state.container.mainEntry = state.container.entries.size();
      // The main entry's compressed field stays empty. WriteZipState writes that entry from the
      // state bytes instead.
      if (entry.method != 0) state.mainBytes = std::move(inflated);
      else state.mainBytes.assign(content.begin(), content.end());
    } else {
      // The other entries travel as they are: their compressed bytes, copied.
      if (compressedSize > budget)
        return TooMuch();
      budget -= size_t(compressedSize);
      entry.compressed.assign(data.begin(), data.end());
    }
    state.container.entries.push_back(std::move(entry));
  }
  // A walk that ended normally stops with UNZ_END_OF_LIST_OF_FILE; any other code means the table
  // broke off midway.
  if (code != UNZ_END_OF_LIST_OF_FILE) return R::Fail("The zip file is damaged: its table of entries cannot be read to its end.");
  if (!haveMain)
    return R::Fail("The zip file holds no Project 64 save state: none of its " +
                   std::to_string(state.container.entries.size()) + " entries starts with a save state's first word.");
  return state;
}

Result<std::vector<uint8_t>> WriteZipState(const ZipContainer& container, std::span<const uint8_t> mainBytes) {
  using R = Result<std::vector<uint8_t>>;
  std::vector<uint8_t> out;
  // Only a first guess at the compressed size; WriteMemory grows the vector as needed.
  out.reserve(mainBytes.size() / 4 + 4096);
  MemoryFile memory{{}, &out};
  zlib_filefunc64_def functions = MemoryFunctions(&memory);
  zipFile zip = zipOpen2_64("memory", APPEND_STATUS_CREATE, nullptr, &functions);
  if (!zip) return R::Fail("The zip writer could not start.");
  bool ok = true;
  for (size_t i = 0; i < container.entries.size() && ok; ++i) {
    const ZipEntry& entry = container.entries[i];
    zip_fileinfo info{};
    info.dosDate = entry.dosDate;
    info.internal_fa = entry.internalAttributes;
    info.external_fa = entry.externalAttributes;
    const void* extra = entry.extraField.empty() ? nullptr : entry.extraField.data();
    const uInt extraSize = uInt(entry.extraField.size());
    const char* comment = entry.comment.empty() ? nullptr : entry.comment.c_str();
    // zip64 records are asked for only when the state bytes reach 0xFFFFFFFF, the largest size a
    // plain zip header holds.
    const int zip64 = mainBytes.size() >= 0xFFFFFFFFu ? 1 : 0;
    if (i == container.mainEntry) {
      // The state is compressed anew at zlib's default level, whatever level the loaded entry had.
      ok = zipOpenNewFileInZip64(zip, entry.name.c_str(), &info, nullptr, 0, extra, extraSize, comment, Z_DEFLATED,
                                 Z_DEFAULT_COMPRESSION, zip64) == ZIP_OK;
      for (size_t at = 0; ok && at < mainBytes.size();) {
        // zipWriteInFileInZip takes an unsigned length, so data is passed in pieces of at most 1
        // GiB; a 64 MiB state goes in one call.
        const size_t step = std::min<size_t>(mainBytes.size() - at, size_t(1) << 30);
        ok = zipWriteInFileInZip(zip, mainBytes.data() + at, unsigned(step)) == ZIP_OK;
        at += step;
      }
      ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    } else {
      // Opened raw, so the copied compressed bytes go in unchanged; entry.level only sets the
      // flags.
      ok = zipOpenNewFileInZip2_64(zip, entry.name.c_str(), &info, nullptr, 0, extra, extraSize, comment, entry.method,
                                   entry.level, 1, 0) == ZIP_OK;
      ok = ok && (entry.compressed.empty() ||
                  zipWriteInFileInZip(zip, entry.compressed.data(), unsigned(entry.compressed.size())) == ZIP_OK);
      // The raw close writes the kept size and CRC, as minizip computed neither for copied bytes.
      ok = ok && zipCloseFileInZipRaw64(zip, entry.uncompressedSize, entry.crc) == ZIP_OK;
    }
  }
  // zipClose runs even after a failed entry, so the writer is always released; either failure
  // gives the same sentence.
  const int closed = zipClose(zip, container.comment.empty() ? nullptr : container.comment.c_str());
  if (!ok || closed != ZIP_OK) return R::Fail("Writing the zip file failed.");
  return out;
}

}  // namespace visograft
