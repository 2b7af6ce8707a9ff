/*
 * Loads a save state file as a source of game memory and writes changed copies of it.
 * ReadSaveStateFile opens the file and sniffs its kind from the head, falling back to the unmarked
 * layout. A kind read in place keeps the descriptor, and its buffer is filled in 256 KiB chunks on
 * demand; a packed kind is read whole and unpacked through FromBytes. Reads go through Ensure and
 * Holds, which consult chunkRead_, while Write only queues patches. Commit hands the patches to
 * Build, which reads the rest of the file, confirms its identity is unchanged, applies the patches
 * to a copy and packs it again for a packed kind.
 */
#include "savestate/save_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>

#include "common/big_buffer.h"
#include "common/file_io.h"
#include "common/text_format.h"
#include "savestate/pj_codec.h"
#include "savestate/state_codecs.h"

namespace visograft {

namespace {

// The file is read in chunks of this size, each once, where the load looks.
constexpr size_t kChunkBytes = size_t(256) << 10;
// The highest game address is 0x0FFFFFFF: nothing of a larger file beyond the image's word at it
// is ever read.
constexpr size_t kLargestUsefulTail = size_t(kPhysicalAddressMask) + 4;

const UnmarkedPjCodec kUnmarkedPj;

}  // namespace

SaveStateFile::~SaveStateFile() = default;

namespace {

// Memory that cannot be had is a refusal like any other, never an abort.
std::string NoMemory(const std::string& what) {
  return "There is not enough memory to " + what + ". Close other programs and try again.";
}

}  // namespace

Result<std::unique_ptr<SaveStateFile>> ReadSaveStateFile(const std::string& path, const HoldsGame& holdsGame) try {
  using R = Result<std::unique_ptr<SaveStateFile>>;
  auto opened = OpenRegularFile(path);
  if (!opened) return R::Fail(opened.message());
  UniqueFd fd = std::move(opened->fd);
  auto identity = IdentifyOpenFile(fd.get());
  if (!identity) return R::Fail(identity.message());

  // ReadAt's count may fall below the buffer's size for a short file; only that many bytes are
  // sniffed.
  uint8_t head[kInPlaceHeadBytes];
  auto headRead = ReadAt(fd.get(), 0, head, path);
  if (!headRead) return R::Fail(headRead.message());
  const size_t headSize = headRead.value();
  const uint64_t fileSize = opened->size;
  const std::span<const uint8_t> headBytes(head, headSize);
  const StateCodec* codec = SniffStateCodec(headBytes, fileSize);
  const bool byContent = codec != nullptr;
  if (codec == nullptr) codec = &kUnmarkedPj;

  std::unique_ptr<SaveStateFile> state(new SaveStateFile());
  state->path_ = path;
  state->byContent_ = byContent;
  state->sizeOnDisk_ = fileSize;
  state->identity_ = identity.value();
  if (codec->ReadsInPlace()) {
    auto layout = codec->LocateInPlace(headBytes, fileSize, path);
    if (!layout) return R::Fail(layout.message());
    state->codec_ = codec;
    // The size is clipped to SIZE_MAX where size_t is narrower than the file size.
    state->TakeInPlaceLayout(layout.value(), size_t(std::min<uint64_t>(fileSize, SIZE_MAX)));
    state->data_ = AllocateBigBuffer(state->size_);
    // One flag per chunk, rounded up: a 600 KiB file has three chunks, of 256, 256 and 88 KiB.
    state->chunkRead_.assign((state->size_ + kChunkBytes - 1) / kChunkBytes, false);
    // Keeping the descriptor is what turns on lazy reading: Ensure and Holds treat a state without
    // one as fully held.
    state->fd_ = std::move(fd);
    return state;
  }

  // A packed kind is read whole and unpacked once; the file is not needed again.
  if (fileSize > kMaxUnpackedStateBytes)
    return R::Fail(path + " holds " + std::to_string(fileSize) + " bytes, more than any save state does; it is refused.");
  std::vector<uint8_t> bytes(fileSize);
  auto done = ReadAt(fd.get(), 0, bytes, path);
  if (!done) return R::Fail(done.message());
  // A file that shrank since it was opened keeps only what was read.
  bytes.resize(done.value());
  auto fromBytes = SaveStateFile::FromBytes(std::move(bytes), path, holdsGame);
  if (!fromBytes) return fromBytes;
  fromBytes.value()->sizeOnDisk_ = fileSize;
  fromBytes.value()->identity_ = identity.value();
  return fromBytes;
} catch (const std::bad_alloc&) {
  return Result<std::unique_ptr<SaveStateFile>>::Fail(NoMemory("read " + path));
}

Result<std::unique_ptr<SaveStateFile>> SaveStateFile::FromBytes(std::vector<uint8_t> bytes, const std::string& path,
                                                                const HoldsGame& holdsGame) {
  using R = Result<std::unique_ptr<SaveStateFile>>;
  const std::span<const uint8_t> head(bytes.data(), std::min(bytes.size(), kInPlaceHeadBytes));
  const StateCodec* sniffed = SniffStateCodec(head, bytes.size());
  Result<UnpackedState> unpacked = Result<UnpackedState>::Fail("");
  if (sniffed == nullptr) {
    // The unmarked layout is checked against the head before unpacking, so a file of no kind gets
    // that layout's own refusal.
    auto layout = kUnmarkedPj.LocateInPlace(head, bytes.size(), path);
    if (!layout) return R::Fail(layout.message());
    unpacked = kUnmarkedPj.Unpack(bytes, holdsGame);
  } else {
    unpacked = UnpackSaveState(bytes, holdsGame);
    if (!unpacked) return R::Fail((path.empty() ? std::string() : path + ": ") + unpacked.message());
  }
  std::unique_ptr<SaveStateFile> state(new SaveStateFile());
  state->path_ = path;
  state->byContent_ = sniffed != nullptr;
  state->sizeOnDisk_ = bytes.size();
  state->unpacked_ = std::move(unpacked.value());
  state->codec_ = state->unpacked_.codec;
  state->imageOffset_ = state->unpacked_.memoryOffset;
  state->romHeaderOffset_ = state->unpacked_.romHeaderOffset;
  // The unpacked bytes move into one shared vector and data_ points into it; unpacked_ keeps
  // everything but them, and Build copies them back when packing.
  auto owner = std::make_shared<std::vector<uint8_t>>(std::move(state->unpacked_.state));
  state->unpacked_.state.clear();
  state->size_ = owner->size();
  state->data_ = std::shared_ptr<uint8_t>(owner, owner->data());
  // A kind read in place that arrives as bytes has no descriptor, so every chunk counts as read
  // and only the layout is needed.
  if (state->codec_->ReadsInPlace()) {
    auto layout = state->codec_->LocateInPlace(head, bytes.size(), path);
    if (!layout) return R::Fail(layout.message());
    state->TakeInPlaceLayout(layout.value(), state->size_);
  } else {
    state->memorySize_ = uint32_t(state->unpacked_.memorySize);
  }
  return state;
}

Result<std::unique_ptr<SaveStateFile>> SaveStateFile::FromShared(std::shared_ptr<const uint8_t> data, size_t size,
                                                                 const std::string& path, const HoldsGame& holdsGame) {
  using R = Result<std::unique_ptr<SaveStateFile>>;
  const std::span<const uint8_t> bytes(data.get(), size);
  const std::span<const uint8_t> head = bytes.first(std::min(size, kInPlaceHeadBytes));
  const StateCodec* sniffed = SniffStateCodec(head, size);
  const StateCodec* codec = sniffed != nullptr ? sniffed : &kUnmarkedPj;
  // A packed kind must be unpacked into bytes of its own, so the shared buffer is copied.
  if (!codec->ReadsInPlace()) return FromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), path, holdsGame);
  auto layout = codec->LocateInPlace(head, size, path);
  if (!layout) return R::Fail(layout.message());
  std::unique_ptr<SaveStateFile> state(new SaveStateFile());
  state->codec_ = codec;
  state->path_ = path;
  state->byContent_ = sniffed != nullptr;
  state->sizeOnDisk_ = size;
  state->TakeInPlaceLayout(layout.value(), size);
  // Read only, whatever the pointer's type: the state never writes into its bytes.
  state->data_ = std::const_pointer_cast<uint8_t>(std::move(data));
  return state;
}

