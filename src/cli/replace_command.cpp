#include "cli/commands.h"

namespace visograft {

int RunReplace(const CliOptions&) { return UsageError("replace is not available yet."); }

}  // namespace visograft
