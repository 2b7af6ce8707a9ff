// The real dialogs of the desktop: QFileDialog and QMessageBox built from the program's own
// dialog options and message texts.
#pragma once

#include <QStringList>
#include <memory>
#include <optional>
#include <string>

#include "ui/dialog_answerer.h"

class QFileDialog;
class QMessageBox;

namespace visograft {

// "Project 64 Save State (*.pj)|*.pj|" becomes {"Project 64 Save State (*.pj)"}: each pair of
// description and patterns becomes one Qt name filter.
QStringList QtNameFilters(const std::string& filter);
// "\r\n" shows as a line break.
QString MessageText(const Message& message);
// The message's own caption, or the application's name when it has none.
QString MessageCaption(const Message& message);

// How wide a box must be for its caption to show whole in its title bar: the text in a bold
// dialog font, with room for the window manager's icon and close button.
int CaptionWidth(const QString& caption);

// Built but not shown, so that their settings can be checked. A box is at least as wide as its
// caption needs. A file dialog opens in folder when one is given, and with filter chosen when
// it is one of its own (a save dialog's name then takes that filter's extension).
std::unique_ptr<QFileDialog> MakeFileDialog(const FileDialogOptions& options, QWidget* owner,
                                            const QString& folder = {}, const QString& filter = {});
// The name under which the dialogs of this subject keep their folder and filter.
QString SubjectKey(FileDialogOptions::Subject subject);
std::unique_ptr<QMessageBox> MakeMessageBox(const Message& message, QWidget* owner);
std::unique_ptr<QMessageBox> MakeQuestionBox(const Message& question, QWidget* owner);
// A question with these buttons, the first the default, the last what Escape or closing gives.
std::unique_ptr<QMessageBox> MakeChoiceBox(const Message& question, const std::vector<std::string>& buttons,
                                           QWidget* owner);

class WindowSettings;

class DesktopDialogs : public DialogAnswerer {
 public:
  // settings, when given, keeps for each subject the folder and the filter last chosen.
  explicit DesktopDialogs(WindowSettings* settings = nullptr) : settings_(settings) {}

  std::optional<std::string> ChooseFile(const FileDialogOptions& options, QWidget* owner) override;
  void ShowMessage(const Message& message, QWidget* owner) override;
  bool AskYesNo(const Message& question, QWidget* owner) override;
  std::optional<size_t> ChooseItem(const Message& question, const std::vector<std::string>& items,
                                   QWidget* owner) override;
  size_t AskChoice(const Message& question, const std::vector<std::string>& buttons,
                                  QWidget* owner) override;
  std::optional<int> AskNumber(const Message& question, int minimum, int maximum, int value, QWidget* owner) override;
  void RunModal(QDialog& dialog) override;
  void TrackPopupMenu(QMenu& menu, const QPoint& screenPosition) override;

  // The next open-file dialog is answered with this path instead of being shown: how a save
  // state named on the command line is loaded at start-up.
  void AnswerNextOpen(std::string path) { nextOpen_ = std::move(path); }

 private:
  std::optional<std::string> nextOpen_;
  WindowSettings* settings_ = nullptr;
};

}  // namespace visograft
