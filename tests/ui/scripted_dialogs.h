// Answers the window's dialogs from a script and records everything it was shown, message
// boxes as they would read on the screen.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QThread>
#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/desktop_dialogs.h"
#include "ui/dialog_answerer.h"

namespace visograft::testing {

// Implements DialogAnswerer without showing any window. Each method records what it was asked in
// its vector, then pops the next scripted answer from the front of its deque, so a test queues
// answers in the order the window will ask.
class ScriptedDialogs : public DialogAnswerer {
 public:
  // One message or question as read from the box built for it: caption and text come from the
  // QMessageBox, so they match what a user would see.
  struct Shown {
    QString caption;
    QString text;
    bool ownedByWindow = false;
    bool onWindowThread = false;  // the thread the application's widgets live on
  };
  struct Modal {
    QString title;
    QStringList texts;
  };

  std::deque<std::optional<std::string>> fileAnswers;  // nullopt: cancelled
  std::vector<FileDialogOptions> fileDialogs;
  std::function<void(const FileDialogOptions&)> onFileDialog;
  std::vector<Shown> messages;
  std::function<void(const Shown&)> onMessage;
  std::deque<bool> questionAnswers;  // true: Yes; none left: No
  std::vector<Shown> questions;
  std::function<void(QDialog&)> onModal;
  std::vector<Modal> modals;
  std::deque<QString> popupChoices;  // the text of the entry to pick; none: the menu is dismissed
  std::vector<QStringList> popups;   // each menu shown, "-" for a separator

  std::deque<size_t> choiceAnswers;  // the index of the button; none left: the last (Escape)
  std::vector<std::vector<std::string>> choiceButtons;
  std::deque<std::optional<int>> numberAnswers;  // nullopt or none left: cancelled
  std::vector<Shown> numberQuestions;

  std::vector<bool> fileDialogsOnWindowThread;
  std::deque<std::optional<size_t>> itemAnswers;  // none left: cancelled
  // When set, answers every list instead of itemAnswers: for lists whose order a test cannot know.
  std::function<std::optional<size_t>(const std::vector<std::string>& items)> itemChooser;
  std::vector<std::string> itemTexts;  // the question asked with each list
  std::vector<std::vector<std::string>> itemQuestions;

  // Records the options and the thread before calling onFileDialog, so the hook can inspect them.
  // With no queued answer the dialog counts as cancelled.
  std::optional<std::string> ChooseFile(const FileDialogOptions& options, QWidget*) override {
    fileDialogs.push_back(options);
    fileDialogsOnWindowThread.push_back(OnWindowThread());
    if (onFileDialog) onFileDialog(options);
    if (fileAnswers.empty()) return std::nullopt;
    auto answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
  }

  // The box is built but never executed, and only its title and text are kept. onMessage sees the
  // entry after it has been appended.
  void ShowMessage(const Message& message, QWidget* owner) override {
    auto box = MakeMessageBox(message, owner);
    messages.push_back({box->windowTitle(), box->text(), owner != nullptr, OnWindowThread()});
    if (onMessage) onMessage(messages.back());
  }

  bool AskYesNo(const Message& question, QWidget* owner) override {
    auto box = MakeQuestionBox(question, owner);
    questions.push_back({box->windowTitle(), box->text(), owner != nullptr, OnWindowThread()});
    if (questionAnswers.empty()) return false;
    const bool yes = questionAnswers.front();
    questionAnswers.pop_front();
    return yes;
  }

  // With no buttons, last is 0, so the result is 0 whether or not an answer was queued. An
  // out-of-range answer is clamped: with three buttons, a queued 7 returns 2.
  size_t AskChoice(const Message& question, const std::vector<std::string>& buttons, QWidget* owner) override {
    auto box = MakeChoiceBox(question, buttons, owner);
    questions.push_back({box->windowTitle(), box->text(), owner != nullptr, OnWindowThread()});
    choiceButtons.push_back(buttons);
    const size_t last = buttons.empty() ? 0 : buttons.size() - 1;
    if (choiceAnswers.empty()) return last;
    const size_t answer = choiceAnswers.front();
    choiceAnswers.pop_front();
    return std::min(answer, last);
  }

  // The box is a plain message box, and the unnamed parameter is ignored. A queued answer outside
  // minimum..maximum counts as cancelled: with 1..10, a queued 12 returns nullopt and is still
  // consumed.
  std::optional<int> AskNumber(const Message& question, int minimum, int maximum, int, QWidget* owner) override {
    auto box = MakeMessageBox(question, owner);
    numberQuestions.push_back({box->windowTitle(), box->text(), owner != nullptr, OnWindowThread()});
    if (numberAnswers.empty()) return std::nullopt;
    std::optional<int> answer = numberAnswers.front();
    numberAnswers.pop_front();
    if (answer && (*answer < minimum || *answer > maximum)) return std::nullopt;
    return answer;
  }

  // While itemChooser is set, itemAnswers is left untouched, so queued answers wait for later
  // lists once the chooser is cleared. The items and question text are recorded either way.
  std::optional<size_t> ChooseItem(const Message& question, const std::vector<std::string>& items, QWidget*) override {
    itemQuestions.push_back(items);
    itemTexts.push_back(question.text);
    if (itemChooser) return itemChooser(items);
    if (itemAnswers.empty()) return std::nullopt;
    auto answer = itemAnswers.front();
    itemAnswers.pop_front();
    return answer;
  }

  // Compares against the thread of the QCoreApplication instance, so that instance must exist
  // before any dialog method runs.
  static bool OnWindowThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

  // Collects non-empty label texts, then every button text, in findChildren order. onModal then
  // gets the live dialog to act on, since it is never executed here.
  void RunModal(QDialog& dialog) override {
    Modal modal{dialog.windowTitle(), {}};
    for (QLabel* label : dialog.findChildren<QLabel*>())
      if (!label->text().isEmpty()) modal.texts << label->text();
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) modal.texts << button->text();
    modals.push_back(modal);
    if (onModal) onModal(dialog);
  }

  // Entries are recorded before choosing. Every action whose text equals the choice is triggered,
  // so duplicates fire more than once, and an unmatched choice is consumed without triggering
  // anything.
  void TrackPopupMenu(QMenu& menu, const QPoint&) override {
    QStringList entries;
    for (QAction* action : menu.actions()) entries << (action->isSeparator() ? QString("-") : action->text());
    popups.push_back(entries);
    if (popupChoices.empty()) return;
    const QString choice = popupChoices.front();
    popupChoices.pop_front();
    for (QAction* action : menu.actions())
      if (action->text() == choice) action->trigger();
  }

  // Substring match over messages only; questions and number prompts are not searched.
  bool Showed(const QString& text) const {
    for (const Shown& shown : messages)
      if (shown.text.contains(text)) return true;
    return false;
  }
};

}  // namespace visograft::testing
