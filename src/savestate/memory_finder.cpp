#include "savestate/memory_finder.h"

#include <algorithm>
#include <cstring>

namespace visograft {

namespace {

constexpr uint32_t kImageSizes[] = {0x400000, 0x800000};

// Stretches carrying the size word are rare in real states; a file full of them is refused
// before the recognition of the game, which reads megabytes, runs for each.
constexpr size_t kMaxStretchesJudged = 64;

// The stretches whose memory-size word lies in the bytes, in the order found.
class StretchFinder {
 public:
  StretchFinder(std::span<const uint8_t> bytes, const MemorySearch& search, const HoldsGame& holdsGame)
      : bytes_(bytes), search_(search), holdsGame_(holdsGame) {}

  // False when too many stretches had to be judged.
  bool Find(uint32_t size, WordOrder order) {
    if (bytes_.size() < size) return true;
    const auto mark = MemorySizeMark(size, order);
    // The word is zeros but for one byte, which memchr finds fast among the zeros that fill most
    // of a state; the rest of the word is then compared.
    const size_t key = size_t(std::find_if(mark.begin(), mark.end(), [](uint8_t b) { return b != 0; }) - mark.begin());
    // The word of a stretch at offset o lies at o + 0x318: search only where a whole stretch fits.
    const uint8_t* const base = bytes_.data();
    const uint8_t* const end = base + (bytes_.size() - size) + kMemorySizeAddress + mark.size();
    for (const uint8_t* from = base + kMemorySizeAddress + key; from < end;) {
      const void* hit = memchr(from, mark[key], size_t(end - from));
      if (!hit) break;
      from = static_cast<const uint8_t*>(hit) + 1;
      const uint8_t* at = static_cast<const uint8_t*>(hit) - key;
      if (size_t(end - at) < mark.size() || !std::equal(mark.begin(), mark.end(), at)) continue;
      const size_t offset = size_t(at - base) - kMemorySizeAddress;
      if (search_.alignment > 1 && offset % search_.alignment != 0) continue;
      if (search_.framed && !search_.framed(offset, size)) continue;
      if (++judged_ > kMaxStretchesJudged) return false;
      ImageView view(bytes_.subspan(offset, size), order);
      if (!holdsGame_ || holdsGame_(view)) found_.push_back({offset, size, order});
    }
    return true;
  }

  size_t judged() const { return judged_; }
  const std::vector<FoundImage>& found() const { return found_; }

 private:
  std::span<const uint8_t> bytes_;
  const MemorySearch& search_;
  const HoldsGame& holdsGame_;
  size_t judged_ = 0;
  std::vector<FoundImage> found_;
};

std::string Offsets(const std::vector<FoundImage>& found) {
  std::string text;
  const size_t shown = std::min<size_t>(found.size(), 4);
  for (size_t i = 0; i < shown; ++i)
    text += (i == 0 ? "" : i + 1 == shown && shown == found.size() ? " and " : ", ") + std::to_string(found[i].offset);
  if (shown < found.size()) text += ", ...";
  return text;
}

}  // namespace

std::array<uint8_t, 4> MemorySizeMark(uint32_t size, WordOrder order) {
  const std::array<uint8_t, 4> big = {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
  if (order == WordOrder::BigEndian) return big;
  return {big[3], big[2], big[1], big[0]};
}

std::optional<WordOrder> MemorySizeWordOrder(std::span<const uint8_t> image, uint32_t size) {
  if (image.size() < kMemorySizeAddress + 4) return std::nullopt;
  for (WordOrder order : {WordOrder::BigEndian, WordOrder::LittleEndianWords}) {
    const auto mark = MemorySizeMark(size, order);
    if (std::equal(mark.begin(), mark.end(), image.begin() + kMemorySizeAddress)) return order;
  }
  return std::nullopt;
}

Result<FoundImage> FindMemoryImage(std::span<const uint8_t> bytes, const MemorySearch& search,
                                   const HoldsGame& holdsGame) {
  using R = Result<FoundImage>;
  StretchFinder finder(bytes, search, holdsGame);
  for (uint32_t size : kImageSizes) {
    for (WordOrder order : search.orders) {
      if (!finder.Find(size, order))
        return R::Fail(search.what + " has more than " + std::to_string(kMaxStretchesJudged) +
                       " places that could start the game's memory; it is not a save state this program can read.");
    }
  }
  const auto& found = finder.found();
  if (found.size() == 1) return found.front();
  if (found.size() > 1)
    return R::Fail(search.what + " holds " + std::to_string(found.size()) +
                   " stretches that could each be the game's memory (at bytes " + Offsets(found) +
                   "); it is not clear which one to open.");
  if (finder.judged() == 0)
    return R::Fail(search.what +
                   " holds no memory image this program can find: no stretch of 4 MiB or 8 MiB in it "
                   "has the memory size at game address 0x318, where every game keeps it.");
  return R::Fail(search.what + " holds no memory image of a game this program knows: " +
                 std::to_string(finder.judged()) + (finder.judged() == 1 ? " stretch has" : " stretches have") +
                 " the memory size at game address 0x318, but no face of either game was found there.");
}

}  // namespace visograft
