// The front end of the command-line tool: the commands take their files and records from the
// arguments, so no dialog is ever answered; messages go to standard error as
// "<caption>: <text>", and the status line is kept for the final report.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

#include "app/front_end.h"

namespace visograft {

class CliFrontEnd : public FrontEnd {
 public:
  explicit CliFrontEnd(std::ostream& errors) : errors_(errors) {}

  const std::string& status() const { return status_; }
  bool shownMessage() const { return shownMessage_; }

  // A dialog is cancelled: the tool's commands never ask for one.
  std::optional<std::string> ChooseFile(const FileDialogOptions&) override { return std::nullopt; }
  void ShowMessage(const Message& message) override;
  void ShowStatus(const std::string& text) override { status_ = text; }
  int SelectedFace() override { return -1; }
  int ShownFaceCount() override { return shownFaceCount_; }
  void ShowFaces() override;
  std::optional<GameSource> ChosenSource() override { return GameSource::Emulator; }

  // The faces shown are as many as the session has textures.
  void SetFaceCountSource(const int* textureCount) { textureCount_ = textureCount; }

  // One line on the error stream that says how far a long console command has got, rewritten in
  // place. It appears only once the command has run for kProgressAfter, so that quick commands
  // print nothing more than before, and changes at most every tenth of a second. A message
  // ends the line first, so that it starts a line of its own.
  static constexpr std::chrono::milliseconds kProgressAfter{1500};
  void ShowProgress(const std::string& text);
  void EndProgress();

 private:
  std::ostream& errors_;
  int shownFaceCount_ = 0;
  const int* textureCount_ = nullptr;
  std::string status_;
  bool shownMessage_ = false;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point progressShownAt_;
  size_t progressWidth_ = 0;  // 0: no progress line is open
  std::string latestProgress_;
  std::string shownProgress_;
  void WriteProgress(const std::string& text);
};

}  // namespace visograft
