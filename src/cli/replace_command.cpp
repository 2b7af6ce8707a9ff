#include <charconv>
#include <cstdio>
#include <filesystem>

#include "app/face_folder.h"
#include "live/live_source_word.h"
#include "app/replace_with_bitmap.h"
#include "app/replace_with_picture.h"
#include "app/session.h"
#include "app/write_new_textures.h"
#include "cli/cli_source.h"
#include "cli/commands.h"
#include "common/file_io.h"
#include "common/job_control.h"
#include "common/text_format.h"
#include "pictures/picture_format.h"
#include "replace/change_list.h"

namespace visograft {

namespace {

struct ReplacePair {
  int record = 0;
  std::string bitmap;
  std::string word;  // as given, for messages
};

// "N=FILE": N a record number in decimal, FILE not empty.
std::optional<ReplacePair> ParsePair(const std::string& word) {
  const size_t equals = word.find('=');
  if (equals == std::string::npos || equals == 0 || equals + 1 == word.size()) return std::nullopt;
  ReplacePair pair;
  const char* first = word.data();
  const char* last = word.data() + equals;
  auto [stop, error] = std::from_chars(first, last, pair.record);
  if (error != std::errc() || stop != last || pair.record < 0) return std::nullopt;
  pair.bitmap = word.substr(equals + 1);
  pair.word = word;
  return pair;
}

int Refuse(CliFrontEnd& frontEnd, const std::string& text) {
  frontEnd.ShowMessage({text, std::nullopt, true});
  return kExitRefused;
}

// A write-back in place (the console, a running emulator) leaves the status line as the load set it ("N Textures Found."), so
// the command ends with a line of its own that says whether every texture arrived: on standard
// output after the status when all did, else on the error stream after the list of those that
// did not. summary, when given, is the first line of standard output.
int WriteInPlace(CliSourceContext& context, const std::string& summary) {
  Session& session = context.session();
  CliFrontEnd& frontEnd = context.frontEnd();
  const size_t total = BuildChangeList(session.Table(), session.TextureCount).size();
  const std::string where = session.source->Destination();
  JobControl job;
  job.progress = [&frontEnd, &where](uint64_t done, uint64_t all) {
    frontEnd.ShowProgress(Format("Writing to %s: %llu of %llu textures", where.c_str(), (unsigned long long)done,
                                 (unsigned long long)all));
  };
  std::vector<int> notSent;
  const CommandOutcome written = WriteNewTexturesToConsole(session, frontEnd, &job, &notSent);
  frontEnd.EndProgress();
  const std::string reached =
      Format("%zu of %zu textures reached %s.", total - notSent.size(), total, where.c_str());
  if (written != CommandOutcome::Done) {
    if (!notSent.empty()) frontEnd.ShowMessage({reached, std::nullopt, true});
    else if (written != CommandOutcome::Refused) Refuse(frontEnd, "The new textures were not written.");
    return context.Finish(kExitRefused);
  }
  if (int finished = context.Finish(kExitDone); finished != kExitDone) return finished;
  std::printf("%s%s\n%s\n", summary.c_str(), frontEnd.status().c_str(), reached.c_str());
  return kExitDone;
}

// The replaced faces back where the load came from, as the window's write does; summary, when
// given, is the first line of standard output.
int WriteBack(CliSourceContext& context, const std::optional<std::string>& out, const std::string& summary) {
  Session& session = context.session();
  CliFrontEnd& frontEnd = context.frontEnd();
  if (!session.source->WritesNewFile()) return WriteInPlace(context, summary);
  CommandOutcome written = WriteNewTexturesToSaveState(session, frontEnd, *out);
  if (written == CommandOutcome::Refused) return context.Finish(kExitRefused);
  if (written != CommandOutcome::Done) return context.Finish(Refuse(frontEnd, "The new textures were not written."));
  if (int finished = context.Finish(kExitDone); finished != kExitDone) return finished;
  std::printf("%s%s\n", summary.c_str(), frontEnd.status().c_str());
  return kExitDone;
}

// replace SOURCE --from DIR: every picture of the folder in place of its face. Faces the load
// does not hold are listed; refused pictures are listed together, and then nothing is written
// unless skipRefused.
int ReplaceFromFolderCommand(const CliOptions& options, const std::string& source, const std::string& folder,
                             const std::optional<std::string>& out, bool fit, FitOptions fitOptions, bool skipRefused) {
  CliSourceContext context(options);
  CliFrontEnd& frontEnd = context.frontEnd();
  // The folder's files are inputs: -o may not name one of them.
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
    context.roles().AddInput("a file of --from", entry->path().string());
  if (out) context.roles().AddOutput("-o", *out);
  if (auto exit = context.Load(source)) return context.Finish(*exit);
  Session& session = context.session();
  auto match = MatchFolder(session, folder);
  if (!match) return context.Finish(Refuse(frontEnd, match.message()));
  for (const FolderNote& note : match.value().notInState) frontEnd.ShowMessage({DescribeNote(note), std::nullopt, false});

  FolderReplacement replaced = ReplaceFromFolder(session, frontEnd, match.value(), fit, fitOptions);
  std::vector<FolderNote> refused = match.value().refused;
  refused.insert(refused.end(), replaced.refused.begin(), replaced.refused.end());
  for (const FolderNote& note : refused) frontEnd.ShowMessage({DescribeNote(note), std::nullopt, false});
  const size_t offered = refused.size() + replaced.replaced.size();
  if (!refused.empty() && !skipRefused)
    return context.Finish(Refuse(frontEnd, Format("%zu of %zu pictures were refused; nothing was written.",
                                                  refused.size(), offered)));
  if (replaced.replaced.empty())
    return context.Finish(Refuse(frontEnd, folder + " holds no picture to put in place of a face of this load."));
  return WriteBack(context, out, Format("%zu faces replaced from %s.\n", replaced.replaced.size(), folder.c_str()));
}

}  // namespace

int RunReplace(const CliOptions& options) {
  std::vector<std::string> arguments = options.arguments;
  std::string error;
  std::optional<std::string> out = TakeFlagValue(arguments, "-o", error);
  std::optional<std::string> from = error.empty() ? TakeFlagValue(arguments, "--from", error) : std::nullopt;
  if (!error.empty()) return UsageError(error);
  const bool fit = TakeSwitch(arguments, "--fit");
  const bool skipRefused = TakeSwitch(arguments, "--skip-refused");
  if (skipRefused && !from) return UsageError("--skip-refused goes with --from.");
  FitOptions fitOptions;
  fitOptions.keepAspect = !TakeSwitch(arguments, "--stretch");
  fitOptions.dither = !TakeSwitch(arguments, "--no-dither");
  if (!fit && (!fitOptions.keepAspect || !fitOptions.dither))
    return UsageError("--stretch and --no-dither go with --fit.");
  if (arguments.empty()) return UsageError("no SOURCE given.");
  const std::string source = arguments.front();
  arguments.erase(arguments.begin());
  const bool console = source == "console";
  const bool live = LooksLikeLiveSourceWord(source);
  if (console && out) return UsageError("replace writes to the console itself; -o is for a save state.");
  if (live && out) return UsageError("replace writes into the running emulator itself; -o is for a save state.");
  if (!console && !live && !out) return UsageError("replace needs -o OUT.pj for a save state.");
  if (from) {
    if (!arguments.empty()) return UsageError("replace --from DIR takes no N=FILE.");
    return ReplaceFromFolderCommand(options, source, *from, out, fit, fitOptions, skipRefused);
  }

  std::vector<ReplacePair> pairs;
  for (const std::string& word : arguments) {
    std::optional<ReplacePair> pair = ParsePair(word);
    if (!pair) return UsageError("\"" + word + "\" is not N=FILE.bmp.");
    pairs.push_back(*pair);
  }

  CliSourceContext context(options);
  CliFrontEnd& frontEnd = context.frontEnd();
  if (pairs.empty()) return context.Finish(Refuse(frontEnd, "Name at least one texture to replace, as N=FILE.bmp."));
  // Only names ending in a picture kind's name in lower case (bmp, png), as the tool has always
  // taken bitmaps (the window also takes upper case); a script that names another file learns why
  // it was refused. A fitted picture is known by its bytes.
  for (const ReplacePair& pair : pairs)
    if (!fit && !PictureFormatNamed(FileExtension(pair.bitmap)))
      return context.Finish(Refuse(frontEnd, pair.bitmap + " is not a bitmap: its name does not end in .bmp."));

  // The source against -o is the write-back's own check, which names it as the window does.
  for (const ReplacePair& pair : pairs) context.roles().AddInput("the bitmap", pair.bitmap);
  if (out) context.roles().AddOutput("-o", *out);
  if (auto exit = context.Load(source)) return context.Finish(*exit);
  Session& session = context.session();
  for (const ReplacePair& pair : pairs) {
    if (pair.record >= session.TextureCount)
      return context.Finish(Refuse(frontEnd, session.TextureCount == 0
                                  ? "There is no texture " + std::to_string(pair.record) + ": the load found none."
                                  : "There is no texture " + std::to_string(pair.record) + ": the load found " +
                                        std::to_string(session.TextureCount) + ", numbered 0 to " +
                                        std::to_string(session.TextureCount - 1) + "."));
  }

  // Checked and imported one by one, as the window's "Replace With Bitmap" does, in the order given.
  for (const ReplacePair& pair : pairs) {
    CommandOutcome imported =
        fit ? ReplaceTextureWithPictureFile(session, frontEnd, pair.record, pair.bitmap, fitOptions)
            : ReplaceTextureWithBitmap(session, frontEnd, pair.record, pair.bitmap);
    if (imported == CommandOutcome::Refused) return context.Finish(kExitRefused);
    if (imported != CommandOutcome::Done) return context.Finish(Refuse(frontEnd, pair.word + " was not imported."));
  }

  // Where the load came from decides, as in the window.
  return WriteBack(context, out, "");
}

}  // namespace visograft
