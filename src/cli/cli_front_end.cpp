#include "cli/cli_front_end.h"

#include <algorithm>

namespace visograft {

void CliFrontEnd::ShowProgress(const std::string& text) {
  const auto now = std::chrono::steady_clock::now();
  if (now - started_ < kProgressAfter) return;
  latestProgress_ = text;
  if (progressWidth_ != 0 && now - progressShownAt_ < std::chrono::milliseconds(100)) return;
  progressShownAt_ = now;
  WriteProgress(text);
}

void CliFrontEnd::WriteProgress(const std::string& text) {
  // Blanks cover what is left of a longer line before.
  errors_ << '\r' << text << std::string(progressWidth_ > text.size() ? progressWidth_ - text.size() : 0, ' ');
  errors_.flush();
  progressWidth_ = std::max<size_t>(text.size(), 1);
  shownProgress_ = text;
}

void CliFrontEnd::EndProgress() {
  if (progressWidth_ == 0) return;
  // The line ends with where the command got, also when that came too soon after the last one.
  if (latestProgress_ != shownProgress_) WriteProgress(latestProgress_);
  errors_ << '\n';
  errors_.flush();
  progressWidth_ = 0;
}

void CliFrontEnd::ShowMessage(const Message& message) {
  EndProgress();
  // A terminal ends lines with "\n" alone.
  std::string text;
  text.reserve(message.text.size());
  for (size_t i = 0; i < message.text.size(); ++i)
    if (!(message.text[i] == '\r' && i + 1 < message.text.size() && message.text[i + 1] == '\n')) text += message.text[i];
  errors_ << message.caption.value_or(kApplicationName) << ": " << text << '\n';
  errors_.flush();
  shownMessage_ = true;
}

void CliFrontEnd::ShowFaces() { shownFaceCount_ = textureCount_ ? *textureCount_ : 0; }

}  // namespace visograft
