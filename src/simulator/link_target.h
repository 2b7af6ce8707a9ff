// How the user names the console link: "ioport", "ppdev:/dev/parportN", or "sim:STATE.pj" for
// the simulated console, which takes misbehaviours for trying things out:
// "sim,never-answer,probe-at=N,byte-probe-only,no-t,stop-after=N,ack-delay=N:STATE.pj".
#pragma once

#include <string>

#include "common/result.h"
#include "simulator/simulated_console.h"

namespace visograft {

inline constexpr const char* kLinkEnvironmentVariable = "VISOGRAFT_LINK";
inline constexpr const char* kDefaultPpdevDevice = "/dev/parport0";

struct LinkTarget {
  enum class Kind { Default, IoPort, Ppdev, Simulator };
  Kind kind = Kind::Default;  // Default: ioport, then ppdev:/dev/parport0
  std::string path;           // the ppdev device, or the simulator's save state
  SimulatedConsoleOptions simulator;
};

// The --link value given, or else VISOGRAFT_LINK, or else "" (the default).
std::string ResolveLinkTarget(const std::string& given);

Result<LinkTarget> ParseLinkTarget(const std::string& text);

}  // namespace visograft
