#include "cli/cli_front_end.h"

namespace visograft {

std::optional<std::string> CliFrontEnd::ChooseFile(const FileDialogOptions&) {
  if (fileAnswers_.empty()) return std::nullopt;
  std::string path = std::move(fileAnswers_.front());
  fileAnswers_.pop_front();
  return path;
}

void CliFrontEnd::ShowMessage(const Message& message) {
  std::string text = message.text;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 1)) text.replace(at, 2, "\n");
  errors_ << message.caption.value_or(kApplicationName) << ": " << text << '\n';
  errors_.flush();
  shownMessage_ = true;
}

void CliFrontEnd::RebuildTextureList() { itemCount_ = textureCount_ ? *textureCount_ : 0; }

}  // namespace visograft
