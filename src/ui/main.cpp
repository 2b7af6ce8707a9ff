// visograft: the desktop application. Shows the About box, then the main window, and ends when
// the window closes.
//
//   visograft [--open SAVE_STATE.pj]
//
// --open loads the named save state as soon as the window is up, as "Load Game Textures" with
// that file chosen would (the About box still comes first). Without it nothing is loaded.
// Environment: VISOGRAFT_LINK names the console link (see the command-line tool's --link),
// VISOGRAFT_CACHE_DIR the folder of the cache bitmaps. The window's size and place, its recent
// files and the dialogs' folders are kept in $XDG_CONFIG_HOME/visograft/visograft.ini.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/front_end.h"
#include "app/session.h"
#include "app/texture_cache.h"
#include "ui/desktop_dialogs.h"
#include "ui/main_dlg.h"
#include "ui/window_settings.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(visograft::kApplicationName);
  // The About box closes before the main window opens; that must not end the program.
  QApplication::setQuitOnLastWindowClosed(false);

  std::string openPath;
  const QStringList arguments = QApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--open" && i + 1 < arguments.size()) {
      openPath = arguments[++i].toStdString();
    } else {
      std::fprintf(stderr, "usage: visograft [--open SAVE_STATE.pj]\n");
      return 2;
    }
  }

  visograft::Session session;
  session.cache = visograft::TextureCache(visograft::TextureCache::DefaultFolder());
  if (const char* link = std::getenv("VISOGRAFT_LINK")) session.linkOptions.linkText = link;

  visograft::WindowSettings settings(visograft::WindowSettings::DefaultPath());
  visograft::DesktopDialogs dialogs(&settings);
  visograft::CMainDlg window(session, dialogs, &settings);
  std::function<void()> afterInit;
  if (!openPath.empty()) {
    dialogs.AnswerNextOpen(openPath);
    afterInit = [&window] { window.LoadGameTextures(); };
  }
  window.DoModal(afterInit);
  return 0;
}
