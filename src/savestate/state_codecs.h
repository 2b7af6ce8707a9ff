// The registry of save-state kinds: every codec, in the order their sniffing is tried.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "savestate/state_codec.h"

namespace visograft {

// Every codec; the first whose Sniff accepts a file unpacks it.
std::span<const StateCodec* const> StateCodecs();
// The codec of that name; nullptr for another word.
const StateCodec* StateCodecNamed(const std::string& name);
// The codec of a file's content; nullptr when none knows it.
const StateCodec* SniffStateCodec(std::span<const uint8_t> head, uint64_t fileSize);
// "pj|pj4|pj.zip|..." for usage texts.
std::string StateCodecNames(const char* separator);

// Tells the kind from the bytes and unpacks them; a file no codec knows is refused, with a
// sentence, as is anything damaged, truncated, lying about its sizes or inflating too far.
Result<UnpackedState> UnpackSaveState(std::span<const uint8_t> file, const HoldsGame& holdsGame = {});
// The file bytes of the loaded kind holding newState: loaded.state with changes inside the memory
// image only.
Result<std::vector<uint8_t>> PackSaveState(const UnpackedState& loaded, std::span<const uint8_t> newState);

}  // namespace visograft