void SaveStateFile::TakeInPlaceLayout(const InPlaceLayout& layout, size_t fileSize) {
  imageOffset_ = layout.memoryOffset;
  trailerBytes_ = layout.trailerBytes;
  romHeaderOffset_ = layout.romHeaderOffset;
  // The plain layouts read as far as the file goes, trailer and all, up to the highest address.
  size_ = std::min(fileSize, layout.memoryOffset + kLargestUsefulTail);
  memorySize_ = uint32_t(std::min<size_t>(size_ - std::min(size_, imageOffset_), size_t(kPhysicalAddressMask) + 1));
}

bool SaveStateFile::Ensure(size_t offset, size_t length) {
  if (!fd_ || length == 0) return true;
  const size_t end = std::min(size_, offset + length);
  // Walks every chunk that overlaps the range: offset 300 KiB with length 300 KiB ends at 600 KiB
  // and touches chunks 1 and 2. The last chunk is shorter when size_ is not a multiple of the
  // chunk size.
  for (size_t chunk = offset / kChunkBytes; chunk * kChunkBytes < end; ++chunk) {
    if (chunkRead_[chunk]) continue;
    const size_t from = chunk * kChunkBytes;
    // A file cut short meanwhile leaves zeros here; the identity check before a write-back says so.
    (void)ReadAt(fd_.get(), from, std::span(data_.get() + from, std::min(kChunkBytes, size_ - from)), path_);
    // The chunk is marked read even when the read fails, so it is never read twice.
    chunkRead_[chunk] = true;
  }
  return true;
}

