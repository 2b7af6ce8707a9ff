/*
 * Turns the tool's words into a CliOptions and offers helpers that pull flags out of a command's
 * own arguments. ParseCliOptions consumes only the leading global options and stops at the first
 * word it does not know, which becomes the command. TakeFlagValue and TakeSwitch then edit the
 * remaining argument list in place, so after a command takes each of its flags only its positional
 * words are left. PrintUsage writes the help text that every usage error ends with.
 */
#include "cli/cli_options.h"

#include <algorithm>
#include <ostream>

#include "pictures/picture_format.h"
#include "savestate/state_codecs.h"

namespace visograft {

std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& words, std::string& error) {
  CliOptions options;
  // i is declared outside the loop because where the loop stops is the index of the command word.
  size_t i = 0;
  std::string game, build;
  for (; i < words.size(); ++i) {
    const std::string& word = words[i];
    // The --game and --build values are only stored here and checked after the loop, so either
    // order works and the build can be checked against the game.
    if (word == "--game" || word == "--build") {
      if (i + 1 >= words.size()) {
        error = word + " needs a value.";
        return std::nullopt;
      }
      (word == "--game" ? game : build) = words[++i];
      continue;
    }
    std::string* target = word == "--link" ? &options.link
                          : word == "--wire-log" ? &options.wireLog
                          : word == "--sim-out" ? &options.simOut
                                                : nullptr;
    // The first word that is not a known option ends the option list: for "--link X info a.pj" the
    // loop stops at i == 2 and "info" becomes the command.
    if (target == nullptr) break;
    // Unlike --game and --build, these options refuse an empty value, so --link followed by "" is
    // a usage error instead of leaving the default link.
    if (i + 1 >= words.size() || words[i + 1].empty()) {
      error = word + " needs a value.";
      return std::nullopt;
    }
    *target = words[++i];
  }
  // Reached when the words held only options, or no words at all.
  if (i >= words.size()) {
    error = "No command given.";
    return std::nullopt;
  }
  if (!game.empty()) {
    if (game == "first") options.gameChoice.game = GameKind::FirstGame;
    else if (game == "second") options.gameChoice.game = GameKind::SecondGame;
    else {
      error = "--game takes first or second.";
      return std::nullopt;
    }
  }
  if (!build.empty()) {
    if (build == "E") options.gameChoice.build = GameBuild::BuildE;
    else if (build == "P") options.gameChoice.build = GameBuild::BuildP;
    else if (build == "other") options.gameChoice.build = GameBuild::BuildOther;
    else {
      error = "--build takes E, P or other.";
      return std::nullopt;
    }
    // Checked after the game is set, so "--game second --build E" and "--build E --game second"
    // are both refused.
    if (options.gameChoice.game == GameKind::SecondGame) {
      error = "--build goes with the first game only.";
      return std::nullopt;
    }
  }
  options.command = words[i];
  // Everything after the command goes to it unparsed, including words that look like global
  // options.
  options.arguments.assign(words.begin() + std::ptrdiff_t(i) + 1, words.end());
  return options;
}

std::optional<std::string> TakeFlagValue(std::vector<std::string>& arguments, const std::string& flag,
                                         std::string& error) {
  std::optional<std::string> value;
  // i advances only past words that are not the flag; after an erase the next pair has moved into
  // place at i, so it is examined without being skipped.
  for (size_t i = 0; i < arguments.size();) {
    if (arguments[i] != flag) {
      ++i;
      continue;
    }
    // A flag that is the last word has no value; this is tested before the duplicate check, so "-o
    // a -o" reports a missing value.
    if (i + 1 >= arguments.size()) {
      error = flag + " needs a value.";
      return std::nullopt;
    }
    // The first occurrence stays in value, and a second one fails instead of quietly replacing it.
    if (value) {
      error = flag + " is given twice.";
      return std::nullopt;
    }
    value = arguments[i + 1];
    // The flag and its value both leave the list: {"a.pj", "-o", "d", "b"} becomes {"a.pj", "b"}
    // with value "d".
    arguments.erase(arguments.begin() + std::ptrdiff_t(i), arguments.begin() + std::ptrdiff_t(i) + 2);
  }
  return value;
}

bool TakeSwitch(std::vector<std::string>& arguments, const std::string& flag) {
  // The remove-erase pair takes out every copy of the flag, so a repeated switch counts once and
  // leaves no stray argument behind.
  const auto end = std::remove(arguments.begin(), arguments.end(), flag);
  const bool found = end != arguments.end();
  arguments.erase(end, arguments.end());
  return found;
}

void PrintUsage(std::ostream& out) {
  // The format lists come from the codec and picture-format tables, so the text names whatever
  // formats those tables hold.
  out << "usage: visograft-cli [--link LINK] [--wire-log FILE] [--sim-out FILE] COMMAND SOURCE [ARGS]\n"
         "  SOURCE: a Project 64 save-state path, or the word console\n"
         "  SOURCE may be a running emulator: pid:PID, retroarch[:HOST:PORT], gdb[:HOST:PORT], running\n";
  out << "  SOURCE may be any save state: " << StateCodecNames(", ") << "\n"
         "  --game first|second --build E|P|other (before COMMAND): the game of a state without a ROM header\n"
         "  info SOURCE                 game, build, scan range and texture count\n"
         "  list SOURCE                 one tab-separated row per texture\n"
         "  extract SOURCE -o DIR [--format " + PictureFormatNames("|", "|") + "] [--overwrite]\n"
         "                              writes DIR/face-NNNN.bmp (or .png) for every texture\n"
         "                              and DIR/faces.tsv; --overwrite replaces face files it did not write\n"
         "  replace SOURCE N=FILE.bmp [N=FILE.bmp ...] [-o OUT.pj]\n"
         "                              replaces faces (.bmp or .png) and writes them back\n"
         "  replace --fit [--stretch] [--no-dither] SOURCE N=FILE ... [-o OUT.pj]\n"
         "                              fits any PNG or BMP to each face first\n"
         "  replace SOURCE --from DIR [--fit [--stretch] [--no-dither]] [--skip-refused] [-o OUT.pj]\n"
         "                              every face-NNNN.bmp/.png of DIR, matched by DIR/faces.tsv\n"
         "  sample -o OUT.pj [--game first|second] [--build E|P|other] [--textures N] [--seed S]\n"
         "         [--first-face K]\n"
      << "         [--format " << StateCodecNames("|") << "]\n"
      << "                              writes a synthetic save state with faces in it\n"
      << "  launch -- EMULATOR [ARGS...]  starts an emulator so that a later run may read its memory\n";
}

}  // namespace visograft
