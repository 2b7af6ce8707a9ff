/*
 * Turns the user's link text into a LinkTarget. Empty text stays Default, "ioport" and
 * "ppdev:PATH" pick hardware, and "sim" picks the simulated console. "sim" may carry
 * comma-separated options before the colon, and each option sets one field of
 * SimulatedConsoleOptions. ResolveLinkTarget supplies the text, falling back to the environment
 * variable when none is given.
 */
#include "simulator/link_target.h"

#include <charconv>
#include <cstdlib>

namespace visograft {

namespace {

template <typename Number>
bool ParseCount(const std::string& text, Number& value) {
  const char* end = text.data() + text.size();
  // The whole text must be a number: "12x" and empty text are refused, and so is a leading '+'.
  auto [stop, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc() && stop == end;
}

Status ParseSimulatorOption(const std::string& option, SimulatedConsoleOptions& sim) {
  // The name and value split at the first '='. A flag option must have no '=', so "no-t=" is
  // refused. The numeric options also check a range: probe-at from 1, stop-after from 0.
  const size_t equals = option.find('=');
  const std::string name = option.substr(0, equals);
  const std::string value = equals == std::string::npos ? "" : option.substr(equals + 1);
  const bool hasValue = equals != std::string::npos;
  if (name == "never-answer" && !hasValue) sim.neverAnswer = true;
  else if (name == "byte-probe-only" && !hasValue) sim.probeOnByteInterfaceOnly = true;
  else if (name == "no-t" && !hasValue) sim.neverAnswerT = true;
  else if (name == "probe-at" && ParseCount(value, sim.answerProbeAtAttempt) && sim.answerProbeAtAttempt >= 1) {}
  else if (name == "stop-after" && ParseCount(value, sim.stopAfterNibbles) && sim.stopAfterNibbles >= 0) {}
  else if (name == "ack-delay" && ParseCount(value, sim.acknowledgeDelayReads)) {}
  else
    return Status::Fail("Unknown simulated-console option \"" + option +
                        "\": use never-answer, byte-probe-only, no-t, probe-at=N, stop-after=N or ack-delay=N.");
  return {};
}

}  // namespace

std::string ResolveLinkTarget(const std::string& given) {
  if (!given.empty()) return given;
  const char* fromEnvironment = std::getenv(kLinkEnvironmentVariable);
  // An unset variable gives the empty string, which parses as Default.
  return fromEnvironment ? fromEnvironment : "";
}

Result<LinkTarget> ParseLinkTarget(const std::string& text) {
  LinkTarget target;
  if (text.empty()) return target;
  if (text == "ioport") {
    target.kind = LinkTarget::Kind::IoPort;
    return target;
  }
  // The split is at the first colon, so a path may hold colons: "sim:a:b" has the path "a:b". An
  // empty path, as in "ppdev:", is refused as unknown.
  const size_t colon = text.find(':');
  const std::string head = text.substr(0, colon);
  const std::string path = colon == std::string::npos ? "" : text.substr(colon + 1);
  if (head == "ppdev" && !path.empty()) {
    target.kind = LinkTarget::Kind::Ppdev;
    target.path = path;
    return target;
  }
  if ((head == "sim" || head.rfind("sim,", 0) == 0) && !path.empty()) {
    target.kind = LinkTarget::Kind::Simulator;
    target.path = path;
    // Options start after "sim,", which is four characters, and plain "sim" runs no pass. For
    // "sim,no-t,probe-at=3:s.pj" the passes parse "no-t" and then "probe-at=3", and the loop stops
    // once start passes the end. A trailing comma yields an empty option, which is refused.
    for (size_t start = 4; start <= head.size() && head.size() > 3;) {
      size_t comma = head.find(',', start);
      if (comma == std::string::npos) comma = head.size();
      Status parsed = ParseSimulatorOption(head.substr(start, comma - start), target.simulator);
      if (!parsed) return Result<LinkTarget>::Fail(parsed.message());
      start = comma + 1;
    }
    return target;
  }
  return Result<LinkTarget>::Fail("Unknown console link \"" + text +
                                "\": name ioport, ppdev:/dev/parportN or sim:STATE.pj.");
}

}  // namespace visograft
