/*
 * This build has no console link: OpenConsole always fails with a message, whatever the options.
 */
#include "gamemem/console_factory.h"

namespace visograft {

Result<std::unique_ptr<ConsoleAccess>> OpenConsole(const ConsoleLinkOptions&, FrontEnd&) {
  return Result<std::unique_ptr<ConsoleAccess>>::Fail("The console link is not available in this build.");
}

}  // namespace visograft
