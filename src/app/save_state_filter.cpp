/*
 * Builds one file-dialog filter from every codec's slot patterns, in first-seen order with
 * duplicates dropped, space-separated in the label and semicolon-separated as the match: "Save
 * states (*.a *.b)|*.a;*.b|".
 */
#include <algorithm>

#include "app/front_end.h"
#include "savestate/state_codecs.h"

namespace visograft {

std::string EverySaveStateFilter() {
  std::vector<std::string> patterns;
  for (const StateCodec* codec : StateCodecs())
    for (const std::string& pattern : codec->SlotPatterns())
      if (std::find(patterns.begin(), patterns.end(), pattern) == patterns.end()) patterns.push_back(pattern);
  std::string shown, matched;
  for (const std::string& pattern : patterns) {
    shown += (shown.empty() ? "" : " ") + pattern;
    matched += (matched.empty() ? "" : ";") + pattern;
  }
  return "Save states (" + shown + ")|" + matched + "|";
}

}  // namespace visograft
