/*
 * Implements the tool's commands, each a function that takes the parsed options and returns an
 * exit status. The reading commands, info, list and extract, build a CliSourceContext, take their
 * own flags out of a copy of the arguments and load the single SOURCE. They call Finish before
 * writing to standard output, so a command whose wire log or simulator state cannot be written
 * prints no result. extract also checks its folder against the input and output files before
 * loading, and writes faces while the load runs. sample and launch need no source: one writes a
 * file and the other starts a process.
 */
#include "cli/commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "app/session.h"
#include "live/launch_emulator.h"
#include "cli/cli_source.h"
#include "app/extract_folder.h"
#include "cli/extract_clash.h"
#include "cli/face_writer.h"
#include "common/file_io.h"
#include "common/text_append.h"
#include "common/text_format.h"
#include "pictures/picture_format.h"
#include "pictures/texture_bitmap.h"
#include "savestate/state_codecs.h"
#include "simulator/link_target.h"
#include "sample/sample_save_state.h"

namespace visograft {

namespace {

// The one SOURCE a command takes, with nothing else left over.
std::optional<std::string> TakeSource(std::vector<std::string>& arguments, std::string& error) {
  // Only an empty list fails; the first word becomes SOURCE and the rest stays for
  // RejectLeftovers.
  if (arguments.empty()) {
    error = "no SOURCE given.";
    return std::nullopt;
  }
  std::string source = arguments.front();
  arguments.erase(arguments.begin());
  return source;
}

// Runs after a command has taken every flag it knows, so any word left is unknown; only the first
// such word is named.
std::optional<int> RejectLeftovers(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return std::nullopt;
  return UsageError("unexpected argument \"" + arguments.front() + "\".");
}

template <typename Number>
bool ParseNumber(const std::string& text, Number& value) {
  // from_chars must consume the whole text: "12x" stops early and the empty test refuses "". So
  // only a whole number that fits the type passes, since an out-of-range value sets error.
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc() && stop == end;
}

// Loads the single SOURCE of info, list and extract, after the command's own flags are taken.
std::optional<int> LoadOnlySource(CliSourceContext& context, std::vector<std::string>& arguments) {
  std::string error;
  std::optional<std::string> source = TakeSource(arguments, error);
  if (!source) return UsageError(error);
  // Any word after SOURCE is refused before the load begins.
  if (auto leftover = RejectLeftovers(arguments)) return leftover;
  return context.Load(*source);
}

// The files an extract reads: the save state, or the simulated console's.
std::vector<NamedFile> ExtractInputs(const CliOptions& options, const std::vector<std::string>& arguments) {
  std::vector<NamedFile> inputs;
  // SOURCE is still at the front here, because RunExtract calls this before LoadOnlySource takes
  // it.
  if (arguments.empty()) return inputs;
  // For "console" only a simulated link has a file to protect. A real link or an unparsable one
  // adds no input, and the load reports a parse error later.
  if (arguments.front() != "console") {
    inputs.push_back({"The save state", arguments.front()});
  } else if (auto link = ParseLinkTarget(ResolveLinkTarget(options.link));
             link && link->kind == LinkTarget::Kind::Simulator) {
    inputs.push_back({"The simulated console's save state", link->path});
  }
  return inputs;
}

// The wire log and the sim-out state are files the extract also writes, so they too must not lie
// among the face files.
std::vector<NamedFile> ExtractOutputs(const CliOptions& options) {
  std::vector<NamedFile> outputs;
  if (!options.wireLog.empty()) outputs.push_back({"--wire-log", options.wireLog});
  if (!options.simOut.empty()) outputs.push_back({"--sim-out", options.simOut});
  return outputs;
}

}  // namespace

// Every usage error also prints the help text and ends with kExitUsage.
int UsageError(const std::string& text) {
  std::cerr << "visograft-cli: " << text << '\n';
  PrintUsage(std::cerr);
  return kExitUsage;
}

int RunInfo(const CliOptions& options) {
  CliSourceContext context(options);
  // Set before the load; extract leaves it unset.
  context.session().recordsOnly = true;
  std::vector<std::string> arguments = options.arguments;
  // A refused load still goes through Finish, so the wire log is closed and a failed write is
  // reported.
  if (auto exit = LoadOnlySource(context, arguments)) return context.Finish(*exit);
  // Nothing goes to standard output for a command that failed at its end.
  if (int finished = context.Finish(kExitDone); finished != kExitDone) return finished;
  const Session& session = context.session();
  // Any game other than the first is printed as second.
  const bool firstGame = session.LoadedGame == GameKind::FirstGame;
  std::printf("game: %s\n", firstGame ? "first" : "second");
  std::printf("build: %s\n", session.lastLoad.build ? BuildName(*session.lastLoad.build) : "none");
  std::printf("range: 0x%X 0x%X\n", session.lastLoad.range.start, session.lastLoad.range.end);
  std::printf("textures: %d\n", session.TextureCount);
  // The format line appears only for a source that writes a new file, and it names that source's
  // kind.
  if (session.source != nullptr && session.source->WritesNewFile())
    std::printf("format: %s\n", session.source->Kind().c_str());
  return kExitDone;
}

int RunList(const CliOptions& options) {
  CliSourceContext context(options);
  context.session().recordsOnly = true;
  std::vector<std::string> arguments = options.arguments;
  if (auto exit = LoadOnlySource(context, arguments)) return context.Finish(*exit);
  if (int finished = context.Finish(kExitDone); finished != kExitDone) return finished;
  const Session& session = context.session();
  // All rows are built into one string and written with a single fwrite.
  std::string out = "index\twidth\theight\tformat\tcolors\tdescriptor\ttexels\n";
  out.reserve(out.size() + session.listed.size() * 48);
  for (int i = 0; i < int(session.listed.size()); ++i) {
    const TextureFields& r = session.listed[size_t(i)];
    char row[8 * kNumberChars];
    // PutDecimal and PutHex return the position just after what they wrote, so each field follows
    // the last without a format string.
    char* at = PutDecimal(row, i);
    *at++ = '\t';
    at = PutDecimal(at, r.width);
    *at++ = '\t';
    at = PutDecimal(at, r.height);
    at = std::copy_n("\t0x", 3, at);
    // The format is printed as two hex digits and each address as eight, each after "0x".
    at = PutHex(at, unsigned(r.format), 2);
    *at++ = '\t';
    at = PutDecimal(at, r.paletteCount);
    at = std::copy_n("\t0x", 3, at);
    at = PutHex(at, r.descriptorAddress, 8);
    at = std::copy_n("\t0x", 3, at);
    at = PutHex(at, r.texelAddress, 8);
    *at++ = '\n';
    out.append(row, at);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return kExitDone;
}

int RunExtract(const CliOptions& options) {
  std::vector<std::string> arguments = options.arguments;
  std::string error;
  std::optional<std::string> folder = TakeFlagValue(arguments, "-o", error);
  // Each later flag is taken only while error is empty, so the first bad flag is the one reported.
  std::optional<std::string> format = error.empty() ? TakeFlagValue(arguments, "--format", error) : std::nullopt;
  if (!error.empty()) return UsageError(error);
  if (!folder) return UsageError("extract needs -o DIR.");
  // Without --format the first format in the table is used.
  const PictureFormat* picture = format ? PictureFormatNamed(*format) : PictureFormats().front();
  if (!picture) return UsageError("--format takes " + PictureFormatNames(", ", " or ") + ".");
  // The switch is taken last; what remains in arguments is SOURCE and any leftover words for
  // LoadOnlySource to refuse.
  const bool overwrite = TakeSwitch(arguments, "--overwrite");
  CliSourceContext context(options);
  // The input is never an output: nothing is written or removed when it lies among the files
  // the extract would replace.
  if (auto clash = FindFileInExtractFolder(*folder, ExtractInputs(options, arguments), ExtractOutputs(options))) {
    context.frontEnd().ShowMessage({*clash, std::nullopt, true});
    return context.Finish(kExitRefused);
  }
  // The faces are written as the load finds them. A refused load finds none and creates nothing;
  // a console that stops answering mid-load leaves the faces of the records read until then.
  FaceWriter writer(context.session(), *folder, *picture, overwrite, [&context](const std::string& text) {
    context.frontEnd().ShowMessage({text, std::nullopt, true});
  });
  // The load calls recordMade with each record's index as it makes the record, and the writer
  // writes that face at once. The hook is cleared right after the load because it holds a
  // reference to the writer on the stack.
  context.session().recordMade = [&writer](int index) { writer.RecordReady(index); };
  std::optional<int> refused = LoadOnlySource(context, arguments);
  context.session().recordMade = nullptr;
  if (refused) {
    // The faces read before the load ended stay; those of an earlier extract beyond them go.
    if (writer.AnyReady())
      if (Status written = writer.Finish(); !written) context.frontEnd().ShowMessage({written.message(), std::nullopt, true});
    return context.Finish(*refused);
  }
  // On a full load a writer failure turns the run into a refusal; on a refused load the same
  // failure was only shown.
  Status written = writer.Finish();
  if (!written) {
    context.frontEnd().ShowMessage({written.message(), std::nullopt, true});
    return context.Finish(kExitRefused);
  }
  if (int finished = context.Finish(kExitDone); finished != kExitDone) return finished;
  // The status line the front end kept is the final report on standard output.
  std::printf("%s\n", context.frontEnd().status().c_str());
  return kExitDone;
}

int RunSample(const CliOptions& options) {
  // sample builds a file without loading anything, so the link options are a usage error.
  if (!options.link.empty() || !options.wireLog.empty() || !options.simOut.empty())
    return UsageError("sample takes no --link, --wire-log or --sim-out.");
  std::vector<std::string> arguments = options.arguments;
  std::string error;
  std::optional<std::string> out = TakeFlagValue(arguments, "-o", error);
  std::optional<std::string> game = error.empty() ? TakeFlagValue(arguments, "--game", error) : std::nullopt;
  std::optional<std::string> build = error.empty() ? TakeFlagValue(arguments, "--build", error) : std::nullopt;
  std::optional<std::string> textures = error.empty() ? TakeFlagValue(arguments, "--textures", error) : std::nullopt;
  std::optional<std::string> seed = error.empty() ? TakeFlagValue(arguments, "--seed", error) : std::nullopt;
  std::optional<std::string> format = error.empty() ? TakeFlagValue(arguments, "--format", error) : std::nullopt;
  std::optional<std::string> firstFace = error.empty() ? TakeFlagValue(arguments, "--first-face", error) : std::nullopt;
  if (!error.empty()) return UsageError(error);
  // Leftover words are checked before -o is required, so a stray word is the error reported.
  if (auto leftover = RejectLeftovers(arguments)) return *leftover;
  if (!out) return UsageError("sample needs -o OUT.pj.");

  SampleOptions sample;
  // Without --game the sample keeps the game SampleOptions starts with; any value other than first
  // or second is refused.
  if (game && *game == "second") sample.game = GameKind::SecondGame;
  else if (game && *game != "first") return UsageError("--game takes first or second.");
  if (build) {
    // Each build name maps to a country code written into the sample.
    if (*build == "E") sample.countryCode = 0x45;
    else if (*build == "P") sample.countryCode = 0x50;
    else if (*build == "other") sample.countryCode = 0x4A;  // 'J'
    else return UsageError("--build takes E, P or other.");
  }
  if (textures) {
    int count = 0;
    // A count that is not a whole number, is negative, or is above kMaxSampleTextures is refused.
    if (!ParseNumber(*textures, count) || count < 0 || count > kMaxSampleTextures)
      return UsageError("--textures takes a number from 0 to 1280.");
    sample.textures = count;
  }
  if (seed && !ParseNumber(*seed, sample.seed)) return UsageError("--seed takes a whole number.");
  // --first-face must be a whole number from 0 to 100000.
  if (firstFace && (!ParseNumber(*firstFace, sample.firstFace) || sample.firstFace < 0 || sample.firstFace > 100000))
    return UsageError("--first-face takes a number from 0 to 100000.");
  // Without --format the sample stays in the "pj" form it is built in; any other codec converts
  // those bytes.
  const StateCodec* codec = StateCodecNamed(format.value_or("pj"));
  if (codec == nullptr) {
    std::string kinds = StateCodecNames(", ");
    const size_t last = kinds.rfind(", ");
    // Only the last separator becomes " or ": "a, b, c" reads "a, b or c".
    if (last != std::string::npos) kinds.replace(last, 2, " or ");
    return UsageError("--format takes " + kinds + ".");
  }

  auto bytes = MakeSampleSaveState(sample);
  if (bytes && codec->Name() != "pj") bytes = codec->FromPlainPj(bytes.value());
  // A failed build carries its message into the same error path as a failed write, so both end
  // with kExitRefused.
  Status written = bytes ? WriteFileAtomically(*out, bytes.value()) : Status::Fail(bytes.message());
  if (!written) {
    std::cerr << kApplicationName << ": " << written.message() << '\n';
    return kExitRefused;
  }
  return kExitDone;
}

int RunLaunch(const std::vector<std::string>& words) {
  // words are what follows "launch": the first must be "--", and at least the emulator must come
  // after it.
  if (words.size() < 2 || words[0] != "--") return UsageError("launch takes -- EMULATOR [ARGS...].");
  auto started = LaunchEmulator(std::vector<std::string>(words.begin() + 1, words.end()));
  if (!started) {
    std::cerr << kApplicationName << ": " << started.message() << '\n';
    return kExitRefused;
  }
  // The pid is printed so that a later run can name the emulator as pid:PID.
  std::printf("pid: %d\n", int(started.value()));
  return kExitDone;
}

}  // namespace visograft
