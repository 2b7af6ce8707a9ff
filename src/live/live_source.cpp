/*
 * Keeps the bookkeeping shared by live sources. Read clips and Write refuses against size_, then
 * both hand in-range, non-empty requests to the subclass. Failed keeps the latest reason and tells
 * the reporter once a job. TakeMemory sets the size from the word at 0x318 and lets nameGame look
 * through a ReadCache.
 */
#include "live/live_source.h"

#include <algorithm>

#include "common/text_format.h"
#include "live/block_search.h"
#include "live/read_cache.h"

namespace visograft {

NameGame NameGameFrom(HoldsGame holdsGame) {
  return [holdsGame = std::move(holdsGame)](MemorySource& image) -> std::optional<std::string> {
    if (holdsGame && holdsGame(image)) return std::string("a recognised game");
    return std::nullopt;
  };
}

bool LiveSource::Read(uint32_t address, std::span<uint8_t> out) {
  // Zeroing first means bytes past the memory, and bytes of a failed read, come back as zeros.
  std::fill(out.begin(), out.end(), 0);
  if (gaveUp_) return false;
  if (address >= size_ || out.empty()) return true;
  // Example: size_ 0x400000, an 8-byte read at 0x3FFFFC passes only the first 4 bytes to
  // ReadInside.
  return ReadInside(address, out.first(size_t(std::min<uint64_t>(out.size(), uint64_t(size_) - address))));
}

bool LiveSource::Write(uint32_t address, std::span<const uint8_t> bytes) {
  if (gaveUp_) return false;
  if (uint64_t(address) + bytes.size() > size_) {
    Failed(Format("A write of %zu bytes at 0x%x reaches beyond the %u bytes of game memory in %s; nothing was written.",
                  bytes.size(), address, size_, Describe().c_str()),
           false);
    return false;
  }
  return bytes.empty() || WriteInside(address, bytes);
}

void LiveSource::BeginJob() {
  toldThisJob_ = false;
  gaveUp_ = false;
}

void LiveSource::Failed(const std::string& sentence, bool lasting) {
  lastFailure_ = sentence;
  // A lasting failure stays until BeginJob, even if later failures are not lasting.
  gaveUp_ = gaveUp_ || lasting;
  if (toldThisJob_) return;
  toldThisJob_ = true;
  if (reporter_) reporter_(sentence);
}

std::optional<std::string> LiveSource::TakeMemory(uint32_t sizeWord, const NameGame& nameGame, uint32_t cacheBlock,
                                                  const std::string& emulator) {
  const std::optional<uint32_t> size = MemorySizeFromWord(sizeWord);
  if (!size)
    return Format(
        "%s answers, but its memory is not an N64 game's: the word at 0x318 holds 0x%08X, not the memory "
        "size. Is an N64 game running in %s?",
        Describe().c_str(), sizeWord, emulator.c_str());
  // Set before nameGame reads, since Read clips everything at size_.
  size_ = *size;
  ReadCache cache(*this, cacheBlock);
  std::optional<std::string> name = nameGame ? nameGame(cache) : std::nullopt;
  if (!name) {
    if (!lastFailure_.empty()) return lastFailure_;
    return Describe() + " runs an N64 game, but not one this program knows: load one of the two games in " + emulator +
           ".";
  }
  gameName_ = *name;
  // Clears any failure left by recognition's reads, so the first real job starts fresh.
  LiveSource::BeginJob();
  return std::nullopt;
}

}  // namespace visograft
