/*
 * Opens the SOURCE of one command into the session and closes the command's console link
 * afterward. Load sends the word "console" to LoadConsole, a running-emulator word to LoadLive,
 * and anything else to the save-state load. Each path first has FileRoles refuse clashing files,
 * before anything is opened or written. Finish runs once, either from the command or from the
 * destructor, and acts only when a console was opened. It closes the wire log and writes the
 * --sim-out state, and a failure of either turns a success into a refusal.
 */
#include "cli/cli_source.h"

#include <iostream>

#include "app/console_opening.h"
#include "app/load_textures.h"
#include "app/session.h"
#include "app/settings_file.h"
#include "cli/commands.h"
#include "common/job_control.h"
#include "common/text_format.h"
#include "simulator/link_target.h"
#include "console/console_source.h"
#include "live/live_source_word.h"
#include "textures/state_game.h"
#include "simulator/simulated_console.h"

namespace visograft {

namespace {

// The SOURCE word that picks the console on the link instead of a file.
constexpr const char* kConsoleSource = "console";

}  // namespace

CliSourceContext::CliSourceContext(const CliOptions& options)
    : options_(options), session_(std::make_unique<Session>()), frontEnd_(std::cerr) {
  // A terminal shows no thumbnails: the tool keeps no cache bitmaps.
  frontEnd_.SetFaceCountSource(&session_->TextureCount);
  // A console load reads its pause from the settings file beside the executable.
  session_->ExeFolder = ExecutableFolder();
  // The --game and --build choice reaches the load through the session.
  session_->gameChoice = options.gameChoice;
}

// Finish is guarded by finished_, so this does nothing for a command that already called it.
CliSourceContext::~CliSourceContext() { Finish(kExitDone); }

std::optional<int> CliSourceContext::Load(const std::string& source) {
  if (source == kConsoleSource) return LoadConsole();
  // These two options only mean something for the console source, so with a file or an emulator
  // they are a usage error instead of being ignored.
  if (!options_.wireLog.empty() || !options_.simOut.empty())
    return UsageError("--wire-log and --sim-out go with the console source.");
  if (LooksLikeLiveSourceWord(source)) return LoadLive(source);
  // Save states and emulators bring no link files, so this clash check covers only the files the
  // command added to roles().
  if (auto refused = RefuseClashingFiles()) return refused;
  CommandOutcome outcome = LoadFromSaveState(*session_, frontEnd_, source);
  if (outcome != CommandOutcome::Done) return kExitRefused;
  return std::nullopt;
}

std::optional<int> CliSourceContext::LoadLive(const std::string& word) {
  auto opened = OpenLiveSource(word, NameGameFrom(HoldsKnownGame));
  if (!opened) {
    frontEnd_.ShowMessage({opened.message(), std::nullopt, true});
    return kExitRefused;
  }
  JobControl job;
  // A total of 0 is shown as 100%; otherwise done 3 of total 4 gives 75%. The texture count is
  // read from the session as the load adds to it.
  job.progress = [this](uint64_t done, uint64_t total) {
    frontEnd_.ShowProgress(Format("Reading the emulator: %llu%% of the range, %d textures found",
                                  (unsigned long long)(total == 0 ? 100 : done * 100 / total), session_->TextureCount));
  };
  const CommandOutcome outcome = LoadFromSource(*session_, frontEnd_, std::move(opened.value()), "", &job);
  // The progress line is closed before either exit, so a later message or report starts on a line
  // of its own.
  frontEnd_.EndProgress();
  if (outcome != CommandOutcome::Done) return kExitRefused;
  return std::nullopt;
}

std::optional<int> CliSourceContext::LoadConsole() {
  // The resolved link text is both parsed here and handed on unchanged to OpenConsole.
  const std::string linkText = ResolveLinkTarget(options_.link);
  auto parsed = ParseLinkTarget(linkText);
  if (!parsed) return UsageError(parsed.message());
  if (!options_.simOut.empty() && parsed->kind != LinkTarget::Kind::Simulator)
    return UsageError("--sim-out needs a simulated console: --link sim:STATE.pj.");
  // The wire log is created as the link opens: every check comes before.
  if (parsed->kind == LinkTarget::Kind::Simulator) roles_.AddInput("the simulated console's save state", parsed->path);
  if (!options_.wireLog.empty()) roles_.AddOutput("--wire-log", options_.wireLog);
  if (!options_.simOut.empty()) roles_.AddOutput("--sim-out", options_.simOut);
  if (auto refused = RefuseClashingFiles()) return refused;

  // The wire-log path travels with the link options, which is why every clash check comes before
  // this call.
  auto opened = OpenConsole(ConsoleLinkOptions{linkText, options_.wireLog}, frontEnd_, options_.gameChoice);
  if (!opened) {
    frontEnd_.ShowMessage({opened.message(), std::nullopt, true});
    return kExitRefused;
  }
  // A raw pointer is kept before the LinkedConsole is moved into the ConsoleSource. From here the
  // session owns it, and Finish uses the pointer to close the log and reach the simulator.
  console_ = opened.value().get();
  session_->source = std::make_unique<ConsoleSource>(std::move(opened.value()));

  JobControl job;
  job.progress = [this](uint64_t done, uint64_t total) {
    frontEnd_.ShowProgress(Format("Reading the console: %llu%% of the range, %d textures found",
                                  (unsigned long long)(total == 0 ? 100 : done * 100 / total), session_->TextureCount));
  };
  CommandOutcome outcome = LoadFromConsole(*session_, frontEnd_, &job);
  frontEnd_.EndProgress();
  if (outcome == CommandOutcome::Done) return std::nullopt;
  // The one refusal without a message box: a cartridge of another game, shown only in the
  // window's status line.
  if (!frontEnd_.shownMessage())
    std::cerr << "visograft-cli: the cartridge in the console is not Brasswing (status line: " << frontEnd_.status()
              << ").\n";
  // Any outcome other than Done ends as a refusal, whether or not a message box explained it.
  return kExitRefused;
}

std::optional<int> CliSourceContext::RefuseClashingFiles() {
  std::optional<std::string> clash = roles_.FindClash();
  if (!clash) return std::nullopt;
  frontEnd_.ShowMessage({*clash, std::nullopt, true});
  return kExitRefused;
}

int CliSourceContext::Finish(int exitStatus) {
  // A second call returns the status it is given untouched, so the log is closed and the simulator
  // state written at most once.
  if (finished_) return exitStatus;
  finished_ = true;
  // With no console there is neither a log nor a simulator, so file and emulator sources end with
  // the status as given.
  if (console_ == nullptr) return exitStatus;
  int result = exitStatus;
  auto fail = [&](const std::string& text) {
    frontEnd_.ShowMessage({text, std::nullopt, true});
    // A failure only turns Done into Refused and keeps any status that is already a failure. Both
    // files are still attempted after the first fails.
    if (result == kExitDone) result = kExitRefused;
  };
  if (Status log = console_->CloseWireLog(); !log) fail(log.message());
  // The simulator() check limits the write to a simulated console; LoadConsole has already refused
  // --sim-out with any other link.
  if (!options_.simOut.empty() && console_->simulator() != nullptr) {
    if (Status written = console_->simulator()->WriteSaveState(options_.simOut); !written) fail(written.message());
  }
  return result;
}

}  // namespace visograft
