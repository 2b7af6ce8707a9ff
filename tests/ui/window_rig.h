// The main window as a test drives it: one run of the program in a folder of its own (session,
// scripted dialogs, the window), and the small files the window tests make.
#pragma once

#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "common/text_format.h"
#include "pictures/dib.h"
#include "sample/sample_save_state.h"
#include "support/session_console.h"
#include "simulator/console_factory.h"
#include "ui/dib_image.h"
#include "ui/image_list.h"
#include "ui/main_dlg.h"
#include "ui/scripted_dialogs.h"
#include "ui/thumbnail_list.h"
#include "ui/window_settings.h"

namespace visograft::testing {

inline std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void PutFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// What a thumbnail must look like when it is made from this cache bitmap.
inline QImage ThumbnailOf(const std::string& cachePath) {
  ImageList one;
  one.SetImageCount(1);
  CDib dib;
  MemoryDibFile file(FileBytes(cachePath));
  if (dib.Read(file) != 0) one.Replace(0, DibToImage(dib));
  return one.Image(0);
}

// A 16-bit bitmap of the given size: left half pure red, right half pure blue.
inline std::vector<uint8_t> TwoColourBitmap(int width, int height) {
  const uint32_t rowBytes = uint32_t((2 * width + 3) / 4 * 4);
  std::vector<uint8_t> bytes(54 + rowBytes * uint32_t(height), 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, uint32_t(bytes.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(width));
  put32(22, uint32_t(height));
  bytes[26] = 1;
  bytes[28] = 16;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint16_t colour = x < width / 2 ? 0x7C00 : 0x001F;
      const size_t at = 54 + size_t(y) * rowBytes + 2 * size_t(x);
      bytes[at] = uint8_t(colour);
      bytes[at + 1] = uint8_t(colour >> 8);
    }
  return bytes;
}

// One run of the program: a session, scripted dialogs and the window, in a folder of its own
// that also holds the executable's folder and the cache.
struct Rig {
  QTemporaryDir dir;
  Session session;
  ScriptedDialogs dialogs;
  std::unique_ptr<CMainDlg> window;

  // settings, when given, is what the window remembers between runs; else it remembers nothing.
  explicit Rig(WindowSettings* settings = nullptr) {
    std::filesystem::create_directories(Path("exe"));
    qputenv("VISOGRAFT_CACHE_DIR", QByteArray::fromStdString(Path("cache")));
    session.cache = TextureCache(TextureCache::DefaultFolder());
    session.ExeFolder = Path("exe");
    window = std::make_unique<CMainDlg>(session, dialogs, settings);
  }
  std::string Path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
  std::string CachePath(int i) const { return session.cache.CacheBitmapPath(i); }

  void Start() {
    window->OnInitDialog();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
  }
  std::string Sample(int textures, const std::string& name = "sample.pj", uint64_t seed = 1, int firstFace = 0) {
    SampleOptions options;
    options.textures = textures;
    options.seed = seed;
    options.firstFace = firstFace;
    auto bytes = MakeSampleSaveState(options);
    if (!bytes.ok()) qFatal("%s", bytes.message().c_str());
    PutFile(Path(name), bytes.value());
    return Path(name);
  }
  void Load(const std::string& path) {
    dialogs.fileAnswers.push_back(path);
    Run(ID_LOAD_GAME_TEXTURES);
  }
  // Runs a command as the menu does, and waits for the job it may have started.
  void Run(CommandId command) {
    window->Action(command)->trigger();
    window->WaitForJob();
  }

  // A first-game sample served by the simulated console, read with the Console button, with
  // the value box's pause of `sleepMs` before every seventh texture.
  // `link` is the simulator's link text up to its colon; `settings` goes on below the Sleep line.
  void PrepareConsoleLoad(int textures, int sleepMs, const std::string& link = "sim", const std::string& settings = "") {
    PutFile(Path("exe/quillface.ini"), Bytes("[COMMS]\nSleep=" + std::to_string(sleepMs) + settings));
    session.linkOptions.linkText = link + ":" + Sample(textures, "console.pj");
    QTest::mouseClick(window->ConsoleButton(), Qt::LeftButton);
  }
  SimulatedConsole& Simulator() { return *static_cast<LinkedConsole*>(testing::SessionConsole(session))->simulator(); }
  static std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
  // Replaces texture `item` with a two-colour bitmap of its size, as the list's menu does.
  void ReplaceFace(int item, const std::string& extension = ".bmp") {
    const TextureRecord& record = session.TextureTable[size_t(item)];
    const std::string face = Path("face" + std::to_string(item) + extension);
    PutFile(face, TwoColourBitmap(record.width, record.height));
    Click(item);
    dialogs.fileAnswers.push_back(face);
    window->ReplaceWithBitmap();
  }

  ThumbnailList* List() const { return window->TextureList(); }
  QString Status() const { return window->StatusLabel()->text(); }
  QString InfoOf(int i) const {
    const TextureRecord& r = session.TextureTable[size_t(i)];
    return QString::fromStdString(Format("Face %d: %d x %d, %d colors", i, r.width, r.height, r.paletteCount));
  }
  QPoint Centre(int item) const { return List()->ItemViewportRect(item).center(); }
  void Click(int item, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(List()->viewport(), button, {}, Centre(item));
  }
  // A point of the list that no item covers.
  void ClickEmpty(Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(List()->viewport(), button, {}, QPoint(5, List()->viewport()->height() - 5));
  }
};

}  // namespace visograft::testing
