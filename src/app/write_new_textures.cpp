#include "app/write_new_textures.h"

#include <sys/stat.h>

#include <array>

#include "app/front_end.h"
#include "app/session.h"
#include "common/byte_order.h"
#include "common/file_io.h"
#include "common/text_format.h"
#include "console/console_access.h"
#include "replace/change_list.h"
#include "replace/new_save_state.h"

namespace visograft {

namespace {

constexpr const char* kNoSaveCaption = "No Save";

// The same file, whatever form of path names it: writing over the source would destroy it.
bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat first {}, second {};
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

CommandOutcome Refuse(FrontEnd& frontEnd, std::string text, std::optional<std::string> caption) {
  frontEnd.ShowMessage({std::move(text), std::move(caption), true});
  return CommandOutcome::Refused;
}

}  // namespace

CommandOutcome WriteNewTexturesToSaveState(Session& session, FrontEnd& frontEnd, const std::string& target,
                                           JobControl* job) {
  if (SameFile(target, session.LoadedStatePath)) return Refuse(frontEnd, "Same file!", "Need new filename");

  // Nothing is created before there is something to write: the chosen file stays as it was.
  const std::vector<int> changes = BuildChangeList(session.Table(), session.TextureCount);
  if (changes.empty()) return Refuse(frontEnd, "No changes Detected.", kNoSaveCaption);

  // The bytes the load scanned, whatever has happened to the file since. A load that named a
  // missing file kept none: the file is then tried again, and its own message says why not.
  SaveStateFile source = session.saveState;
  if (source.empty()) {
    auto reread = ReadSaveStateFile(session.LoadedStatePath);
    if (!reread) return Refuse(frontEnd, reread.message() + " Nothing was written.", kNoSaveCaption);
    source = std::move(reread.value());
  }
  const size_t end = source.StateEnd(MemoryImageSize(session.LoadedGame));
  if (source.bytes().size() < end)
    return Refuse(frontEnd,
                  Format("%s holds %zu bytes, fewer than the %zu bytes of a save state of this game. Nothing was "
                         "written.",
                         session.LoadedStatePath.c_str(), source.bytes().size(), end),
                  kNoSaveCaption);
  auto bytes = BuildNewSaveState(session.LoadedGame, session.Table(), source, changes);
  if (!bytes) return Refuse(frontEnd, bytes.message() + " Nothing was written.", kNoSaveCaption);
  // The file is written whole or not at all: the last point to stop is before it is begun.
  if (job != nullptr) {
    job->Report(0, bytes->size());
    if (job->Cancelled()) return CommandOutcome::Cancelled;
  }
  if (Status written = WriteFileAtomically(target, bytes.value(), Flush::ToDisk); !written)
    return Refuse(frontEnd, written.message() + " Nothing was written.", kNoSaveCaption);
  if (job != nullptr) job->Report(bytes->size(), bytes->size());

  frontEnd.SetStatus("Heads changed successfully!");
  return CommandOutcome::Done;
}

// Each texture goes out as two block writes, texels then palette, in the console's byte order;
// the gap between them is left as the console holds it.
CommandOutcome WriteNewTexturesToConsole(Session& session, FrontEnd& frontEnd, JobControl* job,
                                         std::vector<int>* notSentOut) {
  const std::vector<int> changes = BuildChangeList(session.Table(), session.TextureCount);
  if (changes.empty()) return Refuse(frontEnd, "No changes Detected.", kNoSaveCaption);
  if (session.console == nullptr) return Refuse(frontEnd, "The console is not connected.", kNoSaveCaption);

  session.console->BeginJob();
  // Progress in bytes on the wire: textures differ in size by up to eight times.
  uint64_t total = 0;
  for (int index : changes) {
    const TextureStretch stretch = StretchOf(session.LoadedGame, session.TextureTable[index]);
    total += stretch.texelBytes + 2 * uint64_t(stretch.paletteEntries);
  }
  uint64_t sent = 0;
  std::vector<int> notSent;
  // After a block that did not reach the console, the next one is tried: a console that answers
  // again takes the rest. When that one fails too, the console is taken as gone, and the textures
  // left are listed as not sent rather than each waiting out its own timeout.
  bool lastBlockFailed = false;
  bool consoleGone = false;
  auto send = [&](uint32_t address, uint32_t length, const uint8_t* bytes) {
    if (consoleGone) return false;
    const bool arrived = session.console->WriteBlock(address, length, bytes);
    consoleGone = !arrived && lastBlockFailed;
    lastBlockFailed = !arrived;
    return arrived;
  };
  for (const int index : changes) {
    if (job != nullptr) {
      job->Report(sent, total);
      if (job->Cancelled()) return CommandOutcome::Cancelled;
    }
    if (consoleGone) {
      notSent.push_back(index);
      continue;
    }
    const TextureRecord& record = session.TextureTable[index];
    const TextureStretch stretch = StretchOf(session.LoadedGame, record);
    const std::array<uint32_t, kTexelWords> words = StoredTexelWords(record, stretch.swap);
    std::array<uint8_t, kTexelWords * 4> texelBytes;
    for (size_t w = 0; w < words.size(); ++w) StoreBe32(texelBytes.data() + 4 * w, words[w]);
    std::array<uint8_t, kPaletteEntries * 2> paletteBytes;
    for (size_t i = 0; i < kPaletteEntries; ++i) StoreBe16(paletteBytes.data() + 2 * i, record.palette[i]);
    // The console address is the game's pointer as stored.
    const bool texelsSent = send(record.texelAddress, stretch.texelBytes, texelBytes.data());
    sent += stretch.texelBytes;
    if (job != nullptr) job->Report(sent, total);
    const bool paletteSent =
        send(record.texelAddress + stretch.texelBytes + stretch.gap, 2 * stretch.paletteEntries, paletteBytes.data());
    sent += 2 * uint64_t(stretch.paletteEntries);
    if (!texelsSent || !paletteSent) notSent.push_back(index);
  }
  if (job != nullptr) job->Report(total, total);
  if (notSentOut != nullptr) *notSentOut = notSent;
  if (notSent.empty()) return CommandOutcome::Done;
  std::string list;
  for (int index : notSent) list += (list.empty() ? "" : ", ") + std::to_string(index);
  return Refuse(frontEnd, "These textures were not sent to the console: " + list + ".", std::nullopt);
}

std::variant<WriteRequest, CommandOutcome> AskWhereToWrite(Session& session, FrontEnd& frontEnd) {
  // The source of the last load decides, not the buttons as they stand now.
  if (session.ActiveSource == GameSource::Console) return WriteRequest{GameSource::Console, {}};
  if (frontEnd.ListItemCount() == 0) return Refuse(frontEnd, "You didn't open a file!", "Error");
  // The loaded kind's own extension, so that its emulator finds the new file.
  const std::string extension = SaveStateKindExtension(session.saveState.kind());
  FileDialogOptions dialog = SaveStateFileDialog(FileDialogOptions::Kind::Save, "visografted." + extension);
  dialog.defaultExtension = extension.substr(extension.rfind('.') + 1);
  if (extension != "pj") dialog.filter = std::string(kEverySaveStateFilter) + "All files (*)|*|";
  std::optional<std::string> target = frontEnd.ChooseFile(dialog);
  if (!target) return CommandOutcome::Cancelled;
  return WriteRequest{GameSource::Emulator, *target};
}

CommandOutcome RunWrite(Session& session, FrontEnd& frontEnd, const WriteRequest& request, JobControl* job) {
  if (request.source == GameSource::Console) return WriteNewTexturesToConsole(session, frontEnd, job);
  return WriteNewTexturesToSaveState(session, frontEnd, request.target, job);
}

CommandOutcome WriteNewTextures(Session& session, FrontEnd& frontEnd) {
  std::variant<WriteRequest, CommandOutcome> request = AskWhereToWrite(session, frontEnd);
  if (const CommandOutcome* ended = std::get_if<CommandOutcome>(&request)) return *ended;
  return RunWrite(session, frontEnd, std::get<WriteRequest>(request));
}

}  // namespace visograft
