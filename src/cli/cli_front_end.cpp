#include "cli/cli_front_end.h"

namespace visograft {

void CliFrontEnd::ShowMessage(const Message& message) {
  // A terminal ends lines with "\n" alone.
  std::string text;
  text.reserve(message.text.size());
  for (size_t i = 0; i < message.text.size(); ++i)
    if (!(message.text[i] == '\r' && i + 1 < message.text.size() && message.text[i + 1] == '\n')) text += message.text[i];
  errors_ << message.caption.value_or(kApplicationName) << ": " << text << '\n';
  errors_.flush();
  shownMessage_ = true;
}

void CliFrontEnd::RebuildTextureList() { itemCount_ = textureCount_ ? *textureCount_ : 0; }

}  // namespace visograft
