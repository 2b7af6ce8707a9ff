/*
 * Implements the desktop DialogAnswerer with Qt dialogs, plus builders that create file dialogs
 * and message boxes without showing them. ChooseFile builds a QFileDialog through MakeFileDialog,
 * seeded with the folder and filter WindowSettings kept for the subject, and writes the new choice
 * back once the dialog is accepted. Every message, question and choice box goes through MakeBox,
 * which sets caption and plain text and widens the box for its caption. Choice buttons carry their
 * index in a property so AskChoice can map the pressed button back, and a path given to
 * AnswerNextOpen answers the next open dialog without showing one.
 */
#include "ui/desktop_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QInputDialog>
#include <QSpacerItem>
#include <QStyle>
#include <algorithm>

#include "common/file_identity.h"
#include "ui/window_settings.h"

namespace visograft {

QStringList QtNameFilters(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  QStringList filters;
  // Pieces are taken in pairs: "A|*.a|B|*.b|" splits into "A", "*.a", "B", "*.b" and an empty
  // piece, and that last piece, having no partner, is dropped, as is any unpaired description.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    QString patterns = parts[i + 1].trimmed();
    if (description.isEmpty() && patterns.isEmpty()) continue;
    // Patterns listed as "*.bmp;*.png" become "*.bmp *.png", the separator Qt expects.
    patterns.replace(';', ' ');
    // Qt takes the patterns from the parentheses of the description.
    if (description.contains('(') && description.endsWith(')')) filters << description;
    else filters << QString("%1 (%2)").arg(description, patterns).trimmed();
  }
  return filters;
}

QString MessageText(const Message& message) {
  return QString::fromStdString(message.text).replace("\r\n", "\n");
}

QString MessageCaption(const Message& message) {
  return QString::fromStdString(message.caption.value_or(kApplicationName));
}

QString SubjectKey(FileDialogOptions::Subject subject) {
  switch (subject) {
    case FileDialogOptions::Subject::SaveState: return "saveState";
    case FileDialogOptions::Subject::FacePicture: return "facePicture";
    case FileDialogOptions::Subject::Picture: return "picture";
    case FileDialogOptions::Subject::FaceFolder: return "faceFolder";
  }
  // Reached only for a subject value outside the enumerators.
  return "other";
}

namespace {

// The extension of a filter's first pattern: "png" for "PNG Image (*.png)"; empty for "*".
QString FilterExtension(const QString& filter) {
  const qsizetype star = filter.indexOf("*.");
  if (star < 0) return {};
  qsizetype end = star + 2;
  while (end < filter.size() && filter[end].isLetterOrNumber()) ++end;
  return filter.mid(star + 2, end - star - 2);
}

}  // namespace

std::unique_ptr<QFileDialog> MakeFileDialog(const FileDialogOptions& options, QWidget* owner, const QString& folder,
                                            const QString& filter) {
  auto dialog = std::make_unique<QFileDialog>(owner);
  if (!folder.isEmpty()) dialog->setDirectory(folder);
  // A folder dialog returns early with no filters, suffix or initial name.
  if (options.kind == FileDialogOptions::Kind::Folder) {
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    return dialog;
  }
  const bool save = options.kind == FileDialogOptions::Kind::Save;
  dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // An open dialog takes any name too: the command says itself when the file is not there.
  dialog->setFileMode(QFileDialog::AnyFile);
  // This suffix holds until a remembered filter or a filter picked in the dialog replaces it.
  dialog->setDefaultSuffix(QString::fromStdString(options.defaultExtension));
  const QStringList filters = QtNameFilters(options.filter);
  dialog->setNameFilters(filters);
  // A name typed without an extension takes the one of the filter chosen, so picking the PNG
  // filter saves a PNG.
  QFileDialog* shown = dialog.get();
  // The dialog itself is the connection's context, so the connection ends with the dialog and the
  // captured pointer is never used after it.
  QObject::connect(shown, &QFileDialog::filterSelected, shown, [shown](const QString& chosen) {
    const QString extension = FilterExtension(chosen);
    if (!extension.isEmpty()) shown->setDefaultSuffix(extension);
  });
  // Qt's overwrite question appears only for a save that asked for it; ChooseFile may turn it off
  // again to ask its own.
  dialog->setOption(QFileDialog::DontConfirmOverwrite, !(save && options.promptOverwrite));
  QString name = QString::fromStdString(options.initialName);
  // The picture type chosen last stays chosen, and a name offered for saving follows it.
  if (filters.contains(filter)) {
    dialog->selectNameFilter(filter);
    const QString extension = FilterExtension(filter);
    if (!extension.isEmpty()) {
      dialog->setDefaultSuffix(extension);
      // "face.bmp" with the PNG filter remembered becomes "face.png"; only the last extension is
      // replaced, so "a.b.bmp" becomes "a.b.png".
      if (save && !name.isEmpty()) name = QFileInfo(name).completeBaseName() + "." + extension;
    }
  }
  dialog->selectFile(name);
  return dialog;
}