bool SaveStateFile::Holds(size_t offset, size_t length) const {
  if (!fd_) return true;
  const size_t end = std::min(size_, offset + length);
  for (size_t chunk = offset / kChunkBytes; chunk * kChunkBytes < end; ++chunk)
    if (!chunkRead_[chunk]) return false;
  return true;
}

Status SaveStateFile::EnsureWhole() {
  if (!fd_) return {};
  (void)Ensure(0, size_);
  auto now = IdentifyOpenFile(fd_.get());
  // Every chunk is in memory before the identity is compared, so bytes read from a file that
  // changed afterwards are caught too.
  if (!now || !(now.value() == identity_))
    return Status::Fail(path_ + " has changed since it was loaded; load it again before writing its faces back.");
  // Closing the descriptor makes later Ensure and Holds calls report everything held, and a second
  // EnsureWhole return at once.
  fd_ = UniqueFd();
  return {};
}

Result<std::optional<RomHeader>> SaveStateFile::ReadRomHeader() {
  if (!romHeaderOffset_) return std::optional<RomHeader>();
  RomHeader header;
  if (!byContent_) header.origin = RomHeader::Origin::UnmarkedSaveStateCopy;
  // Both clips keep the read inside size_; a header offset near the end gives a shorter length.
  const size_t offset = std::min(size_, *romHeaderOffset_);
  const size_t length = std::min(size_ - offset, header.bytes.size());
  // 64 bytes at the start of a file need not take a chunk of fresh memory there.
  std::array<uint8_t, sizeof header.bytes> copy{};
  std::span<const uint8_t> bytes(data_.get() + offset, length);
  if (!Holds(offset, length)) {
    (void)ReadAt(fd_.get(), offset, std::span(copy.data(), length), path_);
    bytes = std::span<const uint8_t>(copy.data(), length);
  }
  // The header is taken in little-endian word order, whatever the state's own order is.
  CopyFromImage(bytes, WordOrder::LittleEndianWords, 0, header.bytes);
  return std::optional<RomHeader>(header);
}

