#include "app/write_new_textures.h"

#include <algorithm>
#include <array>

#include "app/front_end.h"
#include "app/session.h"
#include "common/byte_order.h"
#include "common/file_identity.h"
#include "common/file_io.h"
#include "common/text_format.h"
#include "replace/change_list.h"
#include "savestate/save_state.h"
#include "savestate/state_codecs.h"
#include "textures/texture_layout.h"

namespace visograft {

namespace {

constexpr const char* kNoSaveCaption = "No Save";

// The same file, whatever form of path names it: writing over the source would destroy it.
bool SameFile(const std::string& a, const std::string& b) { return a == b || SameFileOnDisk(a, b); }

CommandOutcome Refuse(FrontEnd& frontEnd, std::string text, std::optional<std::string> caption) {
  frontEnd.ShowMessage({std::move(text), std::move(caption), true});
  return CommandOutcome::Refused;
}

std::string IndexList(const std::vector<int>& indices) {
  std::string list;
  for (int index : indices) list += (list.empty() ? "" : ", ") + std::to_string(index);
  return list;
}

// The descriptor word the load found for a record: width, height, palette size and format.
uint32_t DescriptorWordOf(const TextureRecord& record) {
  return uint32_t(record.width) << 24 | uint32_t(record.height & 0xFF) << 16 |
         uint32_t((record.paletteCount - 1) & 0xFF) << 8 | uint32_t(record.format & 0xFF);
}

// Whether memory holds the bytes just written.
bool ReadsBack(MemorySource& source, uint32_t address, std::span<const uint8_t> written) {
  std::vector<uint8_t> back(written.size());
  return source.Read(address & kPhysicalAddressMask, back) && std::equal(back.begin(), back.end(), written.begin());
}

// The extension the loaded kind's emulator gives its first slot, so that it finds the new file.
std::string SaveStateExtension(const MemorySource& source) {
  const StateCodec* codec = StateCodecNamed(source.Kind());
  return codec != nullptr ? codec->Extension() : "pj";
}

}  // namespace

CommandOutcome WriteNewTexturesToSource(Session& session, FrontEnd& frontEnd, const CommitTarget& commit,
                                        std::vector<int>* notSentOut) {
  const std::string& target = commit.path;
  JobControl* job = commit.job;
  MemorySource* source = session.source.get();
  const bool newFile = source == nullptr ? !session.LoadedStatePath.empty() : source->WritesNewFile();
  if (newFile && SameFile(target, session.LoadedStatePath)) return Refuse(frontEnd, "Same file!", "Need new filename");
  // Nothing is created before there is something to write: the chosen file stays as it was.
  const std::vector<int> changes = BuildChangeList(session.Table(), session.TextureCount);
  if (changes.empty()) return Refuse(frontEnd, "No changes Detected.", kNoSaveCaption);
  // A load that named a missing file kept no source: the file is then tried again, and its own
  // message says why not.
  std::unique_ptr<MemorySource> reread;
  if (source == nullptr && newFile) {
    auto state = ReadSaveStateFile(session.LoadedStatePath, HoldsKnownGame);
    if (!state) return Refuse(frontEnd, state.message() + " Nothing was written.", kNoSaveCaption);
    reread = std::move(state.value());
    source = reread.get();
  }
  if (source == nullptr) return Refuse(frontEnd, "The console is not connected.", kNoSaveCaption);

  const uint32_t memorySize = MemoryImageSize(session.LoadedGame);
  for (int index : changes) {
    const TextureStretch stretch = StretchOf(session.LoadedGame, session.TextureTable[index]);
    const uint64_t paletteBytes = 2 * uint64_t((stretch.paletteEntries + 1) / 2 * 2);
    const uint64_t stretchEnd = stretch.paletteAddress() + paletteBytes;
    if (stretchEnd > memorySize)
      return Refuse(frontEnd,
                    Format("Texture %d lies outside the save state's memory image: it reaches up to game address "
                           "0x%llX, and the image ends at 0x%llX. Nothing was written.",
                           index, static_cast<unsigned long long>(stretchEnd),
                           static_cast<unsigned long long>(memorySize)),
                    kNoSaveCaption);
  }

  source->BeginJob();
  // Progress in bytes written: textures differ in size by up to eight times.
  uint64_t total = 0;
  for (int index : changes) {
    const TextureStretch stretch = StretchOf(session.LoadedGame, session.TextureTable[index]);
    total += stretch.texelBytes + 2 * uint64_t(stretch.paletteEntries);
  }
  std::vector<std::array<uint8_t, kTexelWords * 4>> texels(changes.size());
  for (size_t k = 0; k < changes.size(); ++k) {
    const TextureRecord& record = session.TextureTable[changes[k]];
    const std::array<uint32_t, kTexelWords> words = StoredTexelWords(record, StretchOf(session.LoadedGame, record).swap);
    for (size_t w = 0; w < words.size(); ++w) StoreBe32(texels[k].data() + 4 * w, words[w]);
  }
  // A new file fills each texture's gap with its first texel bytes, as save states have always
  // been written; memory written in place keeps its gap as it holds it. Filler goes first, so
  // that no texture's texels or palette are covered by another's filler.
  if (source->WritesNewFile())
    for (size_t k = 0; k < changes.size(); ++k) {
      const TextureStretch stretch = StretchOf(session.LoadedGame, session.TextureTable[changes[k]]);
      const uint32_t gap = std::min<uint32_t>(stretch.gap, uint32_t(texels[k].size()));
      (void)source->Write((stretch.texelAddress + stretch.texelBytes) & kPhysicalAddressMask,
                          std::span(texels[k].data(), gap));
    }

  uint64_t sent = 0;
  std::vector<int> notSent;
  std::vector<int> moved;
  // After a block that did not arrive, the next one is tried: a source that answers again takes
  // the rest. When that one fails too, the source is taken as gone, and the textures left are
  // listed as not sent rather than each waiting out its own timeout.
  bool lastBlockFailed = false;
  bool gone = false;
  auto send = [&](uint32_t address, std::span<const uint8_t> bytes) {
    if (gone) return false;
    const bool arrived = source->Write(address & kPhysicalAddressMask, bytes);
    gone = !arrived && lastBlockFailed;
    lastBlockFailed = !arrived;
    return arrived;
  };
  for (size_t k = 0; k < changes.size(); ++k) {
    const int index = changes[k];
    if (job != nullptr) {
      job->Report(sent, total);
      if (job->Cancelled()) return CommandOutcome::Cancelled;
    }
    if (gone) {
      notSent.push_back(index);
      continue;
    }
    const TextureRecord& record = session.TextureTable[index];
    const TextureStretch stretch = StretchOf(session.LoadedGame, record);
    // A running game may have moved on (another level): a texture whose descriptor is no longer
    // where the load found it is not written over whatever lies there now.
    if (source->GameRunsOn() &&
        source->TryReadWord(record.descriptorAddress & kPhysicalAddressMask) != DescriptorWordOf(record)) {
      moved.push_back(index);
      continue;
    }
    std::array<uint8_t, kPaletteEntries * 2> paletteBytes;
    for (size_t i = 0; i < kPaletteEntries; ++i) StoreBe16(paletteBytes.data() + 2 * i, record.palette[i]);
    const std::span<const uint8_t> texelPart(texels[k].data(), stretch.texelBytes);
    const std::span<const uint8_t> palettePart(paletteBytes.data(), 2 * stretch.paletteEntries);
    bool texelsSent = send(stretch.texelAddress, texelPart);
    sent += stretch.texelBytes;
    if (job != nullptr) job->Report(sent, total);
    bool paletteSent = send(stretch.paletteAddress(), palettePart);
    sent += 2 * uint64_t(stretch.paletteEntries);
    if (source->GameRunsOn()) {
      texelsSent = texelsSent && ReadsBack(*source, stretch.texelAddress, texelPart);
      paletteSent = paletteSent && ReadsBack(*source, stretch.paletteAddress(), palettePart);
    }
    if (!texelsSent || !paletteSent) notSent.push_back(index);
  }
  if (job != nullptr) job->Report(total, total);
  if (notSentOut != nullptr) *notSentOut = notSent;

  CommitTarget sized = commit;
  sized.memorySize = memorySize;
  if (Status committed = source->Commit(sized); !committed) {
    if (job != nullptr && job->Cancelled()) return CommandOutcome::Cancelled;
    return Refuse(frontEnd, committed.message(), kNoSaveCaption);
  }
  if (!moved.empty())
    frontEnd.ShowMessage({"These textures are no longer where the load found them (the game has moved on), and were "
                          "not written: " + IndexList(moved) + ". Load the game's memory again to replace them.",
                          std::nullopt, true});
  if (notSentOut != nullptr) notSentOut->insert(notSentOut->end(), moved.begin(), moved.end());
  if (!notSent.empty())
    return Refuse(frontEnd, "These textures were not sent to " + source->Destination() + ": " + IndexList(notSent) + ".",
                  std::nullopt);
  if (!moved.empty()) return CommandOutcome::Refused;
  if (source->WritesNewFile()) frontEnd.ShowStatus("Heads changed successfully!");
  return CommandOutcome::Done;
}

CommandOutcome WriteNewTexturesToSaveState(Session& session, FrontEnd& frontEnd, const std::string& target,
                                           JobControl* job) {
  return WriteNewTexturesToSource(session, frontEnd, CommitTarget{target, 0, job});
}

CommandOutcome WriteNewTexturesToConsole(Session& session, FrontEnd& frontEnd, JobControl* job,
                                         std::vector<int>* notSentOut) {
  return WriteNewTexturesToSource(session, frontEnd, CommitTarget{"", 0, job}, notSentOut);
}

std::variant<WriteRequest, CommandOutcome> AskWhereToWrite(Session& session, FrontEnd& frontEnd) {
  // The source of the last load decides, not the buttons as they stand now.
  if (session.source != nullptr && !session.source->WritesNewFile()) return WriteRequest{GameSource::Console, {}};
  if (frontEnd.ShownFaceCount() == 0) return Refuse(frontEnd, "You didn't open a file!", "Error");
  // Nothing to write is said before a name is asked for.
  if (BuildChangeList(session.Table(), session.TextureCount).empty())
    return Refuse(frontEnd, "No changes Detected.", kNoSaveCaption);
  // The loaded kind's own extension, so that its emulator finds the new file.
  const std::string extension = session.source ? SaveStateExtension(*session.source) : "pj";
  FileDialogOptions dialog = SaveStateFileDialog(FileDialogOptions::Kind::Save, "visografted." + extension);
  dialog.defaultExtension = extension.substr(extension.rfind('.') + 1);
  if (extension != "pj") dialog.filter = EverySaveStateFilter() + "All files (*)|*|";
  dialog.keepFile = session.LoadedStatePath;
  std::optional<std::string> target = frontEnd.ChooseFile(dialog);
  if (!target) return CommandOutcome::Cancelled;
  // The loaded file is refused before the write starts, without first being offered for
  // overwriting.
  if (SameFile(*target, session.LoadedStatePath)) return Refuse(frontEnd, "Same file!", "Need new filename");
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
