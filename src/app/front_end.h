// Everything a command needs from a window, as one small interface. The Qt window answers with
// real dialogs, the command-line tool with its arguments and standard streams, tests with a
// scripted fake. Every message text of the program passes through here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/game_source.h"
#include "common/message.h"
#include "pictures/picture_format.h"

namespace visograft {

inline constexpr const char* kApplicationName = "Visograft";

struct FileDialogOptions {
  enum class Kind { Open, Save };
  Kind kind = Kind::Open;
  std::string defaultExtension;  // without the dot, e.g. "pj"
  std::string initialName;       // e.g. "save.pj"
  std::string filter;            // "Description (*.ext)|*.ext|"
  bool hideReadOnly = true;
  bool promptOverwrite = false;
};

// The two kinds of file the program asks for, with the filters its dialogs show. A face: every
// picture kind of pictures/picture_format.h, the first (the bitmap) the default extension.
inline FileDialogOptions FacePictureFileDialog(FileDialogOptions::Kind kind, std::string initialName) {
  return {kind, std::string(PictureFormats().front()->Name()), std::move(initialName), PictureFormatFilters(), true,
          true};
}
// Every kind of save state by its emulators' slot names, for the Open dialog's first filter:
// "Save states (*.pj *.zip ...)|*.pj;*.zip;...|", from the registry of kinds.
std::string EverySaveStateFilter();
inline FileDialogOptions SaveStateFileDialog(FileDialogOptions::Kind kind, std::string initialName) {
  // Only a save asks before an existing file is overwritten; only an open offers every kind.
  if (kind == FileDialogOptions::Kind::Open)
    return {kind, "pj", std::move(initialName),
            EverySaveStateFilter() + "Project 64 Save State (*.pj)|*.pj|All files (*)|*|", true, false};
  return {kind, "pj", std::move(initialName), "Project 64 Save State (*.pj)|*.pj|", true, true};
}

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // The full path chosen, or nothing when the user cancelled.
  virtual std::optional<std::string> ChooseFile(const FileDialogOptions& options) = 0;
  // Modal: returns once the user has dismissed it.
  virtual void ShowMessage(const Message& message) = 0;
  // Sets the status line and shows it at once.
  virtual void SetStatus(const std::string& text) = 0;
  // The list item the user selected last since the last rebuild, or -1.
  virtual int SelectionMark() = 0;
  virtual int ListItemCount() = 0;
  // Throws the thumbnail list away and builds it anew from the cache bitmaps.
  virtual void RebuildTextureList() = 0;
  // Reads the source chosen with the radio buttons (0 Emulator, 1 Console, -1 none).
  virtual int PullSourceMode() = 0;
  // Asked when a save state alone cannot tell which of these games it holds: the index of the
  // one chosen, or nothing when the user would not choose (or cannot be asked).
  virtual std::optional<size_t> ChooseGame(const std::vector<std::string>& candidates) {
    (void)candidates;
    return std::nullopt;
  }
};

}  // namespace visograft
