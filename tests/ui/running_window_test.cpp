// Drives "Load From Running Emulator..." on the offscreen platform against the stand-in emulator
// process: the list of what runs, the load, and "Write New Textures" into its memory.
#include <QLabel>
#include <QtTest>
#include <algorithm>

#include "live/live_fixture.h"
#include "ui/window_rig.h"

using namespace visograft;
using namespace visograft::testing;

namespace {

// Answers the list by the entry that starts with prefix; nothing when no entry does.
std::function<std::optional<size_t>(const std::vector<std::string>&)> ChooseEntry(const std::string& prefix) {
  return [prefix](const std::vector<std::string>& items) -> std::optional<size_t> {
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].rfind(prefix, 0) == 0) return i;
    return std::nullopt;
  };
}

}  // namespace

class RunningWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void LoadsFromTheEmulatorAndWritesTheFaceIntoIt() {
    StandIn mupen({}, "mupen64plus");
    Rig rig;
    rig.Start();
    const std::string entry = "pid " + std::to_string(mupen.pid()) + " mupen64plus (second game)";
    rig.dialogs.itemChooser = ChooseEntry(entry);
    rig.Run(ID_LOAD_FROM_RUNNING_EMULATOR);

    QCOMPARE(int(rig.dialogs.itemQuestions.size()), 1);
    const std::vector<std::string>& offered = rig.dialogs.itemQuestions.front();
    QVERIFY(std::count(offered.begin(), offered.end(), entry) == 1);
    // The servers of RetroArch and ares are offered whatever runs.
    QCOMPARE(offered[offered.size() - 2], std::string("RetroArch's network commands on this machine (port 55355)"));
    QCOMPARE(offered.back(), std::string("ares's GDB server on this machine (port 9123)"));
    QCOMPARE(rig.session.TextureCount, 64);
    QCOMPARE(rig.window->StatusLabel()->text(), QString("64 Textures Found."));

    rig.ReplaceFace(5);
    const TextureRecord replaced = rig.session.TextureTable[5];
    const std::vector<uint8_t> before = mupen.Dump();
    rig.Run(ID_WRITE_NEW_TEXTURES);
    QVERIFY2(rig.dialogs.messages.empty(), qPrintable(rig.dialogs.messages.empty() ? "" : rig.dialogs.messages[0].text));
    QCOMPARE(rig.window->UnwrittenFaceCount(), 0);
    const std::vector<uint8_t> after = mupen.Dump();
    QVERIFY(before != after);

    // Read again, the emulator's memory holds the new face, and the others as they were.
    rig.Run(ID_LOAD_FROM_RUNNING_EMULATOR);
    QCOMPARE(rig.session.TextureCount, 64);
    const TextureRecord& reloaded = rig.session.TextureTable[5];
    QVERIFY(std::equal(std::begin(replaced.texels), std::end(replaced.texels), std::begin(reloaded.texels)));
    QVERIFY(std::equal(std::begin(replaced.palette), std::end(replaced.palette), std::begin(reloaded.palette)));
    QCOMPARE(int(rig.session.TextureTable[4].changed), 0);
  }

  void AServerThatDoesNotAnswerIsAMessageAndTheLastLoadStays() {
    Rig rig;
    rig.Start();
    const std::string sample = rig.Sample(3);
    rig.Load(sample);
    QCOMPARE(rig.session.TextureCount, 3);
    // No ares runs on the test machine: nothing answers on its port.
    rig.dialogs.itemChooser = ChooseEntry("ares's GDB server");
    const int before = int(rig.dialogs.messages.size());
    rig.Run(ID_LOAD_FROM_RUNNING_EMULATOR);
    QCOMPARE(int(rig.dialogs.messages.size()), before + 1);
    QVERIFY(!rig.dialogs.messages.back().text.isEmpty());
    QCOMPARE(rig.session.TextureCount, 3);
  }

  void CancellingTheListLoadsNothing() {
    Rig rig;
    rig.Start();
    const QString status = rig.window->StatusLabel()->text();
    rig.Run(ID_LOAD_FROM_RUNNING_EMULATOR);  // no answer: cancelled
    QCOMPARE(int(rig.dialogs.itemQuestions.size()), 1);
    QCOMPARE(rig.window->StatusLabel()->text(), status);
    QCOMPARE(rig.session.TextureCount, 0);
  }
};

QTEST_MAIN(RunningWindowTest)
#include "running_window_test.moc"