int CaptionWidth(const QString& caption) {
  QFont font = QApplication::font("QMessageBox");
  font.setBold(true);
  const int titleBar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
  // The caption's width plus three title-bar heights, each taken as at least 20 pixels, leaving
  // room for the icon and the buttons.
  return QFontMetrics(font).horizontalAdvance(caption) + 3 * std::max(titleBar, 20);
}

namespace {

std::unique_ptr<QMessageBox> MakeBox(const Message& message, QWidget* owner, QMessageBox::StandardButtons buttons) {
  auto box = std::make_unique<QMessageBox>(owner);
  box->setIcon(QMessageBox::NoIcon);
  box->setWindowTitle(MessageCaption(message));
  box->setTextFormat(Qt::PlainText);
  box->setText(MessageText(message));
  box->setStandardButtons(buttons);
  // The box sizes itself to its layout's minimum width when shown, and the window manager cuts
  // a caption wider than that: a strut across the layout's rows keeps room for it.
  if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
    grid->addItem(new QSpacerItem(CaptionWidth(box->windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  return box;
}

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(const Message& message, QWidget* owner) {
  return MakeBox(message, owner, QMessageBox::Ok);
}

std::unique_ptr<QMessageBox> MakeQuestionBox(const Message& question, QWidget* owner) {
  auto box = MakeBox(question, owner, QMessageBox::Yes | QMessageBox::No);
  // Enter and Escape both give No, so a question is never confirmed by accident.
  box->setDefaultButton(QMessageBox::No);
  box->setEscapeButton(QMessageBox::No);
  return box;
}

std::unique_ptr<QMessageBox> MakeChoiceBox(const Message& question, const std::vector<std::string>& buttons,
                                           QWidget* owner) {
  auto box = MakeBox(question, owner, QMessageBox::NoButton);
  for (size_t i = 0; i < buttons.size(); ++i) {
    QPushButton* button = box->addButton(QString::fromStdString(buttons[i]), QMessageBox::ActionRole);
    // The index stored here is what AskChoice reads back; with a single button it is both default
    // and escape.
    button->setProperty("choice", qulonglong(i));
    if (i == 0) box->setDefaultButton(button);
    if (i + 1 == buttons.size()) box->setEscapeButton(button);
  }
  return box;
}

std::optional<std::string> DesktopDialogs::ChooseFile(const FileDialogOptions& options, QWidget* owner) {
  // Only an open dialog takes the queued path, and only once; save and folder dialogs are still
  // shown.
  if (options.kind == FileDialogOptions::Kind::Open && nextOpen_) {
    std::optional<std::string> path = std::move(nextOpen_);
    nextOpen_.reset();
    return path;
  }
  const QString subject = SubjectKey(options.subject);
  // With a file to keep, the overwrite question comes after the check for that file, here.
  const bool askOverwrite =
      options.kind == FileDialogOptions::Kind::Save && options.promptOverwrite && !options.keepFile.empty();
  for (;;) {
    std::unique_ptr<QFileDialog> dialog =
        settings_ != nullptr
            ? MakeFileDialog(options, owner, settings_->LastFolder(subject), settings_->LastFilter(subject))
            : MakeFileDialog(options, owner);
    // The check is done below instead, so a chosen file that is keepFile itself gets no question.
    if (askOverwrite) dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    // Cancelling or accepting with nothing selected gives no path.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return std::nullopt;
    const QString chosen = dialog->selectedFiles().first();
    if (settings_ != nullptr) {
      const bool folder = options.kind == FileDialogOptions::Kind::Folder;
      // A folder dialog remembers the folder chosen, a file dialog the folder holding the file.
      // This happens before the overwrite question, so answering No still reopens where the user
      // just was.
      settings_->RememberDialog(subject, folder ? chosen : QFileInfo(chosen).absolutePath(),
                                folder ? QString() : dialog->selectedNameFilter());
    }
    if (askOverwrite && QFileInfo::exists(chosen) && !SameFileOnDisk(chosen.toStdString(), options.keepFile)) {
      const Message question{QFileInfo(chosen).fileName().toStdString() + " already exists.\r\nDo you want to replace it?",
                             dialog->windowTitle().toStdString(), true};
      // The loop rebuilds the dialog from the settings just stored.
      if (!AskYesNo(question, owner)) continue;  // back to the dialog, as Qt's own question does
    }
    return chosen.toStdString();
  }
}

void DesktopDialogs::ShowMessage(const Message& message, QWidget* owner) {
  MakeMessageBox(message, owner)->exec();
}

bool DesktopDialogs::AskYesNo(const Message& question, QWidget* owner) {
  // Any result other than Yes, closing the box included, counts as No.
  return MakeQuestionBox(question, owner)->exec() == QMessageBox::Yes;
}

std::optional<size_t> DesktopDialogs::ChooseItem(const Message& question, const std::vector<std::string>& items,
                                                 QWidget* owner) {
  QStringList names;
  for (const std::string& item : items) names << QString::fromStdString(item);
  bool ok = false;
  const QString chosen =
      QInputDialog::getItem(owner, MessageCaption(question), MessageText(question), names, 0, false, &ok);
  // Cancel leaves ok false.
  if (!ok) return std::nullopt;
  // The text is looked up by name, so items with the same name give the first one's index.
  const qsizetype index = names.indexOf(chosen);
  if (index < 0) return std::nullopt;
  return size_t(index);
}

size_t DesktopDialogs::AskChoice(const Message& question, const std::vector<std::string>& buttons,
                                                QWidget* owner) {
  auto box = MakeChoiceBox(question, buttons, owner);
  box->exec();
  QAbstractButton* pressed = box->clickedButton();
  const size_t last = buttons.empty() ? 0 : buttons.size() - 1;
  // No button pressed, such as a box closed without one, counts as the last button; with no
  // buttons the answer is 0.
  if (pressed == nullptr || !pressed->property("choice").isValid()) return last;
  return size_t(pressed->property("choice").toULongLong());
}

std::optional<int> DesktopDialogs::AskNumber(const Message& question, int minimum, int maximum, int value,
                                             QWidget* owner) {
  bool ok = false;
  // Qt keeps the answer within minimum and maximum, stepping by 1.
  const int chosen =
      QInputDialog::getInt(owner, MessageCaption(question), MessageText(question), value, minimum, maximum, 1, &ok);
  if (!ok) return std::nullopt;
  return chosen;
}

void DesktopDialogs::RunModal(QDialog& dialog) { dialog.exec(); }

void DesktopDialogs::TrackPopupMenu(QMenu& menu, const QPoint& screenPosition) {
  menu.exec(screenPosition);  // runs the picked action itself
}

}  // namespace visograft
