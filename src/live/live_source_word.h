// The words that name a running emulator as a source, beside a file and `console`:
//   pid:<PID>                 the game memory in that process
//   retroarch[:<HOST>:<PORT>] RetroArch's network commands, 127.0.0.1:55355 unless named
//   gdb[:<HOST>:<PORT>]       ares's GDB server, [::1]:9123 then 127.0.0.1:9123 unless named
//   running                   the one emulator of the known ones, run by the user, holding a game
// Nothing reaches beyond this machine unless the user names a host.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "live/live_source.h"
#include "live/net_endpoint.h"

namespace visograft {

struct LiveSourceWord {
  enum class Kind { Pid, RetroArch, Gdb, Running };
  Kind kind = Kind::Running;
  pid_t pid = 0;                    // for Pid
  std::vector<Endpoint> endpoints;  // for RetroArch (one) and Gdb, in the order tried
};

// Whether text is meant as one of the words (it is one, or starts as one does), so that a caller
// can tell it from a file's name before parsing it.
bool LooksLikeLiveSourceWord(std::string_view text);
// The word taken apart; a sentence with the forms when it is not one of them.
Result<LiveSourceWord> ParseLiveSourceWord(std::string_view text);

// Opens the source the word names, with nameGame to tell the game its memory holds.
Result<std::unique_ptr<LiveSource>> OpenLiveSource(std::string_view text, const NameGame& nameGame);
Result<std::unique_ptr<LiveSource>> OpenLiveSource(std::string_view text, const HoldsGame& holdsGame);

}  // namespace visograft
