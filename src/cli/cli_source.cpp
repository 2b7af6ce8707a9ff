#include "cli/cli_source.h"

#include <iostream>

#include "app/session.h"
#include "cli/commands.h"
#include "textures/load_textures.h"

namespace visograft {

CliSourceContext::CliSourceContext(const CliOptions& options)
    : options_(options), session_(std::make_unique<Session>()), frontEnd_(std::cerr) {
  // A terminal shows no thumbnails: the tool keeps no cache bitmaps.
  frontEnd_.SetItemCountSource(&session_->TextureCount);
}

CliSourceContext::~CliSourceContext() = default;

std::optional<int> CliSourceContext::Load(const std::string& source) {
  if (!options_.link.empty() || !options_.wireLog.empty() || !options_.simOut.empty())
    return UsageError("--link, --wire-log and --sim-out are not available yet.");
  if (source == "console") return UsageError("the console source is not available yet.");
  frontEnd_.SetSourceMode(SourceMode::Emulator);
  frontEnd_.QueueFileAnswer(source);
  CommandOutcome outcome = LoadGameTextures(*session_, frontEnd_);
  if (outcome != CommandOutcome::Done) return kExitRefused;
  return std::nullopt;
}

}  // namespace visograft