bool SaveStateFile::Read(uint32_t address, std::span<uint8_t> out) {
  const uint64_t end = uint64_t(address) + out.size();
  // The range is widened to whole 4-byte words so a word-swapped copy finds every byte it needs:
  // address 5 with 2 bytes ensures bytes 4 to 9 of the image.
  if (address < memorySize_) (void)Ensure(imageOffset_ + (address & ~3u), size_t(std::min<uint64_t>(end, memorySize_) - (address & ~3u) + 3));
  const std::span<const uint8_t> image(data_.get() + std::min(size_, imageOffset_), memorySize_);
  CopyFromImage(image, unpacked_.order, address, out);
  return true;
}

std::optional<MemorySource::View> SaveStateFile::ViewOf(uint32_t address, uint32_t length) {
  // The sum is taken in 64 bits so an address near the top cannot wrap past the check.
  if (uint64_t(address) + length > memorySize_) return std::nullopt;
  Ensure(imageOffset_ + address, length);
  return View{data_.get() + imageOffset_ + address, unpacked_.order};
}

std::optional<MemorySource::View> SaveStateFile::LookAt(uint32_t address, uint32_t length,
                                                        std::vector<uint8_t>& scratch) {
  if (uint64_t(address) + length > memorySize_) return std::nullopt;
  const size_t offset = imageOffset_ + address;
  // Fresh memory costs more to take than the file costs to read: a scan's pass over megabytes it
  // keeps nothing of goes through the one scratch buffer.
  if (Holds(offset, length)) return ViewOf(address, length);
  // scratch only grows, so repeated looks of the same length reuse it.
  if (scratch.size() < length) scratch.resize(length);
  auto got = ReadAt(fd_.get(), offset, std::span(scratch.data(), length), path_);
  // A file cut short meanwhile reads as zeros from there, as a chunk of it would.
  const size_t done = got ? got.value() : 0;
  std::fill(scratch.begin() + ptrdiff_t(done), scratch.begin() + ptrdiff_t(length), uint8_t(0));
  return View{scratch.data(), unpacked_.order};
}

bool SaveStateFile::Write(uint32_t address, std::span<const uint8_t> bytes) {
  // Writes reaching past 0x10000000 are refused; 0x0FFFFFFE with 4 bytes, for example, ends at
  // 0x10000002. Other writes are queued, applied only by Commit, and dropped at the next BeginJob.
  if (uint64_t(address) + bytes.size() > uint64_t(kPhysicalAddressMask) + 1) return false;
  patches_.push_back({address, std::vector<uint8_t>(bytes.begin(), bytes.end())});
  return true;
}

Result<std::vector<uint8_t>> SaveStateFile::Build(const std::function<bool(std::vector<uint8_t>& state)>& patch) try {
  using R = Result<std::vector<uint8_t>>;
  if (Status whole = EnsureWhole(); !whole) return R::Fail(whole.message());
  // A copy of the whole state, so a refused patch leaves data_ as it was loaded.
  std::vector<uint8_t> state(data_.get(), data_.get() + size_);
  if (!patch(state)) return R::Fail("The new faces lie beyond the memory image of " + path_ + ".");
  if (codec_->ReadsInPlace()) return state;
  UnpackedState loaded = unpacked_;
  // unpacked_ has held no state bytes since loading, so the loaded ones are put back before the
  // codec compares them with the new state.
  loaded.state.assign(data_.get(), data_.get() + size_);
  return PackSaveState(loaded, state);
} catch (const std::bad_alloc&) {
  return Result<std::vector<uint8_t>>::Fail(NoMemory("write the new save state"));
}

