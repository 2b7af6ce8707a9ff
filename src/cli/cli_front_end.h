// The front end of the command-line tool: dialogs are answered from the arguments, messages go
// to standard error as "<caption>: <text>", and the status line is kept for the final report.
#pragma once

#include <deque>
#include <ostream>
#include <string>

#include "app/front_end.h"

namespace visograft {

class CliFrontEnd : public FrontEnd {
 public:
  explicit CliFrontEnd(std::ostream& errors) : errors_(errors) {}

  // The answers that the next file dialogs get, in order; a dialog with none left is cancelled.
  void QueueFileAnswer(std::string path) { fileAnswers_.push_back(std::move(path)); }
  void SetSourceMode(SourceMode mode) { sourceMode_ = mode; }
  void SetSelectionMark(int mark) { selectionMark_ = mark; }

  const std::string& status() const { return status_; }
  bool shownMessage() const { return shownMessage_; }

  std::optional<std::string> ChooseFile(const FileDialogOptions& options) override;
  void ShowMessage(const Message& message) override;
  void SetStatus(const std::string& text) override { status_ = text; }
  int SelectionMark() override { return selectionMark_; }
  int ListItemCount() override { return itemCount_; }
  void RebuildTextureList() override;
  int PullSourceMode() override { return int(sourceMode_); }

  // The list has as many items as the session has textures after a rebuild.
  void SetItemCountSource(const int* textureCount) { textureCount_ = textureCount; }

 private:
  std::ostream& errors_;
  std::deque<std::string> fileAnswers_;
  SourceMode sourceMode_ = SourceMode::Emulator;
  int selectionMark_ = -1;
  int itemCount_ = 0;
  const int* textureCount_ = nullptr;
  std::string status_;
  bool shownMessage_ = false;
};

}  // namespace visograft
