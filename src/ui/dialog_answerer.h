// Everything modal the window shows: file dialogs, message boxes, the About box and the
// right-click menu. The desktop answers with real dialogs; tests answer from a script.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/front_end.h"

class QDialog;
class QMenu;
class QPoint;
class QWidget;

namespace visograft {

class DialogAnswerer {
 public:
  virtual ~DialogAnswerer() = default;
  // The full path chosen, or nothing when cancelled.
  virtual std::optional<std::string> ChooseFile(const FileDialogOptions& options, QWidget* owner) = 0;
  // Returns once the box is dismissed. owner is null for a box of its own.
  virtual void ShowMessage(const Message& message, QWidget* owner) = 0;
  // A question with the buttons Yes and No; true for Yes. No is what Enter or closing the box
  // gives.
  virtual bool AskYesNo(const Message& question, QWidget* owner) = 0;
  // A question with a list to choose one item from; the index chosen, or nothing when cancelled.
  // An answerer that shows no lists answers nothing, and the command goes on as if cancelled.
  virtual std::optional<size_t> ChooseItem(const Message& question, const std::vector<std::string>& items,
                                           QWidget* owner) {
    (void)question, (void)items, (void)owner;
    return std::nullopt;
  }
  // A question answered with one of several buttons: the index of the one pressed. The first is
  // the default; Escape or closing the box presses the last, and so does an answerer that
  // shows no such boxes.
  virtual size_t AskChoice(const Message& question, const std::vector<std::string>& buttons, QWidget* owner) {
    (void)question, (void)owner;
    return buttons.empty() ? 0 : buttons.size() - 1;
  }
  // A whole number from minimum to maximum, offered at value; nothing when cancelled, or from
  // an answerer that asks for none.
  virtual std::optional<int> AskNumber(const Message& question, int minimum, int maximum, int value, QWidget* owner) {
    (void)question, (void)minimum, (void)maximum, (void)value, (void)owner;
    return std::nullopt;
  }
  // Runs a dialog modally and returns when it has closed.
  virtual void RunModal(QDialog& dialog) = 0;
  // Shows the menu at a screen position and runs the command the user picks, if any.
  virtual void TrackPopupMenu(QMenu& menu, const QPoint& screenPosition) = 0;
};

}  // namespace visograft
