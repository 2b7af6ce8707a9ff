#include "live/live_source.h"

namespace visograft {

NameGame NameGameFrom(HoldsGame holdsGame) {
  return [holdsGame = std::move(holdsGame)](MemorySource& image) -> std::optional<std::string> {
    if (holdsGame && holdsGame(image)) return std::string("a recognised game");
    return std::nullopt;
  };
}

void LiveSource::BeginJob() {
  toldThisJob_ = false;
  gaveUp_ = false;
}

void LiveSource::Failed(const std::string& sentence, bool lasting) {
  lastFailure_ = sentence;
  gaveUp_ = gaveUp_ || lasting;
  if (toldThisJob_) return;
  toldThisJob_ = true;
  if (reporter_) reporter_(sentence);
}

}  // namespace visograft
