// The registry of save-state kinds: every codec, in the order their sniffing is tried.
#pragma once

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

}  // namespace visograft
