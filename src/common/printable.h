// Names that come from inside a file or a folder listing, made safe to show on a terminal: a
// control character in them could move the cursor, clear the screen or forge a line of output.
#pragma once

#include <string>
#include <string_view>

namespace visograft {

// The text with every control character (C0, DEL and C1), every byte that is not part of valid
// UTF-8, and the backslash itself written as an escape: "\n", "\r", "\t", "\\", else "\xNN" for
// each byte. Printable text, in any script, stays as it is.
std::string PrintableName(std::string_view name);

}  // namespace visograft
