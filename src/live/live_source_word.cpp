/*
 * Turns the text of a source word into a LiveSourceWord, and then into an open LiveSource.
 * ParseLiveSourceWord matches the exact words and the pid:, retroarch: and gdb: prefixes, and
 * fills in either a pid or the endpoints to try. OpenLiveSource hands that result to the matching
 * source's Open, or, for running, to the search over emulators found on this machine. Both
 * OpenLiveSource forms end in the one taking a NameGame, and every refusal ends with the list of
 * accepted forms.
 */
#include "live/live_source_word.h"

#include "live/gdb_source.h"
#include "live/process_memory.h"
#include "live/retroarch_source.h"
#include "live/running_emulators.h"

namespace visograft {

namespace {

constexpr std::string_view kForms =
    "a running emulator is named pid:<PID>, retroarch, retroarch:<HOST>:<PORT>, gdb, gdb:<HOST>:<PORT>, or running";
// Linux gives no process a number above 2^22.
constexpr long kLargestPid = 4194304;

// Text shorter than the prefix comes back whole from substr and simply compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Puts the reason between the quoted text and the forms, so "pid:x" gives "\"pid:x\" names no
// source: a pid is a number; a running emulator is named ...".
Result<LiveSourceWord> Refuse(std::string_view text, const std::string& why) {
  return Result<LiveSourceWord>::Fail("\"" + std::string(text) + "\" names no source: " + why + "; " +
                                      std::string(kForms) + ".");
}

}  // namespace

// Only prefixes are checked, so "gdb:nonsense" still counts as a word. The caller then gets
// ParseLiveSourceWord's specific refusal for it.
bool LooksLikeLiveSourceWord(std::string_view text) {
  return text == "running" || text == "retroarch" || text == "gdb" || StartsWith(text, "pid:") ||
         StartsWith(text, "retroarch:") || StartsWith(text, "gdb:");
}

Result<LiveSourceWord> ParseLiveSourceWord(std::string_view text) {
  // A default word is Kind::Running, so "running" is returned untouched.
  LiveSourceWord word;
  if (text == "running") return word;
  if (StartsWith(text, "pid:")) {
    const std::string_view digits = text.substr(4);
    long pid = 0;
    // The bound is checked after each digit, so the value never passes kLargestPid times ten plus
    // nine and cannot overflow a long. "pid:4194305" is refused at its last digit.
    for (char c : digits) {
      if (c < '0' || c > '9') return Refuse(text, "a pid is a number");
      pid = pid * 10 + (c - '0');
      if (pid > kLargestPid) return Refuse(text, "no process has so high a number");
    }
    // Both "pid:" and "pid:0" end here. Leading zeros pass, so "pid:007" gives 7.
    if (digits.empty() || pid == 0) return Refuse(text, "a pid is a number from 1 up");
    word.kind = LiveSourceWord::Kind::Pid;
    word.pid = pid_t(pid);
    return word;
  }
  // "retroarch" is tried before "gdb". A name followed by something other than ':' or the end,
  // such as "gdbx", breaks straight out to the final refusal instead of trying the next name.
  for (auto [name, kind] :
       {std::pair<std::string_view, LiveSourceWord::Kind>{"retroarch", LiveSourceWord::Kind::RetroArch},
        {"gdb", LiveSourceWord::Kind::Gdb}}) {
    if (!StartsWith(text, name)) continue;
    const std::string_view rest = text.substr(name.size());
    if (!rest.empty() && rest.front() != ':') break;
    word.kind = kind;
    if (rest.empty()) {
      // A bare name takes default endpoints: one loopback address at RetroArch's default port, or
      // the list GdbSource gives.
      word.endpoints = kind == LiveSourceWord::Kind::Gdb
                           ? GdbSource::DefaultEndpoints()
                           : std::vector<Endpoint>{{"127.0.0.1", RetroArchSource::kDefaultPort}};
      return word;
    }
    // The colon is dropped, so "gdb:[::1]:9123" parses "[::1]:9123". ParseEndpoint's message
    // already quotes the text, and the forms are appended to it.
    auto endpoint = ParseEndpoint(rest.substr(1));
    if (!endpoint)
      return Result<LiveSourceWord>::Fail(endpoint.message() + " As a source, " + std::string(kForms) + ".");
    word.endpoints = {endpoint.value()};
    return word;
  }
  return Refuse(text, "it is none of the words");
}

Result<std::unique_ptr<LiveSource>> OpenLiveSource(std::string_view text, const HoldsGame& holdsGame) {
  return OpenLiveSource(text, NameGameFrom(holdsGame));
}

Result<std::unique_ptr<LiveSource>> OpenLiveSource(std::string_view text, const NameGame& nameGame) {
  using Opened = Result<std::unique_ptr<LiveSource>>;
  auto word = ParseLiveSourceWord(text);
  if (!word) return Opened::Fail(word.message());
  // Converts any source's Result into one owning the base type, passing a failure message through
  // unchanged.
  auto opened = [](auto result) -> Opened {
    if (!result) return Opened::Fail(result.message());
    return Opened(std::unique_ptr<LiveSource>(std::move(result.value())));
  };
  switch (word->kind) {
    case LiveSourceWord::Kind::Pid:
      return opened(ProcessMemorySource::Open(word->pid, nameGame));
    case LiveSourceWord::Kind::RetroArch:
      return opened(RetroArchSource::Open(word->endpoints.front(), nameGame));
    case LiveSourceWord::Kind::Gdb:
      return opened(GdbSource::Open(word->endpoints, nameGame));
    case LiveSourceWord::Kind::Running:
      break;
  }
  // Reached only for Running, since the switch returns for every other kind.
  return opened(ChooseRunningEmulator(FindRunningEmulators(nameGame)));
}

}  // namespace visograft
