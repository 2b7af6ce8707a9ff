// The front end of the web page: the page asks for files itself and hands over their bytes, so
// no dialog is answered here; every message and status line is kept for the page to show once
// the command is over, in the order the core sent them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/front_end.h"

namespace visograft {

class WebFrontEnd : public FrontEnd {
 public:
  // What one command said. Taken by the page after each command, which leaves them empty.
  std::vector<Message> TakeMessages();
  const std::string& status() const { return status_; }
  // How often the faces were shown anew: a load that got as far as its scan shows them.
  int rebuildCount() const { return rebuilds_; }
  // The games a load could not tell apart, as the last load asked; empty when it asked nothing.
  const std::vector<std::string>& gameQuestion() const { return gameQuestion_; }
  // How the next command's dialogs are answered: the face the page names as the selection mark,
  // the file the page has put in place as the file dialog's choice, and for a state without a
  // ROM header the game chosen, as an index into the names the load asks with. Nothing answers
  // as "cancelled". Forgets the last game question.
  void AnswerDialogs(int mark, std::optional<std::string> file, std::optional<size_t> game = std::nullopt);

  std::optional<std::string> ChooseFile(const FileDialogOptions&) override { return file_; }
  void ShowMessage(const Message& message) override { messages_.push_back(message); }
  void ShowStatus(const std::string& text) override { status_ = text; }
  int SelectedFace() override { return mark_; }
  int ShownFaceCount() override { return itemCount_; }
  void ShowFaces() override;
  // The page opens save states only.
  std::optional<GameSource> ChosenSource() override { return GameSource::Emulator; }
  std::optional<size_t> ChooseGame(const std::vector<std::string>& candidates) override;

  // As many faces are shown as the session has textures.
  void SetItemCountSource(const int* textureCount) { textureCount_ = textureCount; }

 private:
  std::vector<Message> messages_;
  std::string status_;
  std::vector<std::string> gameQuestion_;
  std::optional<size_t> gameAnswer_;
  std::optional<std::string> file_;
  int mark_ = -1;
  const int* textureCount_ = nullptr;
  int itemCount_ = 0;
  int rebuilds_ = 0;
};

}  // namespace visograft
