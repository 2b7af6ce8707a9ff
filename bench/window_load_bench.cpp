// Times the desktop window on the offscreen platform from the load command to the thumbnails
// shown: a save-state load as the user waits for it, each run in a new window with a cache
// folder of its own.
//
//   window_load_bench SAVE_STATE.pj CACHE_FOLDER [runs]
//
// Prints each run's time and the median in milliseconds; fails unless every run shows as many
// thumbnails as the load found textures.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "ui/dialog_answerer.h"
#include "ui/main_dlg.h"
#include "ui/thumbnail_list.h"

namespace {

using namespace visograft;

// Every open dialog is answered with the save state; anything the load says is printed.
class BenchDialogs : public DialogAnswerer {
 public:
  explicit BenchDialogs(std::string path) : path_(std::move(path)) {}
  std::optional<std::string> ChooseFile(const FileDialogOptions&, QWidget*) override { return path_; }
  void ShowMessage(const Message& message, QWidget*) override {
    std::fprintf(stderr, "message: %s\n", message.text.c_str());
  }
  bool AskYesNo(const Message&, QWidget*) override { return true; }
  void RunModal(QDialog&) override {}
  void TrackPopupMenu(QMenu&, const QPoint&) override {}

 private:
  std::string path_;
};

// A window whose commands return at once waits for its job; an older one has none.
template <typename Window>
void WaitForLoad(Window& window) {
  if constexpr (requires { window.WaitForJob(); }) window.WaitForJob();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: window_load_bench SAVE_STATE.pj CACHE_FOLDER [runs]\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  const std::string statePath = argv[1];
  const std::filesystem::path cacheRoot = argv[2];
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 11;

  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    Session session;
    session.cache = TextureCache((cacheRoot / ("run" + std::to_string(run))).string());
    session.ExeFolder = (cacheRoot / "exe").string();
    std::filesystem::create_directories(session.ExeFolder);
    BenchDialogs dialogs(statePath);
    auto window = std::make_unique<CMainDlg>(session, dialogs);
    window->OnInitDialog();
    window->show();
    QApplication::processEvents();

    const auto start = std::chrono::steady_clock::now();
    window->LoadGameTextures();
    WaitForLoad(*window);
    // Shown: the list has painted its thumbnails.
    window->TextureList()->viewport()->repaint();
    const auto end = std::chrono::steady_clock::now();

    const int items = window->TextureList()->ItemCount();
    if (items != session.TextureCount || items == 0) {
      std::fprintf(stderr, "run %d: %d thumbnails for %d textures\n", run, items, session.TextureCount);
      return 1;
    }
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    std::printf("run %2d: %8.2f ms, %d thumbnails\n", run, times.back(), items);
    window->hide();
    window.reset();
  }
  std::sort(times.begin(), times.end());
  std::printf("median %.2f ms\n", times[times.size() / 2]);
  return 0;
}
