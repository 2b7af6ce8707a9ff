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
  enum class Kind { Open, Save, Folder };
  // What is chosen, so that the dialog opens where the user last chose such a file and with
  // the picture type chosen then.
  enum class Subject { SaveState, FacePicture, Picture, FaceFolder };
  Kind kind = Kind::Open;
  std::string defaultExtension;  // without the dot, e.g. "pj"
  std::string initialName;       // e.g. "save.pj"
  std::string filter;            // "Description (*.ext)|*.ext|"
  bool hideReadOnly = true;
  bool promptOverwrite = false;
  Subject subject = Subject::SaveState;
  // A file that must not be written over (the loaded save state): chosen, it is taken without
  // the overwrite question, and the command refuses it with its own message.
  std::string keepFile;
};

// The two kinds of file the program asks for, with the filters its dialogs show. A face: every
// picture kind of pictures/picture_format.h, the first (the bitmap) the default extension.
inline FileDialogOptions FacePictureFileDialog(FileDialogOptions::Kind kind, std::string initialName) {
  return {kind, std::string(PictureFormats().front()->Name()), std::move(initialName), PictureFormatFilters(), true,
          true, FileDialogOptions::Subject::FacePicture};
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

  // A file to read or write, as the options describe it: the full path chosen, or nothing when
  // the user cancelled.
  virtual std::optional<std::string> ChooseFile(const FileDialogOptions& options) = 0;
  // Tells the user something; returns once the user has seen it.
  virtual void ShowMessage(const Message& message) = 0;
  // What the program is doing or has found, shown at once.
  virtual void ShowStatus(const std::string& text) = 0;
  // The face the user chose last since the faces were last shown, or -1.
  virtual int SelectedFace() = 0;
  // How many faces the user was shown last.
  virtual int ShownFaceCount() = 0;
  // Shows the session's faces, each from its cache bitmap, in place of those shown before.
  virtual void ShowFaces() = 0;
  // Face index was changed in place and its cache bitmap written anew: shows it, leaving the
  // other faces and the user's place among them as they are.
  virtual void ShowChangedFace(int index) {
    (void)index;
    ShowFaces();
  }
  // The source the user chose for the next load; nothing when none is chosen.
  virtual std::optional<GameSource> ChosenSource() = 0;
  // Asked when a save state alone cannot tell which of these games it holds: the index of the
  // one chosen, or nothing when the user would not choose (or cannot be asked).
  virtual std::optional<size_t> ChooseGame(const std::vector<std::string>& candidates) {
    (void)candidates;
    return std::nullopt;
  }
};

}  // namespace visograft
