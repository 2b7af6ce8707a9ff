// The window's side of the commands: dialogs and messages through the window's dialog
// answerer, the status line, the faces and the choice of source through the window itself.
// A command may run as the window's job: every call is then carried out on the window's thread,
// and the worker, waiting for its answer, lends the session back to the window meanwhile.
#pragma once

#include "app/front_end.h"

namespace visograft {

class CMainDlg;
class DialogAnswerer;
class WindowJob;

class QtFrontEnd : public FrontEnd {
 public:
  QtFrontEnd(CMainDlg& window, DialogAnswerer& dialogs, WindowJob& job) : window_(window), dialogs_(dialogs), job_(job) {}

  std::optional<std::string> ChooseFile(const FileDialogOptions& options) override;
  void ShowMessage(const Message& message) override;
  void ShowStatus(const std::string& text) override;
  int SelectedFace() override;
  int ShownFaceCount() override;
  void ShowFaces() override;
  void ShowChangedFace(int index) override;
  std::optional<GameSource> ChosenSource() override;
  std::optional<size_t> ChooseGame(const std::vector<std::string>& candidates) override;

 private:
  CMainDlg& window_;
  DialogAnswerer& dialogs_;
  WindowJob& job_;

  // Runs call on the window's thread and returns its result.
  template <typename Call>
  auto OnWindowThread(Call call) -> decltype(call());
};

}  // namespace visograft
