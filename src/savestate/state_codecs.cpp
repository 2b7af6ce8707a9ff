/*
 * Holds one static instance of every codec and the fixed order in which they are tried. Every
 * question about kinds is answered by walking that order: lookup by name, sniffing, listing names
 * and unpacking. Unpacking returns the first successful Unpack among the codecs whose Sniff
 * accepts the file. Packing first checks that only the memory image changed, then hands off to the
 * codec recorded in the unpacked state.
 */
#include "savestate/state_codecs.h"

#include <algorithm>
#include <array>

#include "savestate/ares_codec.h"
#include "savestate/gopher64_codec.h"
#include "savestate/mupen64plus_codec.h"
#include "savestate/pj_codec.h"
#include "savestate/pj_zip_codec.h"
#include "savestate/rdram_codec.h"
#include "savestate/retroarch_codec.h"
#include "savestate/rmg_codec.h"

namespace visograft {

namespace {

const PjCodec kPj(false);
const PjCodec kPj4(true);
const Mupen64PlusCodec kMupen64Plus;
const RetroArchCodec kRetroArch;
const RmgCodec kRmg;
const Gopher64Codec kGopher64;
const AresCodec kAres;
const RdramCodec kRdram;

// The zip codecs name each other: either unpacks both layouts.
struct ZipSiblings {
  PjZipCodec narrow;
  PjZipCodec wide;
  // Both codecs are members of this one static object, so the addresses each is given of the other
  // stay valid for as long as kZips lives.
  ZipSiblings() : narrow(false, &narrow, &wide), wide(true, &narrow, &wide) {}
};
const ZipSiblings kZips;

// Sniffing is tried in this order, and the first that unpacks a file wins: gopher64's zips sniff
// as zips of their own, and a gzip that mupen64plus refuses for its layout version is tried as
// Rosalie's Mupen GUI's.
const std::array<const StateCodec*, 10> kCodecs = {&kPj,         &kPj4, &kGopher64,  &kZips.narrow, &kZips.wide,
                                                   &kMupen64Plus, &kRmg, &kRetroArch, &kAres,        &kRdram};

}  // namespace

std::span<const StateCodec* const> StateCodecs() { return kCodecs; }

const StateCodec* StateCodecNamed(const std::string& name) {
  for (const StateCodec* codec : kCodecs)
    if (codec->Name() == name) return codec;
  return nullptr;
}

const StateCodec* SniffStateCodec(std::span<const uint8_t> head, uint64_t fileSize) {
  for (const StateCodec* codec : kCodecs)
    if (codec->Sniff(head, fileSize)) return codec;
  return nullptr;
}

std::string StateCodecNames(const char* separator) {
  std::string names;
  for (const StateCodec* codec : kCodecs) names += (names.empty() ? "" : separator) + codec->Name();
  return names;
}

Result<UnpackedState> UnpackSaveState(std::span<const uint8_t> file, const HoldsGame& holdsGame) {
  std::optional<Status> firstFailure;
  for (const StateCodec* codec : kCodecs) {
    // Sniff sees at most the first kInPlaceHeadBytes, as when sniffing a file's head from disk; a
    // 100-byte file passes all 100 bytes.
    if (!codec->Sniff(file.first(std::min(file.size(), kInPlaceHeadBytes)), file.size())) continue;
    auto unpacked = codec->Unpack(file, holdsGame);
    if (unpacked) return unpacked;
    // Only the first failure is kept, so the sentence shown comes from the earliest codec in
    // kCodecs that accepted the file but could not unpack it.
    if (!firstFailure) firstFailure = Status::Fail(unpacked.message());
  }
  // A codec that recognised the file explains more than the generic refusal below, which is used
  // only when no Sniff accepted it.
  if (firstFailure) return *firstFailure;
  return Result<UnpackedState>::Fail(
      "The file is not a save state this program knows: it is none of " + StateCodecNames(", ") + ".");
}

Result<std::vector<uint8_t>> PackSaveState(const UnpackedState& loaded, std::span<const uint8_t> newState) {
  using R = Result<std::vector<uint8_t>>;
  const std::span<const uint8_t> old(loaded.state);
  if (newState.size() != old.size())
    return R::Fail("The new save state would have " + std::to_string(newState.size()) + " bytes where the loaded one had " +
                   std::to_string(old.size()) + "; the emulator would refuse it.");
  const size_t imageEnd = loaded.memoryOffset + loaded.memorySize;
  // Sizes are equal here, so positions in old and newState match. For memoryOffset 0x10 and
  // memorySize 0x400000, bytes 0 to 0x0F and everything from 0x400010 on must be identical.
  if (!std::equal(old.begin(), old.begin() + std::ptrdiff_t(loaded.memoryOffset), newState.begin()) ||
      !std::equal(old.begin() + std::ptrdiff_t(imageEnd), old.end(), newState.begin() + std::ptrdiff_t(imageEnd)))
    return R::Fail("The new save state differs from the loaded one outside the memory image; nothing is written.");
  if (loaded.codec == nullptr) return R::Fail("The save state's kind is unknown.");
  return loaded.codec->Pack(loaded, newState);
}

}  // namespace visograft
