// A message for the user, as a command or a check composes it and a front end shows it.
#pragma once

#include <optional>
#include <string>

namespace visograft {

struct Message {
  std::string text;                    // may hold "\r\n" line breaks
  std::optional<std::string> caption;  // none: the application's name stands as caption
  bool ownedByWindow = true;           // false: a box of its own, not tied to the main window
};

}  // namespace visograft
