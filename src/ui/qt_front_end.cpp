#include "ui/qt_front_end.h"

#include <QLabel>
#include <QThread>
#include <type_traits>

#include "ui/dialog_answerer.h"
#include "ui/main_dlg.h"
#include "ui/thumbnail_list.h"

namespace visograft {

namespace {

// Runs call on the window's thread and returns its result: directly when already there,
// otherwise queued to the window while the calling worker waits. Widgets and the dialogs'
// answerer are only ever touched from the window's thread.
template <typename Call>
auto OnWindowThread(QObject& window, Call call) -> decltype(call()) {
  if (QThread::currentThread() == window.thread()) return call();
  using Result = decltype(call());
  if constexpr (std::is_void_v<Result>) {
    QMetaObject::invokeMethod(&window, call, Qt::BlockingQueuedConnection);
  } else {
    Result result{};
    QMetaObject::invokeMethod(&window, [&] { result = call(); }, Qt::BlockingQueuedConnection);
    return result;
  }
}

}  // namespace

std::optional<std::string> QtFrontEnd::ChooseFile(const FileDialogOptions& options) {
  return OnWindowThread(window_, [&] { return dialogs_.ChooseFile(options, &window_); });
}

void QtFrontEnd::ShowMessage(const Message& message) {
  OnWindowThread(window_, [&] { dialogs_.ShowMessage(message, message.ownedByWindow ? &window_ : nullptr); });
}

std::optional<size_t> QtFrontEnd::ChooseGame(const std::vector<std::string>& candidates) {
  const Message question{"This save state carries no ROM header, and its memory fits more than one game.\r\n"
                         "Which game is it?",
                         "Choose Game", true};
  return OnWindowThread(window_, [&] { return dialogs_.ChooseItem(question, candidates, &window_); });
}

void QtFrontEnd::SetStatus(const std::string& text) {
  OnWindowThread(window_, [&] {
    window_.m_statusText = QString::fromStdString(text);
    window_.UpdateData(false);
    // A command run on the window's thread goes on at once: the text must show before.
    window_.StatusLabel()->repaint();
  });
}

int QtFrontEnd::SelectionMark() {
  return OnWindowThread(window_, [&] { return window_.TextureList()->SelectionMark(); });
}

int QtFrontEnd::ListItemCount() {
  return OnWindowThread(window_, [&] { return window_.TextureList()->ItemCount(); });
}

void QtFrontEnd::RebuildTextureList() {
  OnWindowThread(window_, [&] { window_.RebuildTextureList(); });
}

int QtFrontEnd::PullSourceMode() {
  return OnWindowThread(window_, [&] {
    window_.UpdateData(true);
    return window_.m_sourceMode;
  });
}

}  // namespace visograft
