#include "ui/desktop_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMenu>
#include <QMessageBox>
#include <QInputDialog>
#include <QSpacerItem>
#include <QStyle>
#include <algorithm>

namespace visograft {

QStringList QtNameFilters(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    QString patterns = parts[i + 1].trimmed();
    if (description.isEmpty() && patterns.isEmpty()) continue;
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

std::unique_ptr<QFileDialog> MakeFileDialog(const FileDialogOptions& options, QWidget* owner) {
  auto dialog = std::make_unique<QFileDialog>(owner);
  const bool save = options.kind == FileDialogOptions::Kind::Save;
  dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // An open dialog takes any name too: the command says itself when the file is not there.
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setDefaultSuffix(QString::fromStdString(options.defaultExtension));
  dialog->setNameFilters(QtNameFilters(options.filter));
  // A name typed without an extension takes the one of the filter chosen, so picking the PNG
  // filter saves a PNG.
  QFileDialog* shown = dialog.get();
  QObject::connect(shown, &QFileDialog::filterSelected, shown, [shown](const QString& filter) {
    const qsizetype star = filter.indexOf("*.");
    if (star < 0) return;
    qsizetype end = star + 2;
    while (end < filter.size() && filter[end].isLetterOrNumber()) ++end;
    if (end > star + 2) shown->setDefaultSuffix(filter.mid(star + 2, end - star - 2));
  });
  dialog->setOption(QFileDialog::DontConfirmOverwrite, !(save && options.promptOverwrite));
  dialog->selectFile(QString::fromStdString(options.initialName));
  return dialog;
}

int CaptionWidth(const QString& caption) {
  QFont font = QApplication::font("QMessageBox");
  font.setBold(true);
  const int titleBar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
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
  box->setDefaultButton(QMessageBox::No);
  box->setEscapeButton(QMessageBox::No);
  return box;
}

std::optional<std::string> DesktopDialogs::ChooseFile(const FileDialogOptions& options, QWidget* owner) {
  if (options.kind == FileDialogOptions::Kind::Open && nextOpen_) {
    std::optional<std::string> path = std::move(nextOpen_);
    nextOpen_.reset();
    return path;
  }
  std::unique_ptr<QFileDialog> dialog = MakeFileDialog(options, owner);
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return std::nullopt;
  return dialog->selectedFiles().first().toStdString();
}

void DesktopDialogs::ShowMessage(const Message& message, QWidget* owner) {
  MakeMessageBox(message, owner)->exec();
}

bool DesktopDialogs::AskYesNo(const Message& question, QWidget* owner) {
  return MakeQuestionBox(question, owner)->exec() == QMessageBox::Yes;
}

std::optional<size_t> DesktopDialogs::ChooseItem(const Message& question, const std::vector<std::string>& items,
                                                 QWidget* owner) {
  QStringList names;
  for (const std::string& item : items) names << QString::fromStdString(item);
  bool ok = false;
  const QString chosen =
      QInputDialog::getItem(owner, MessageCaption(question), MessageText(question), names, 0, false, &ok);
  if (!ok) return std::nullopt;
  const qsizetype index = names.indexOf(chosen);
  if (index < 0) return std::nullopt;
  return size_t(index);
}

void DesktopDialogs::RunModal(QDialog& dialog) { dialog.exec(); }

void DesktopDialogs::TrackPopupMenu(QMenu& menu, const QPoint& screenPosition) {
  menu.exec(screenPosition);  // runs the picked action itself
}

}  // namespace visograft
