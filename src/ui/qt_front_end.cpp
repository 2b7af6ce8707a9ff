#include "ui/qt_front_end.h"

#include <QLabel>
#include <QThread>
#include <type_traits>

#include "ui/dialog_answerer.h"
#include "ui/main_dlg.h"
#include "ui/thumbnail_list.h"
#include "ui/window_job.h"

namespace visograft {

// Directly when already there, otherwise queued to the window while the calling worker waits,
// the session lent to the window for that while.
// Widgets and the dialogs' answerer are only ever touched from the window's thread.
template <typename Call>
auto QtFrontEnd::OnWindowThread(Call call) -> decltype(call()) {
  if (QThread::currentThread() == window_.thread()) return call();
  using Result = decltype(call());
  if constexpr (std::is_void_v<Result>) {
    QMetaObject::invokeMethod(&window_, [&] { job_.RunLent(call); }, Qt::BlockingQueuedConnection);
  } else {
    Result result{};
    QMetaObject::invokeMethod(&window_, [&] { job_.RunLent([&] { result = call(); }); }, Qt::BlockingQueuedConnection);
    return result;
  }
}

std::optional<std::string> QtFrontEnd::ChooseFile(const FileDialogOptions& options) {
  return OnWindowThread([&] { return dialogs_.ChooseFile(options, &window_); });
}

void QtFrontEnd::ShowMessage(const Message& message) {
  OnWindowThread([&] { dialogs_.ShowMessage(message, message.ownedByWindow ? &window_ : nullptr); });
}

std::optional<size_t> QtFrontEnd::ChooseGame(const std::vector<std::string>& candidates) {
  const Message question{"This save state carries no ROM header, and its memory fits more than one game.\r\n"
                         "Which game is it?",
                         "Choose Game", true};
  return OnWindowThread([&] { return dialogs_.ChooseItem(question, candidates, &window_); });
}

void QtFrontEnd::ShowStatus(const std::string& text) {
  OnWindowThread([&] {
    window_.m_statusText = QString::fromStdString(text);
    window_.UpdateData(false);
    // A command run on the window's thread goes on at once: the text must show before.
    window_.StatusLabel()->repaint();
  });
}

int QtFrontEnd::SelectedFace() {
  return OnWindowThread([&] { return window_.TextureList()->SelectionMark(); });
}

int QtFrontEnd::ShownFaceCount() {
  return OnWindowThread([&] { return window_.TextureList()->ItemCount(); });
}

void QtFrontEnd::ShowFaces() {
  OnWindowThread([&] { window_.RebuildTextureList(); });
}

void QtFrontEnd::ShowChangedFace(int index) {
  OnWindowThread([&] { window_.RefreshFace(index); });
}

std::optional<GameSource> QtFrontEnd::ChosenSource() {
  const int mode = OnWindowThread([&] {
    window_.UpdateData(true);
    return window_.m_sourceMode;
  });
  if (mode == int(GameSource::Emulator)) return GameSource::Emulator;
  if (mode == int(GameSource::Console)) return GameSource::Console;
  return std::nullopt;
}

}  // namespace visograft
