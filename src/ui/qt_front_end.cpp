#include "ui/qt_front_end.h"

#include <QLabel>

#include "ui/dialog_answerer.h"
#include "ui/main_dlg.h"
#include "ui/thumbnail_list.h"

namespace visograft {

std::optional<std::string> QtFrontEnd::ChooseFile(const FileDialogOptions& options) {
  return dialogs_.ChooseFile(options, &window_);
}

void QtFrontEnd::ShowMessage(const Message& message) {
  dialogs_.ShowMessage(message, message.ownedByWindow ? &window_ : nullptr);
}

void QtFrontEnd::SetStatus(const std::string& text) {
  window_.m_statusText = QString::fromStdString(text);
  window_.UpdateData(false);
  // Commands run on the window's thread; the text must show before they go on.
  window_.StatusLabel()->repaint();
}

int QtFrontEnd::SelectionMark() { return window_.TextureList()->SelectionMark(); }

int QtFrontEnd::ListItemCount() { return window_.TextureList()->ItemCount(); }

void QtFrontEnd::RebuildTextureList() { window_.RebuildTextureList(); }

int QtFrontEnd::PullSourceMode() {
  window_.UpdateData(true);
  return window_.m_sourceMode;
}

}  // namespace visograft
