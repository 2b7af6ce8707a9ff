// How a command ended, for callers that must tell success from refusal (the command-line
// tool's exit status). The window ignores it: the user has seen the messages already.
#pragma once

namespace visograft {

enum class CommandOutcome {
  Done,       // ran to its end
  Cancelled,  // the user cancelled a dialog, or there was nothing to act on
  Refused,    // stopped with a message to the user
};

}  // namespace visograft