std::optional<std::string> SaveStateFile::WriteBackRefusal(uint32_t memorySize) const {
  // A file without its kind's mark (older samples) is taken as far as it goes, as it always was.
  if (!codec_->ReadsInPlace() || !byContent_) return std::nullopt;
  // end is where a state of this game's memory size plus the trailer ends; a file whose size_
  // falls below it can be read but not written back.
  const size_t end = imageOffset_ + memorySize + trailerBytes_;
  if (size_ >= end) return std::nullopt;
  return Format("%s ends %zu bytes before a save state of this game does: its faces can be listed, shown and saved, "
                "but writing new faces back into it will be refused.",
                path_.c_str(), end - size_);
}

Status SaveStateFile::Commit(const CommitTarget& target) {
  // Patches are taken out first, so they are spent whether the commit succeeds or not.
  std::vector<Patch> patches = std::move(patches_);
  patches_.clear();
  // A state read in place ends after the loaded game's image and the trailer; nothing further of
  // the source is carried. A packed kind keeps its own length, which its emulator checks.
  const size_t end = codec_->ReadsInPlace() ? imageOffset_ + target.memorySize + trailerBytes_ : size_;
  // For example, an image offset of 0x100, a trailer of 0x10 and a game of 0x800000 bytes need a
  // size_ of at least 0x800110.
  if (size_ < end || memorySize_ < target.memorySize)
    return Status::Fail(Format("%s holds %zu bytes, fewer than the %zu bytes of a save state of this game. Nothing was "
                               "written.",
                               path_.c_str(), size_, end));
  const WordOrder order = unpacked_.order;
  const size_t imageOffset = imageOffset_;
  const uint32_t memorySize = memorySize_;
  auto bytes = Build([&](std::vector<uint8_t>& state) {
    const std::span<uint8_t> image(state.data() + imageOffset, memorySize);
    for (const Patch& p : patches)
      if (!CopyIntoImage(image, order, p.address, p.bytes)) return false;
    // Cuts the new file to exactly the image and trailer, dropping whatever followed in the
    // source.
    if (codec_->ReadsInPlace()) state.resize(end);
    return true;
  });
  if (!bytes) return Status::Fail(bytes.message() + " Nothing was written.");
  // With a bytes target, the result is handed back instead of being written to disk.
  if (target.bytes != nullptr) {
    *target.bytes = std::move(bytes.value());
    return {};
  }
  // The file is written whole or not at all: the last point to stop is before it is begun.
  if (target.job != nullptr) {
    target.job->Report(0, bytes->size());
    if (target.job->Cancelled()) return Status::Fail("The write was cancelled before the file was begun.");
  }
  if (Status written = WriteFileAtomically(target.path, bytes.value(), Flush::ToDisk); !written)
    return Status::Fail(written.message() + " Nothing was written.");
  if (target.job != nullptr) target.job->Report(bytes->size(), bytes->size());
  return {};
}

Result<std::vector<uint8_t>> SaveStateFile::MemoryImage() {
  std::vector<uint8_t> image(memorySize_);
  (void)Read(0, image);
  // Checked after the image is read, so an image taken from a file that changed since loading is
  // refused.
  if (Status whole = EnsureWhole(); !whole) return Result<std::vector<uint8_t>>::Fail(whole.message());
  return image;
}

Result<std::vector<uint8_t>> SaveStateFile::WithMemoryImage(std::span<const uint8_t> image) {
  const WordOrder order = unpacked_.order;
  const size_t imageOffset = imageOffset_;
  const bool grows = codec_->ReadsInPlace();
  const uint32_t memorySize = memorySize_;
  return Build([&](std::vector<uint8_t>& state) {
    // A packed kind keeps its length, so a longer image fails the patch. A kind read in place is
    // grown with zeros to fit: an image offset of 0x100 and an image of 0x800000 bytes make the
    // state at least 0x800100 bytes.
    if (!grows && image.size() > memorySize) return false;
    if (state.size() < imageOffset + image.size()) state.resize(imageOffset + image.size(), 0);
    return CopyIntoImage(std::span<uint8_t>(state).subspan(imageOffset, image.size()), order, 0, image);
  });
}

}  // namespace visograft
