// A scripted front end for tests: answers dialogs from a queue and records everything shown.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/front_end.h"

namespace visograft::testing {

class FakeFrontEnd : public FrontEnd {
 public:
  std::deque<std::optional<std::string>> fileAnswers;  // nullopt answers as "cancelled"
  std::vector<FileDialogOptions> dialogs;
  std::vector<Message> messages;
  std::vector<std::string> statusHistory;
  int selectedFace = -1;
  int shownFaceCount = 0;
  int facesShown = 0;  // how often the faces were shown anew
  std::optional<GameSource> chosenSource = GameSource::Emulator;
  const int* textureCount = nullptr;  // the faces shown follow the session's count

  std::optional<std::string> ChooseFile(const FileDialogOptions& options) override {
    dialogs.push_back(options);
    if (fileAnswers.empty()) return std::nullopt;
    auto answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
  }
  void ShowMessage(const Message& message) override { messages.push_back(message); }
  void ShowStatus(const std::string& text) override { statusHistory.push_back(text); }
  int SelectedFace() override { return selectedFace; }
  int ShownFaceCount() override { return shownFaceCount; }
  void ShowFaces() override {
    ++facesShown;
    selectedFace = -1;
    if (textureCount) shownFaceCount = *textureCount;
  }
  std::vector<int> changedFaces;  // each face shown after a change in place, in turn
  void ShowChangedFace(int index) override { changedFaces.push_back(index); }
  std::optional<GameSource> ChosenSource() override { return chosenSource; }
  std::deque<std::optional<size_t>> gameAnswers;  // nullopt answers as "cancelled"
  std::vector<std::vector<std::string>> gameQuestions;
  std::optional<size_t> ChooseGame(const std::vector<std::string>& candidates) override {
    gameQuestions.push_back(candidates);
    if (gameAnswers.empty()) return std::nullopt;
    auto answer = gameAnswers.front();
    gameAnswers.pop_front();
    return answer;
  }

  std::string status() const { return statusHistory.empty() ? "" : statusHistory.back(); }
};

}  // namespace visograft::testing
