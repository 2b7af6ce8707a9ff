// The window's side of the commands: dialogs and messages through the window's dialog
// answerer, the status line, the list and the radio buttons through the window itself.
// A command may run on a worker thread: every call is then carried out on the window's thread,
// and the worker waits for its answer.
#pragma once

#include "app/front_end.h"

namespace visograft {

class CMainDlg;
class DialogAnswerer;

class QtFrontEnd : public FrontEnd {
 public:
  QtFrontEnd(CMainDlg& window, DialogAnswerer& dialogs) : window_(window), dialogs_(dialogs) {}

  std::optional<std::string> ChooseFile(const FileDialogOptions& options) override;
  void ShowMessage(const Message& message) override;
  void SetStatus(const std::string& text) override;
  int SelectionMark() override;
  int ListItemCount() override;
  void RebuildTextureList() override;
  int PullSourceMode() override;
  std::optional<size_t> ChooseGame(const std::vector<std::string>& candidates) override;

 private:
  CMainDlg& window_;
  DialogAnswerer& dialogs_;
};

}  // namespace visograft
