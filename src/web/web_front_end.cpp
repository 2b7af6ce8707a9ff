/*
 * Holds the answers the page sets before a command and hands them to the core's dialogs, while
 * keeping what the core shows for the page to read afterwards.
 */
#include "web/web_front_end.h"

namespace visograft {

std::vector<Message> WebFrontEnd::TakeMessages() {
  std::vector<Message> taken;
  taken.swap(messages_);
  return taken;
}

void WebFrontEnd::AnswerDialogs(int mark, std::optional<std::string> file, std::optional<size_t> game) {
  mark_ = mark;
  file_ = std::move(file);
  gameAnswer_ = game;
  gameQuestion_.clear();
}

void WebFrontEnd::ShowFaces() {
  // With no texture count source set, no faces are shown.
  itemCount_ = textureCount_ ? *textureCount_ : 0;
  ++rebuilds_;
}

std::optional<size_t> WebFrontEnd::ChooseGame(const std::vector<std::string>& candidates) {
  gameQuestion_ = candidates;
  // An index outside the candidates answers as cancelled, but the question is still kept for the
  // page.
  if (gameAnswer_ && *gameAnswer_ < candidates.size()) return gameAnswer_;
  return std::nullopt;
}

}  // namespace visograft
