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
  int selectionMark = -1;
  int itemCount = 0;
  int rebuilds = 0;
  int sourceMode = 0;
  const int* textureCount = nullptr;  // the list follows the session's count on a rebuild

  std::optional<std::string> ChooseFile(const FileDialogOptions& options) override {
    dialogs.push_back(options);
    if (fileAnswers.empty()) return std::nullopt;
    auto answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
  }
  void ShowMessage(const Message& message) override { messages.push_back(message); }
  void SetStatus(const std::string& text) override { statusHistory.push_back(text); }
  int SelectionMark() override { return selectionMark; }
  int ListItemCount() override { return itemCount; }
  void RebuildTextureList() override {
    ++rebuilds;
    selectionMark = -1;
    if (textureCount) itemCount = *textureCount;
  }
  int PullSourceMode() override { return sourceMode; }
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
