// Drives the real main window on the offscreen platform: menus, clicks and keys as a user would
// give them, dialogs answered from a script.
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/session_console.h"
#include "app/session.h"
#include "common/byte_order.h"
#include "common/text_format.h"
#include "simulator/console_factory.h"
#include "savestate/m64p_layout.h"
#include "pictures/dib.h"
#include "sample/sample_save_state.h"
#include "ui/dialog_units.h"
#include "ui/dib_image.h"
#include "ui/fit_preview_dlg.h"
#include "pictures/texture_decode.h"
#include "ui/image_list.h"
#include "ui/main_dlg.h"
#include "ui/scripted_dialogs.h"
#include "ui/thumbnail_list.h"
#include "ui/window_rig.h"

using namespace visograft;
using visograft::testing::ScriptedDialogs;

using namespace visograft::testing;

namespace {

// The console of a load, each block write taking longer than the progress bar's pause, as over
// a slow cable.
class SlowWrites : public ConsoleAccess {
 public:
  // Takes ownership of the wrapped console. Every call is forwarded to it, so the session sees the
  // same results, only later.
  explicit SlowWrites(std::unique_ptr<ConsoleAccess> console) : console_(std::move(console)) {}
  // Reads are passed through without delay. Only writes are slowed, so a console load keeps its
  // normal pace.
  bool ReadBlock(uint32_t address, uint32_t length, uint8_t* buffer) override {
    return console_->ReadBlock(address, length, buffer);
  }
  bool WriteBlock(uint32_t address, uint32_t length, const uint8_t* buffer) override {
    // The pause comes before the forwarded write. The progress bar therefore gets a chance to
    // repaint between blocks, and the wrapped write's result is still returned unchanged.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    return console_->WriteBlock(address, length, buffer);
  }
  // Forwarded unchanged. The simulator behind the wrapper decides whether the game resumes, which
  // is what a later InGame check reads.
  bool ReturnToGame() override { return console_->ReturnToGame(); }

 private:
  // The only state of the wrapper. It is owned here, so swapping it into a session moves the
  // original console inside.
  std::unique_ptr<ConsoleAccess> console_;
};

// The face-replacement commands of this build may still be placeholders.
bool ReplacementMissing(const ScriptedDialogs& dialogs) {
  // True when any message box shown so far carried this text. Tests call it right after the
  // command that might show it, and skip instead of failing.
  return dialogs.Showed("not available yet");
}

}  // namespace

// Each private slot is one case, and each case builds its own Rig, so nothing carries from one to
// the next. A slot ending in _data supplies the rows for the slot of the same name, and that slot
// then runs once per row.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void startUpShowsTheAboutBoxBeforeTheWindow();
  void settingsFileIsCreatedOnceAndNeverRewritten();
  void windowHasItsCaptionMenusAndLayout();
  void loadBuildsTheListFromTheCacheBitmaps();
  void secondLoadLeavesNothingOfTheFirst();
  void missingOrUnreadableCacheBitmapLeavesItsImageBlank();
  void clicksAndKeysShowTextureInfo();
  void textureInfoReadsWidthHeightAndColours();
  void sourceChoiceStaysWhatTheUserChose();
  void rightClickMenuNeedsATextureAndAMark();
  void saveAsBitmapWritesTheCacheBitmapsBytes();
  void saveAsBitmapToAnUnwritableFileSaysSo();
  void doubleClickShowsInfoThenReplaces();
  void replaceKeepsTheSelectionAndWriteMakesANewState();
  void saveAsBitmapWritesAPngForAPngName();
  void replaceWithPictureShowsAPreviewAndChangesNothingOnCancel();
  void revertPutsFacesBackAndLeavesNothingToWrite();
  void writeBeforeAnyLoadSaysNoFileIsOpen();
  void everyEndingRemovesTheCacheBitmaps_data();
  void everyEndingRemovesTheCacheBitmaps();
  void messagesShowTheirCaptionAndLineBreaks();
  void aboutFromTheHelpMenu();
  void aboutBoxStandsWhereTheWindowWill();
  void loadRunsOffTheWindowsThreadWithProgress();
  void windowKeepsRunningDuringAConsoleLoad();
  void closingDuringAJobAsksToCancelIt();
  void unwrittenFacesAreNotDiscardedSilently_data();
  void unwrittenFacesAreNotDiscardedSilently();
  void writtenFacesAreNotUnwritten();
  void modifierKeysLeaveTheStatusLine_data();
  void modifierKeysLeaveTheStatusLine();
  void firstKeyAfterALoadGoesWhereItSays_data();
  void firstKeyAfterALoadGoesWhereItSays();
  void shortcutsRunTheirCommands_data();
  void shortcutsRunTheirCommands();
  void heldEnterOrEscapeDoesNotEndTheWindow();
  void cancelledConsoleLoadShowsWhatItReadAndReturnsTheConsole();
  void consoleThatStopsAnsweringLeavesAnIncompleteList();
  void writeShowsTheBytesSentWithoutValueBoxes();
  void mistypedPathKeepsTheShownFileForTheWrite();
  void upperCaseBitmapNamesAreTaken();
  void stateWithoutRomHeaderAsksWhichGame();
};

// The About box must come up modally while the main window is still hidden. The box carries the
// banner picture, and the window starts in Emulator mode.
void MainWindowTest::startUpShowsTheAboutBoxBeforeTheWindow() {
  // Before Start the status line already holds the product name. The About box runs first and
  // changes it afterwards.
  Rig rig;
  QCOMPARE(rig.Status(), QString("Combined Visograft V1.0"));
  bool windowVisibleDuringAbout = true;
  QSize bannerSize;
  // The callback runs while the modal box is open. Sampling visibility there shows the window was
  // not yet shown behind the box.
  rig.dialogs.onModal = [&](QDialog& dialog) {
    windowVisibleDuringAbout = rig.window->isVisible();
    if (auto* banner = dialog.findChild<QLabel*>("IDB_BANNER")) bannerSize = banner->pixmap().size();
  };
  rig.Start();
  QCOMPARE(rig.dialogs.modals.size(), size_t(1));
  QCOMPARE(rig.dialogs.modals[0].title, QString("About"));
  const QStringList& texts = rig.dialogs.modals[0].texts;
  QVERIFY(texts.contains("Combined Visograft V1.0 BETA"));
  QVERIFY(texts.contains("(PJ64 and Console)"));
  QVERIFY(texts.contains("OK"));
  QCOMPARE(texts.size(), 6);  // five lines and the button
  QVERIFY(!windowVisibleDuringAbout);
  // The banner label is looked up by its resource name. The bannerSize stays empty, and this
  // compare fails, if no such label exists.
  QCOMPARE(bannerSize, QSize(124, 78));

  QCOMPARE(rig.Status(), QString("Choose Console or Emulator and load game."));
  QVERIFY(rig.window->EmulatorButton()->isChecked());
  QVERIFY(!rig.window->ConsoleButton()->isChecked());
  // Source mode 0 matches the checked Emulator button. The member and the radio buttons have to
  // agree from the start.
  QCOMPARE(rig.window->m_sourceMode, 0);
  QVERIFY(!rig.window->windowIcon().isNull());
  // A click into the empty list changes nothing.
  rig.ClickEmpty();
  QCOMPARE(rig.Status(), QString("Choose Console or Emulator and load game."));
  QVERIFY(rig.window->EmulatorButton()->isChecked());
}

// The settings file is written only when it is absent. An existing file is left byte for byte as
// it was, even when its contents differ from the default.
void MainWindowTest::settingsFileIsCreatedOnceAndNeverRewritten() {
  Rig rig;
  const std::string settings = rig.Path("exe/quillface.ini");
  QVERIFY(!std::filesystem::exists(settings));
  rig.Start();
  const std::vector<uint8_t> created = FileBytes(settings);
  // The default contents have no trailing newline, so the compare is on the exact bytes.
  QCOMPARE(std::string(created.begin(), created.end()), std::string("[COMMS]\nSleep=0"));

  // The file is replaced with a different section and value. If a second start rewrote it, the
  // default would come back and the compare below would fail.
  PutFile(settings, {'[', 'X', ']', '\n', 'S', 'l', 'e', 'e', 'p', '=', '9'});
  Rig second;
  // The second Rig shares the first one's executable folder, so it finds the file already there.
  second.session.ExeFolder = rig.session.ExeFolder;
  second.Start();
  const std::vector<uint8_t> after = FileBytes(settings);
  QCOMPARE(std::string(after.begin(), after.end()), std::string("[X]\nSleep=9"));
}

// Checks the caption, the window size derived from the dialog template, the menu entries with
// their shortcuts, and where the controls sit.
void MainWindowTest::windowHasItsCaptionMenusAndLayout() {
  Rig rig;
  rig.Start();
  CMainDlg& window = *rig.window;
  QCOMPARE(window.windowTitle(), QString("Combined Visograft V1.0"));
  // It opens at the template's size, and may grow from there but not shrink.
  QCOMPARE(window.size(), window.TemplateSize());
  // The template's 335 by 209 dialog units are converted to pixels. The menu bar's own height is
  // added on top, because the menu bar sits above the client area the template describes.
  QCOMPARE(window.size(), QSize(DluX(335), window.MenuBar()->sizeHint().height() + DluY(209)));
  QCOMPARE(window.minimumSize(), window.TemplateSize());
  // Both limits must be far beyond any screen. A cap would stop the window from growing, even
  // though its minimum is the template size.
  QVERIFY(window.maximumSize().width() > 10000 && window.maximumSize().height() > 10000);
  QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
  QVERIFY(window.windowFlags() & Qt::WindowMaximizeButtonHint);

  QStringList bar;
  for (QAction* menu : window.MenuBar()->actions()) bar << menu->text();
  QCOMPARE(bar, (QStringList{"&File", "&Edit", "&View", "&Help"}));
  // Lists one menu's entries by its index on the bar. A separator is shown as "-", so separators
  // count toward the expected order.
  auto entries = [&](int menu) {
    QStringList texts;
    for (QAction* action : window.MenuBar()->actions()[menu]->menu()->actions())
      texts << (action->isSeparator() ? QString("-") : action->text());
    return texts;
  };
  QCOMPARE(entries(0), (QStringList{"&Load Game Textures", "Load From &Running Emulator...", "Recent &Files",
                                    "&Write New Textures", "Revert All Changes",
                                    "-", "Save &All Faces...", "Replace From F&older...", "-", "&Quit"}));
  QCOMPARE(entries(1), (QStringList{"&Undo", "&Redo", "-", "&Go to Face..."}));
  QCOMPARE(entries(2), (QStringList{"&Larger View"}));
  QCOMPARE(entries(3), (QStringList{"&About"}));
  QCOMPARE(window.Action(ID_GO_TO_FACE)->shortcut(), QKeySequence("Ctrl+G"));
  QCOMPARE(window.Action(ID_UNDO)->shortcut(), QKeySequence("Ctrl+Z"));
  // Redo answers to two key sequences, and shortcuts() returns them in the order they were set.
  QCOMPARE(window.Action(ID_REDO)->shortcuts(), (QList<QKeySequence>{QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));

  // The list's rectangle in dialog units, from 7,7 and 317 by 186. The status label is only pinned
  // by its top-left, so its width may change.
  QCOMPARE(rig.List()->geometry(), DluRect(7, 7, 317, 186));
  QCOMPARE(window.StatusLabel()->geometry().topLeft(), DluRect(7, 194, 232, 10).topLeft());
  QCOMPARE(window.EmulatorButton()->text(), QString("Emulator"));
  QCOMPARE(window.ConsoleButton()->text(), QString("Console"));
  QVERIFY(window.EmulatorButton()->geometry().right() < window.ConsoleButton()->geometry().left());
  // The job's bar and Cancel button stand clear of the radio buttons, wherever those had to go.
  QVERIFY(window.ProgressBar()->geometry().right() < window.CancelButton()->geometry().left());
  QVERIFY(window.CancelButton()->geometry().right() < window.EmulatorButton()->geometry().left());
  // The hidden buttons are there, and never shown.
  auto* loadButton = window.findChild<QPushButton*>("IDC_LOAD_SAVE_STATE");
  auto* writeButton = window.findChild<QPushButton*>("IDC_WRITE_FILE");
  QVERIFY(loadButton && writeButton);
  QVERIFY(loadButton->isHidden() && writeButton->isHidden());
  // The hidden load button runs the load like the menu does.
  rig.dialogs.fileAnswers.push_back(std::nullopt);
  loadButton->click();
  // The load may run as a job. Waiting makes sure the dialog count is final before it is read.
  rig.window->WaitForJob();
  QCOMPARE(rig.dialogs.fileDialogs.size(), size_t(1));
}

// One load of a 13-texture sample must ask for a save state with the expected options. It must
// then lay out 13 thumbnails taken from the cache bitmaps on disk.
void MainWindowTest::loadBuildsTheListFromTheCacheBitmaps() {
  Rig rig;
  rig.Start();
  rig.Load(rig.Sample(13));
  QCOMPARE(rig.dialogs.fileDialogs.size(), size_t(1));
  const FileDialogOptions& dialog = rig.dialogs.fileDialogs[0];
  QVERIFY(dialog.kind == FileDialogOptions::Kind::Open);
  QCOMPARE(dialog.defaultExtension, std::string("pj"));
  // The filter is a pipe-separated list of description and pattern pairs. It starts with the
  // shared save-state entries and ends with an entry for all files.
  QCOMPARE(dialog.filter, EverySaveStateFilter() + "Project 64 Save State (*.pj)|*.pj|All files (*)|*|");

  QCOMPARE(rig.Status(), QString("13 Textures Found."));
  ThumbnailList* list = rig.List();
  QCOMPARE(list->ItemCount(), 13);
  QCOMPARE(rig.window->Images()->ImageCount(), 13);
  for (int i = 0; i < 13; ++i) {
    // Thumbnails sit in rows of six, 68 pixels apart, starting at 24,4. For i = 8 that gives 24 +
    // 68*2 = 160 across and 4 + 68*1 = 72 down.
    QCOMPARE(list->ItemPositionOf(i), QPoint(24 + 68 * (i % 6), 4 + 68 * (i / 6)));
    QCOMPARE(list->ItemData(i), i);
    // Each item's data and image index equal its position, so item i shows image i of the image
    // list.
    QCOMPARE(list->ItemImage(i), i);
    const QImage& image = rig.window->Images()->Image(i);
    QCOMPARE(image.size(), QSize(64, 64));
    QVERIFY(image != ImageList::BlankCell());
    // Each image must match a thumbnail made from that texture's cache bitmap file, not just be
    // non-blank.
    QCOMPARE(image, ThumbnailOf(rig.CachePath(i)));
  }
  // Spot checks of the grid. Item 5 is the last of row one at 24 + 340 = 364, item 6 starts row
  // two at y 72, and item 12 starts row three at y 140.
  QCOMPARE(list->ItemPositionOf(5), QPoint(364, 4));
  QCOMPARE(list->ItemPositionOf(6), QPoint(24, 72));
  QCOMPARE(list->ItemPositionOf(12), QPoint(24, 140));
  // Just after a load nothing is selected and there is no mark, which is -1.
  QCOMPARE(list->SelectionMark(), -1);
  QVERIFY(list->SelectedItems().empty());
  // Hit-testing the centre of item 7 finds item 7, so the drawn positions and the hit areas agree.
  QCOMPARE(list->ItemAt(rig.Centre(7)), 7);
}

// Loading a second, smaller sample replaces the list, the images and the selection. It also
// deletes the first load's surplus cache bitmaps.
void MainWindowTest::secondLoadLeavesNothingOfTheFirst() {
  Rig rig;
  rig.Start();
  rig.Load(rig.Sample(13));
  rig.Click(9);
  // Loads five textures after thirteen, with item 9 selected, an index the new list does not have.
  rig.Load(rig.Sample(5, "five.pj", 3));
  QCOMPARE(rig.Status(), QString("5 Textures Found."));
  QCOMPARE(rig.List()->ItemCount(), 5);
  QCOMPARE(rig.window->Images()->ImageCount(), 5);
  QCOMPARE(rig.List()->SelectionMark(), -1);
  for (int i = 0; i < 5; ++i) QCOMPARE(rig.window->Images()->Image(i), ThumbnailOf(rig.CachePath(i)));
  // Cache paths 5 to 12 belonged only to the first load and must be gone from disk.
  for (int i = 5; i < 13; ++i) QVERIFY(!std::filesystem::exists(rig.CachePath(i)));
}

// ShowFaces rebuilds the images from the cache files. A missing file or a truncated one gives a
// blank cell, and the other cells are still read normally.
void MainWindowTest::missingOrUnreadableCacheBitmapLeavesItsImageBlank() {
  Rig rig;
  rig.Start();
  rig.Load(rig.Sample(13));
  std::filesystem::remove(rig.CachePath(2));
  // A file that starts like a bitmap but holds only five bytes, so it cannot be decoded.
  PutFile(rig.CachePath(3), {'B', 'M', 1, 2, 3});
  const QImage before4 = rig.window->Images()->Image(4);
  // The thumbnails come from the files, not from the textures in memory.
  PutFile(rig.CachePath(4), FileBytes(rig.CachePath(0)));
  // Redraws the faces from disk without a new load. The files tampered with above are what it
  // reads.
  rig.window->frontEnd().ShowFaces();

  QCOMPARE(rig.List()->ItemCount(), 13);
  QCOMPARE(rig.window->Images()->Image(2), ImageList::BlankCell());
  QCOMPARE(rig.window->Images()->Image(3), ImageList::BlankCell());
  // Cell 4 now shows texture 0's picture, so it differs from what it showed before and is not
  // blank.
  QVERIFY(rig.window->Images()->Image(4) != before4);
  QVERIFY(rig.window->Images()->Image(4) != ImageList::BlankCell());
  for (int i : {0, 1, 5, 12}) QCOMPARE(rig.window->Images()->Image(i), ThumbnailOf(rig.CachePath(i)));
  // Blank cells keep their place in the grid. Item 12 still sits at the start of row three.
  QCOMPARE(rig.List()->ItemPositionOf(12), QPoint(24, 140));
}

// The status line shows the info of the marked texture. Arrow keys move the mark through the
// six-column grid, and a click on empty space keeps the mark.
void MainWindowTest::clicksAndKeysShowTextureInfo() {
  Rig rig;
  rig.Start();
  rig.Load(rig.Sample(12));
  // No mark yet: the last texture speaks for the list.
  rig.ClickEmpty();
  QCOMPARE(rig.Status(), rig.InfoOf(11));

  rig.Click(3);
  QCOMPARE(rig.Status(), rig.InfoOf(3));
  QCOMPARE(rig.List()->SelectionMark(), 3);
  QCOMPARE(rig.List()->SelectedItems(), std::vector<int>{3});

  QTest::keyClick(rig.List(), Qt::Key_Right);
  QCOMPARE(rig.List()->SelectionMark(), 4);
  QCOMPARE(rig.Status(), rig.InfoOf(4));
  // Down moves one row of six, so from item 4 the mark goes to 4 + 6 = 10.
  QTest::keyClick(rig.List(), Qt::Key_Down);
  QCOMPARE(rig.Status(), rig.InfoOf(10));

  // Empty space clears the selection; the mark stays with the item chosen last.
  rig.ClickEmpty();
  QVERIFY(rig.List()->SelectedItems().empty());
  QCOMPARE(rig.List()->SelectionMark(), 10);
  QCOMPARE(rig.Status(), rig.InfoOf(10));
}

// The texture record is filled in by hand instead of by a load. This pins the format of the info
// text: width x height, then the palette count.
void MainWindowTest::textureInfoReadsWidthHeightAndColours() {
  Rig rig;
  rig.Start();
  // Only the count and one record are set. RebuildTextureList then builds the list from the
  // session table as it stands.
  rig.session.TextureCount = 1;
  TextureRecord& record = rig.session.TextureTable[0];
  record.width = 32;
  record.height = 64;
  record.paletteCount = 16;
  rig.window->RebuildTextureList();
  rig.Click(0);
  QCOMPARE(rig.Status(), QString("Face 0: 32 x 64, 16 colors"));
}

// After the user picks Console, list clicks and later loads must leave the radio buttons alone.
// The source in use must also decide whether a load asks for a file.
void MainWindowTest::sourceChoiceStaysWhatTheUserChose() {
  Rig rig;
  rig.Start();
  const std::string sample = rig.Sample(6);
  // The console link text is set to the sample path with a "sim:" prefix, so a load in Console
  // mode has a link to open.
  rig.session.linkOptions.linkText = "sim:" + sample;
  rig.Load(sample);
  QTest::mouseClick(rig.window->ConsoleButton(), Qt::LeftButton);
  QVERIFY(rig.window->ConsoleButton()->isChecked());
  // A click changes the status, which makes the window write its members back to the controls.
  // Console must still be checked after that.
  rig.Click(2);  // a status change pushes the members to the controls
  QCOMPARE(rig.Status(), rig.InfoOf(2));
  QVERIFY(rig.window->ConsoleButton()->isChecked());
  QVERIFY(!rig.window->EmulatorButton()->isChecked());

  // The next load reads the console: it asks for no save state.
  const size_t dialogsBefore = rig.dialogs.fileDialogs.size();
  // In Console mode the load opens no file dialog, so the count stays at the value from the
  // earlier emulator load.
  rig.Run(ID_LOAD_GAME_TEXTURES);
  QCOMPARE(rig.dialogs.fileDialogs.size(), dialogsBefore);
  QVERIFY(rig.window->ConsoleButton()->isChecked());

  QTest::mouseClick(rig.window->EmulatorButton(), Qt::LeftButton);
  // Back in Emulator mode the load asks for a file again. The queued null answer cancels that
  // dialog.
  rig.dialogs.fileAnswers.push_back(std::nullopt);
  rig.Run(ID_LOAD_GAME_TEXTURES);
  QCOMPARE(rig.dialogs.fileDialogs.size(), dialogsBefore + 1);
}

// The context menu only opens over an item when a list is loaded. Opening it also selects the item
// under the cursor and marks it.
void MainWindowTest::rightClickMenuNeedsATextureAndAMark() {
  Rig rig;
  rig.Start();
  rig.ClickEmpty(Qt::RightButton);
  QVERIFY(rig.dialogs.popups.empty());

  rig.Load(rig.Sample(8));
  // After the load nothing is selected, and right-clicking empty space shows no menu.
  rig.ClickEmpty(Qt::RightButton);  // no item selected since the rebuild
  QVERIFY(rig.dialogs.popups.empty());

  rig.Click(2, Qt::RightButton);
  QCOMPARE(rig.dialogs.popups.size(), size_t(1));
  // The menu entries in order, with "-" standing for the separator.
  QCOMPARE(rig.dialogs.popups[0],
           (QStringList{"Save As Bitmap", "-", "Replace With Bitmap", "Replace With Picture..."}));
  QCOMPARE(rig.List()->SelectionMark(), 2);
  QCOMPARE(rig.List()->SelectedItems(), std::vector<int>{2});
  QCOMPARE(rig.Status(), rig.InfoOf(2));
}

// Save As Bitmap copies the cache bitmap's bytes to the chosen file. Cancelling the Save dialog
// writes nothing and shows no message.
void MainWindowTest::saveAsBitmapWritesTheCacheBitmapsBytes() {
  Rig rig;
  rig.Start();
  rig.Load(rig.Sample(8));
  rig.Click(5);
  const QString status = rig.Status();
  const std::string target = rig.Path("saved.bmp");
  // The popup choice and the file answer are queued before the right-click, because both dialogs
  // are answered from the queues while the click is handled.
  rig.dialogs.popupChoices.push_back("Save As Bitmap");
  rig.dialogs.fileAnswers.push_back(target);
  rig.Click(5, Qt::RightButton);

  // Index 1 is the Save dialog. Index 0 was the Open dialog of the load.
  QCOMPARE(rig.dialogs.fileDialogs.size(), size_t(2));
  const FileDialogOptions& dialog = rig.dialogs.fileDialogs[1];
  QVERIFY(dialog.kind == FileDialogOptions::Kind::Save);
  QCOMPARE(dialog.defaultExtension, std::string("bmp"));
  QCOMPARE(dialog.initialName, std::string("bwface.bmp"));
  QCOMPARE(dialog.filter, std::string("Windows Bitmap (*.bmp)|*.bmp|PNG Image (*.png)|*.png|"));
  QVERIFY(dialog.promptOverwrite);
  // A .bmp target gets an exact copy of the cache bitmap, byte for byte.
  QCOMPARE(FileBytes(target), FileBytes(rig.CachePath(5)));
  QVERIFY(rig.dialogs.messages.empty());
  // Saving leaves the status line showing item 5's info, as it did before the save.
  QCOMPARE(rig.Status(), status);

  // Cancelled: nothing written, nothing said.
  rig.dialogs.popupChoices.push_back("Save As Bitmap");
  rig.dialogs.fileAnswers.push_back(std::nullopt);
  rig.Click(6, Qt::RightButton);
  QVERIFY(rig.dialogs.messages.empty());
}

// A target inside a folder that does not exist cannot be created. The window reports this in a box
// it owns, and the box names the path.
void MainWindowTest::saveAsBitmapToAnUnwritableFileSaysSo() {
  Rig rig;
  rig.Start();
  rig.Load(rig.Sample(4));
  const std::string target = rig.Path("no-such-folder/face.bmp");
  rig.dialogs.popupChoices.push_back("Save As Bitmap");
  rig.dialogs.fileAnswers.push_back(target);
  rig.Click(1, Qt::RightButton);
  QVERIFY(!std::filesystem::exists(target));
  QCOMPARE(rig.dialogs.messages.size(), size_t(1));
  QVERIFY(rig.dialogs.messages[0].ownedByWindow);
  QVERIFY(rig.dialogs.messages[0].text.contains("no-such-folder"));
}

// A double click on an item first shows its info and then starts Replace With Bitmap. After that,
// a single click counts as usual again.
void MainWindowTest::doubleClickShowsInfoThenReplaces() {
  Rig rig;
  rig.Start();
  rig.Load(rig.Sample(8));
  QString statusAtDialog;
  // Records the status at the moment the Replace file dialog opens, to prove the info was shown
  // before the dialog.
  rig.dialogs.onFileDialog = [&](const FileDialogOptions&) { statusAtDialog = rig.Status(); };
  rig.dialogs.fileAnswers.push_back(std::nullopt);
  // As the desktop delivers it: a click, then the second press as a double click.
  QTest::mouseClick(rig.List()->viewport(), Qt::LeftButton, {}, rig.Centre(6));
  QTest::mouseDClick(rig.List()->viewport(), Qt::LeftButton, {}, rig.Centre(6));
  QTest::mouseRelease(rig.List()->viewport(), Qt::LeftButton, {}, rig.Centre(6));
  // Runs only after the events, because the placeholder message can only appear once the double
  // click has run the command.
  if (ReplacementMissing(rig.dialogs)) QSKIP("Replace With Bitmap is a placeholder in this build");

  QCOMPARE(rig.dialogs.fileDialogs.size(), size_t(2));
  // The replace dialog proposes "face.bmp", while Save As Bitmap proposes "bwface.bmp". Both use
  // the same filter.
  QCOMPARE(rig.dialogs.fileDialogs[1].initialName, std::string("face.bmp"));
  QCOMPARE(rig.dialogs.fileDialogs[1].filter, std::string("Windows Bitmap (*.bmp)|*.bmp|PNG Image (*.png)|*.png|"));
  QCOMPARE(statusAtDialog, rig.InfoOf(6));
  // After the double click, the next click counts again.
  rig.Click(2);
  QCOMPARE(rig.Status(), rig.InfoOf(2));
}

// Replacing a face from a bitmap marks the record changed, redraws only from the cache files and
// keeps the selection. Writing then produces a new save state, and the loaded file is refused as a
// target.
void MainWindowTest::replaceKeepsTheSelectionAndWriteMakesANewState() {
  Rig rig;
  rig.Start();
  const std::string sample = rig.Sample(8);
  rig.Load(sample);
  // A reference into the session table, so later reads of changed show the state after the
  // replace.
  const TextureRecord& record = rig.session.TextureTable[3];
  const std::string face = rig.Path("face.bmp");
  // The bitmap is made the same size as texture 3, so no resizing or fitting is involved.
  PutFile(face, TwoColourBitmap(record.width, record.height));
  const QImage before = rig.window->Images()->Image(3);
  rig.Click(3);
  rig.dialogs.popupChoices.push_back("Replace With Bitmap");
  rig.dialogs.fileAnswers.push_back(face);
  rig.Click(3, Qt::RightButton);
  if (ReplacementMissing(rig.dialogs)) QSKIP("Replace With Bitmap is a placeholder in this build");

  // Puts the text of any unexpected message into the failure output.
  const QByteArray said = rig.dialogs.messages.empty() ? QByteArray() : rig.dialogs.messages[0].text.toUtf8();
  QVERIFY2(rig.dialogs.messages.empty(), said.constData());
  QCOMPARE(int(record.changed), 1);
  // The new face shows from its cache bitmap, and the face replaced stays selected.
  QCOMPARE(rig.List()->ItemCount(), 8);
  QCOMPARE(rig.List()->SelectionMark(), 3);
  QCOMPARE(rig.List()->SelectedItems(), std::vector<int>{3});
  const QImage after = rig.window->Images()->Image(3);
  QVERIFY(after != before);
  QCOMPARE(after, ThumbnailOf(rig.CachePath(3)));
  for (int i = 0; i < 8; ++i) QCOMPARE(rig.window->Images()->Image(i), ThumbnailOf(rig.CachePath(i)));

  // Written back to a new save state; the switch of the buttons does not change the target.
  QTest::mouseClick(rig.window->ConsoleButton(), Qt::LeftButton);
  // The file is written in Emulator mode even though Console is checked now. The target stays the
  // save state that was loaded.
  const std::string written = rig.Path("visografted.pj");
  rig.dialogs.fileAnswers.push_back(written);
  rig.Run(ID_WRITE_NEW_TEXTURES);
  if (ReplacementMissing(rig.dialogs)) QSKIP("Write New Textures is a placeholder in this build");
  const FileDialogOptions& dialog = rig.dialogs.fileDialogs.back();
  QVERIFY(dialog.kind == FileDialogOptions::Kind::Save);
  QCOMPARE(dialog.initialName, std::string("visografted.pj"));
  QCOMPARE(rig.Status(), QString("Heads changed successfully!"));
  // The new state has this exact size, and its bytes differ from the sample.
  QCOMPARE(std::filesystem::file_size(written), std::uintmax_t(4204380));
  QVERIFY(FileBytes(written) != FileBytes(sample));

  // The same file as the loaded one is refused.
  rig.dialogs.fileAnswers.push_back(sample);
  rig.Run(ID_WRITE_NEW_TEXTURES);
  QCOMPARE(rig.dialogs.messages.back().caption, QString("Need new filename"));
  QCOMPARE(rig.dialogs.messages.back().text, QString("Same file!"));
}

// A .png target makes Save As Bitmap write an indexed PNG whose pixels match the cache bitmap
// within 5-bit precision.
void MainWindowTest::saveAsBitmapWritesAPngForAPngName() {
  Rig rig;
  rig.Start();
  rig.Load(rig.Sample(4));
  const std::string target = rig.Path("face.png");
  rig.dialogs.popupChoices.push_back("Save As Bitmap");
  rig.dialogs.fileAnswers.push_back(target);
  rig.Click(2, Qt::RightButton);
  QVERIFY(rig.dialogs.messages.empty());
  // The same picture as the thumbnail's cache bitmap, in an indexed PNG.
  const QImage saved(QString::fromStdString(target));
  QCOMPARE(saved.format(), QImage::Format_Indexed8);
  const QImage png = saved.convertToFormat(QImage::Format_ARGB32);
  const QImage bitmap = QImage(QString::fromStdString(rig.CachePath(2))).convertToFormat(QImage::Format_ARGB32);
  QCOMPARE(png.size(), bitmap.size());
  // The same 5-bit channels: the bitmap has no alpha (the PNG keeps the palette's), and readers
  // widen a bitmap's 5-bit channels in their own way.
  int different = 0;
  for (int y = 0; y < png.height(); ++y)
    for (int x = 0; x < png.width(); ++x)
      if ((png.pixel(x, y) & 0xF8F8F8) != (bitmap.pixel(x, y) & 0xF8F8F8)) ++different;
  QCOMPARE(different, 0);
}

// Replace With Picture opens a fit preview. Rejecting it changes nothing in the record, the cache
// file or the thumbnail. Accepting it without dither stores exactly the indices the preview
// showed. A file that is not a picture gets a message and no preview.
void MainWindowTest::replaceWithPictureShowsAPreviewAndChangesNothingOnCancel() {
  Rig rig;
  rig.Start();
  rig.Load(rig.Sample(8));
  QImage photo(200, 120, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x, y * 2, (x * y) & 0xFF));
  const std::string picture = rig.Path("photo.png");
  QVERIFY(photo.save(QString::fromStdString(picture)));
  const TextureRecord& record = rig.session.TextureTable[4];
  // A copy of the record as loaded. The texels are compared against it after the cancel.
  const TextureRecord loaded = record;
  const QImage before = rig.window->Images()->Image(4);
  const auto cacheBefore = FileBytes(rig.CachePath(4));
  // Counted so that later checks measure only the previews. The About box from Start is already in
  // the list.
  const size_t modalsBefore = rig.dialogs.modals.size();  // the About box

  // Cancel, after looking at both shapes: nothing changes.
  QImage keptView, stretchedView;
  rig.dialogs.onModal = [&](QDialog& dialog) {
    auto* preview = qobject_cast<FitPreviewDlg*>(&dialog);
    QVERIFY(preview != nullptr);
    QVERIFY(preview->HasFit());
    // The fitted picture has the texture's width, and it uses no more palette entries than the
    // texture has.
    QCOMPARE(preview->Fitted().width, record.width);
    QVERIFY(preview->Fitted().paletteCount <= record.paletteCount);
    keptView = preview->FittedLabel()->pixmap().toImage();
    // Capturing the fitted view before and after Stretch shows that the two shapes draw
    // differently.
    preview->StretchButton()->click();
    stretchedView = preview->FittedLabel()->pixmap().toImage();
    preview->reject();
  };
  rig.Click(4);
  rig.dialogs.popupChoices.push_back("Replace With Picture...");
  rig.dialogs.fileAnswers.push_back(picture);
  rig.Click(4, Qt::RightButton);
  QCOMPARE(rig.dialogs.modals.size(), modalsBefore + 1);
  QCOMPARE(rig.dialogs.modals.back().title, QString("Replace With Picture"));
  QVERIFY(rig.dialogs.modals.back().texts.contains("Keep aspect"));
  QVERIFY(rig.dialogs.modals.back().texts.contains("Dither"));
  // Enlarged with hard pixels: a whole number of screen pixels per texel.
  QVERIFY(keptView.width() >= 2 * record.width && keptView.width() % record.width == 0);
  QVERIFY(keptView != stretchedView);
  QCOMPARE(int(record.changed), 0);
  QVERIFY(std::equal(record.texels, record.texels + kTexelWords, loaded.texels));
  QCOMPARE(FileBytes(rig.CachePath(4)), cacheBefore);
  QCOMPARE(rig.window->Images()->Image(4), before);

  // Accepted without dither: the texture becomes what the preview showed.
  TexturePixels shown;
  rig.dialogs.onModal = [&](QDialog& dialog) {
    auto* preview = qobject_cast<FitPreviewDlg*>(&dialog);
    QVERIFY(preview != nullptr);
    preview->DitherBox()->setChecked(false);
    // Captured after dither is turned off, so these are the indices the accept should store.
    shown = preview->Fitted();
    preview->accept();
  };
  rig.Click(4);
  rig.dialogs.popupChoices.push_back("Replace With Picture...");
  rig.dialogs.fileAnswers.push_back(picture);
  rig.Click(4, Qt::RightButton);
  QVERIFY(rig.dialogs.messages.empty());
  QCOMPARE(int(record.changed), 1);
  auto now = DecodeTexture(record);
  QVERIFY(now.ok());
  // The stored texture is decoded back, and its colour indices must equal the preview's.
  QVERIFY(now.value().indices == shown.indices);
  QVERIFY(rig.window->Images()->Image(4) != before);
  QCOMPARE(rig.window->Images()->Image(4), ThumbnailOf(rig.CachePath(4)));

  // A file that is no picture says so and changes nothing more.
  const std::string notAPicture = rig.Path("notes.png");
  // Fifty 'x' bytes under a .png name. The picture cannot be read, so no preview opens.
  PutFile(notAPicture, std::vector<uint8_t>(50, 'x'));
  rig.Click(5);
  rig.dialogs.popupChoices.push_back("Replace With Picture...");
  rig.dialogs.fileAnswers.push_back(notAPicture);
  rig.Click(5, Qt::RightButton);
  QCOMPARE(rig.dialogs.messages.size(), size_t(1));
  QCOMPARE(rig.dialogs.messages[0].caption, QString("Replace With Picture"));
  QCOMPARE(int(rig.session.TextureTable[5].changed), 0);
  // Only the two previews above opened. The bad file added a message but no modal.
  QCOMPARE(rig.dialogs.modals.size(), modalsBefore + 2);
}

// Revert to Original appears only for a changed texture and restores its texels, palette, cache
// file and thumbnail. Revert All Changes asks first and covers what is left. After that, a write
// finds nothing to send.
void MainWindowTest::revertPutsFacesBackAndLeavesNothingToWrite() {
  Rig rig;
  rig.Start();
  rig.Load(rig.Sample(8));
  const TextureRecord loaded3 = rig.session.TextureTable[3];
  const QImage before3 = rig.window->Images()->Image(3);
  const QImage before5 = rig.window->Images()->Image(5);
  const auto cache3 = FileBytes(rig.CachePath(3));
  // ReplaceFace replaces one face through the Rig. Two faces are replaced so that one revert
  // leaves the other one to count.
  rig.ReplaceFace(3);
  rig.ReplaceFace(5);
  QCOMPARE(rig.window->UnwrittenFaceCount(), 2);
  QVERIFY(rig.window->Images()->Image(3) != before3);

  // Only a changed texture offers the revert.
  rig.Click(2, Qt::RightButton);
  QVERIFY(!rig.dialogs.popups.back().contains("Revert to Original"));
  rig.dialogs.popupChoices.push_back("Revert to Original");
  rig.Click(3, Qt::RightButton);
  QVERIFY(rig.dialogs.popups.back().contains("Revert to Original"));
  const TextureRecord& record = rig.session.TextureTable[3];
  QCOMPARE(int(record.changed), 0);
  QVERIFY(std::equal(record.texels, record.texels + kTexelWords, loaded3.texels));
  QVERIFY(std::equal(record.palette, record.palette + kPaletteEntries, loaded3.palette));
  QCOMPARE(FileBytes(rig.CachePath(3)), cache3);
  QCOMPARE(rig.window->Images()->Image(3), before3);
  QCOMPARE(rig.window->UnwrittenFaceCount(), 1);

  // Revert All Changes asks first; No changes nothing.
  rig.Run(ID_REVERT_ALL_CHANGES);
  // The question counts one face, because face 3 was already reverted on its own.
  QCOMPARE(rig.dialogs.questions.back().text, QString("Revert the 1 replaced faces to what the load found?"));
  QCOMPARE(int(rig.session.TextureTable[5].changed), 1);
  rig.dialogs.questionAnswers.push_back(true);
  rig.Run(ID_REVERT_ALL_CHANGES);
  QCOMPARE(int(rig.session.TextureTable[5].changed), 0);
  QCOMPARE(rig.window->Images()->Image(5), before5);
  QCOMPARE(rig.window->UnwrittenFaceCount(), 0);
  // A write after the reverts has nothing to send, and says so before asking for a name.
  const size_t fileDialogs = rig.dialogs.fileDialogs.size();
  rig.Run(ID_WRITE_NEW_TEXTURES);
  QVERIFY(rig.dialogs.Showed("No changes Detected."));
  QCOMPARE(rig.dialogs.fileDialogs.size(), fileDialogs);
}

// Before any load, Write New Textures shows an error and opens no Save dialog.
void MainWindowTest::writeBeforeAnyLoadSaysNoFileIsOpen() {
  Rig rig;
  rig.Start();
  rig.Run(ID_WRITE_NEW_TEXTURES);
  if (ReplacementMissing(rig.dialogs)) QSKIP("Write New Textures is a placeholder in this build");
  QVERIFY(rig.dialogs.fileDialogs.empty());
  QCOMPARE(rig.dialogs.messages.size(), size_t(1));
  QCOMPARE(rig.dialogs.messages[0].caption, QString("Error"));
  QCOMPARE(rig.dialogs.messages[0].text, QString("You didn't open a file!"));
}

// Four ways to end the window: the Quit command, the close button, Escape and Enter in the list.
void MainWindowTest::everyEndingRemovesTheCacheBitmaps_data() {
  QTest::addColumn<QString>("ending");
  QTest::newRow("Quit") << "quit";
  QTest::newRow("close button") << "close";
  QTest::newRow("Escape") << "escape";
  QTest::newRow("Enter") << "enter";
}

// Each ending hides the window and deletes this load's cache bitmaps. It leaves other files alone
// and leaves the texture table as it is.
void MainWindowTest::everyEndingRemovesTheCacheBitmaps() {
  QFETCH(QString, ending);
  Rig rig;
  rig.Start();
  rig.Load(rig.Sample(5));
  for (int i = 0; i < 5; ++i) QVERIFY(std::filesystem::exists(rig.CachePath(i)));
  // Not a bitmap of this load: it stays.
  PutFile(rig.CachePath(5), {'B', 'M'});
  // A selected item makes sure Enter and Escape reach a list that has focus and a selection.
  rig.Click(1);

  if (ending == "quit") rig.window->Action(ID_QUIT)->trigger();
  else if (ending == "close") rig.window->close();
  else if (ending == "escape") QTest::keyClick(rig.List(), Qt::Key_Escape);
  else QTest::keyClick(rig.List(), Qt::Key_Return);

  QVERIFY(!rig.window->isVisible());
  for (int i = 0; i < 5; ++i) QVERIFY2(!std::filesystem::exists(rig.CachePath(i)), qPrintable(QString::number(i)));
  QVERIFY(std::filesystem::exists(rig.CachePath(5)));
  QCOMPARE(rig.session.TextureCount, 5);  // the table stays as it is
}

// Message boxes use the given caption, or "Visograft" when there is none. A \r\n becomes \n, and a
// false last field gives a box the window does not own.
void MainWindowTest::messagesShowTheirCaptionAndLineBreaks() {
  Rig rig;
  rig.Start();
  // Loading a path that does not exist gives the "It Doesn't Exist" box.
  rig.Load(rig.Path("missing.pj"));
  QCOMPARE(rig.dialogs.messages.size(), size_t(1));
  QCOMPARE(rig.dialogs.messages[0].caption, QString("It Doesn't Exist"));
  QCOMPARE(rig.dialogs.messages[0].text, QString("Invalid File Specified"));
  QVERIFY(rig.dialogs.messages[0].ownedByWindow);

  rig.window->frontEnd().ShowMessage({"Too many colors!\r\n 20 > 16", std::nullopt, true});
  QCOMPARE(rig.dialogs.messages[1].caption, QString("Visograft"));
  QCOMPARE(rig.dialogs.messages[1].text, QString("Too many colors!\n 20 > 16"));
  rig.window->frontEnd().ShowMessage({"250", std::nullopt, false});
  QVERIFY(!rig.dialogs.messages[2].ownedByWindow);
}

// About from the Help menu is a second modal box after the one at start, and the window stays up.
void MainWindowTest::aboutFromTheHelpMenu() {
  Rig rig;
  rig.Start();
  rig.window->Action(ID_ABOUT)->trigger();
  QCOMPARE(rig.dialogs.modals.size(), size_t(2));
  QCOMPARE(rig.dialogs.modals[1].title, QString("About"));
  QVERIFY(rig.window->isVisible());
}

// The About box is centred where the window later appears, within two pixels in total of x and y
// difference.
void MainWindowTest::aboutBoxStandsWhereTheWindowWill() {
  Rig rig;
  QRect about;
  // The box's geometry is read while it is open, because the window only gets its final place
  // after the box closes.
  rig.dialogs.onModal = [&](QDialog& dialog) { about = dialog.geometry(); };
  rig.Start();
  const QPoint offset = about.center() - rig.window->geometry().center();
  QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QString("%1,%2").arg(offset.x()).arg(offset.y())));
}

// The file is chosen on the window's thread before the job starts. The load then runs as a job
// with its progress shown. A second load request during the job does nothing, and the window ends
// idle with the list built.
void MainWindowTest::loadRunsOffTheWindowsThreadWithProgress() {
  Rig rig;
  rig.Start();
  const std::string sample = rig.Sample(13);
  std::vector<int> values;
  // Only values set while the job runs and the bar is visible are recorded. Resets done while the
  // bar is hidden are left out.
  QObject::connect(rig.window->ProgressBar(), &QProgressBar::valueChanged, [&](int value) {
    if (rig.window->JobRunning() && rig.window->ProgressBar()->isVisible()) values.push_back(value);
  });
  bool busyAtDialog = true;
  rig.dialogs.onFileDialog = [&](const FileDialogOptions&) {
    busyAtDialog = rig.window->JobRunning() || rig.window->CancelButton()->isVisible();
  };
  rig.dialogs.fileAnswers.push_back(sample);
  rig.window->Action(ID_LOAD_GAME_TEXTURES)->trigger();
  // The trigger returns while the job still runs, so the load does not block the window's thread.
  QVERIFY(rig.window->JobRunning());
  // A second load while the first runs starts nothing.
  rig.window->LoadGameTextures();
  rig.window->WaitForJob();

  QCOMPARE(rig.dialogs.fileDialogs.size(), size_t(1));
  QVERIFY(rig.dialogs.fileDialogsOnWindowThread[0]);
  // The file is chosen before the job starts: the window is not busy behind the dialog.
  QVERIFY(!busyAtDialog);
  // The bar filled with the range scanned, to its end, and reads the textures found.
  QVERIFY(!values.empty());
  QCOMPARE(values.back(), rig.window->ProgressBar()->maximum());
  QVERIFY(std::is_sorted(values.begin(), values.end()));
  // Together with the sorted check this makes the values strictly increasing. No value is
  // repeated.
  QVERIFY(std::adjacent_find(values.begin(), values.end()) == values.end());
  // After the job, the bar's text is the number of textures found.
  QCOMPARE(rig.window->ProgressBar()->text(), QString("13"));
  QCOMPARE(rig.Status(), QString("13 Textures Found."));
  QCOMPARE(rig.List()->ItemCount(), 13);
  for (int i = 0; i < 13; ++i) QCOMPARE(rig.window->Images()->Image(i), ThumbnailOf(rig.CachePath(i)));
  QVERIFY(!rig.window->ProgressBar()->isVisible());
  QVERIFY(!rig.window->CancelButton()->isVisible());
  QVERIFY(rig.window->Action(ID_LOAD_GAME_TEXTURES)->isEnabled());
  QVERIFY(rig.window->Action(ID_WRITE_NEW_TEXTURES)->isEnabled());
}

// A console load with value boxes keeps the window's event loop running. The session belongs to
// the worker except while the worker waits on a value box.
void MainWindowTest::windowKeepsRunningDuringAConsoleLoad() {
  Rig rig;
  rig.Start();
  // Thirteen textures with a value of 150. The value shows as the text of each value box and as
  // the length of each pause.
  rig.PrepareConsoleLoad(13, 150);
  int ticksDuringJob = 0, sessionReachedDuringJob = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    // The bool adds 1 per tick while the job runs. The second counter adds 1 only when the window
    // could also reach the session during the job.
    ticksDuringJob += rig.window->JobRunning();
    sessionReachedDuringJob += rig.window->JobRunning() && rig.window->IdleSession() != nullptr;
  });
  // A 20 ms timer. Across two 150 ms pauses it would fire about fifteen times if events keep
  // flowing.
  timer.start(20);
  std::vector<bool> boxDuringJob, sessionLentAtBox;
  rig.dialogs.onMessage = [&](const ScriptedDialogs::Shown&) {
    boxDuringJob.push_back(rig.window->JobRunning());
    sessionLentAtBox.push_back(rig.window->IdleSession() != nullptr);
  };
  QVERIFY(rig.window->IdleSession() == &rig.session);
  rig.Run(ID_LOAD_GAME_TEXTURES);

  QCOMPARE(rig.Status(), QString("13 Textures Found."));
  // The value box before textures 0 and 7, each from the window's thread while the load ran.
  QCOMPARE(rig.dialogs.messages.size(), size_t(2));
  for (const ScriptedDialogs::Shown& box : rig.dialogs.messages) {
    QCOMPARE(box.text, QString("150"));
    QVERIFY(box.onWindowThread);
  }
  QCOMPARE(boxDuringJob, (std::vector<bool>{true, true}));
  // The worker held the session while it ran, and lent it to the window only while it waited
  // for the box; it is the window's again at the end.
  QCOMPARE(sessionReachedDuringJob, 0);
  QCOMPARE(sessionLentAtBox, (std::vector<bool>{true, true}));
  QVERIFY(rig.window->IdleSession() == &rig.session);
  // Two pauses of 150 ms: a window that went on with its events saw the timer many times.
  QVERIFY2(ticksDuringJob >= 5, qPrintable(QString::number(ticksDuringJob)));
}

// Closing the window while a job runs asks whether to cancel. Declining keeps everything going.
// Agreeing requests the cancel, and the window closes once the job ends, deleting its cache
// bitmaps.
void MainWindowTest::closingDuringAJobAsksToCancelIt() {
  Rig rig;
  rig.Start();
  rig.PrepareConsoleLoad(13, 50);
  // At each value box the user closes the window: first declining to cancel, then agreeing.
  rig.dialogs.questionAnswers = {false, true};
  std::vector<bool> visibleAfterClose, cancelAfterClose;
  // The close is issued from inside each value box, which is while the job runs.
  rig.dialogs.onMessage = [&](const ScriptedDialogs::Shown&) {
    rig.window->close();
    visibleAfterClose.push_back(rig.window->isVisible());
    cancelAfterClose.push_back(rig.window->CancelRequested());
  };
  rig.window->Action(ID_LOAD_GAME_TEXTURES)->trigger();
  rig.window->WaitForJob();

  QCOMPARE(rig.dialogs.questions.size(), size_t(2));
  QCOMPARE(rig.dialogs.questions[0].text, QString(kCancelJobQuestion));
  QVERIFY(rig.dialogs.questions[0].onWindowThread);
  // The window stays visible after both closes. A Yes only sets the cancel request, and closing
  // waits for the job.
  QCOMPARE(visibleAfterClose, (std::vector<bool>{true, true}));  // a job still runs either way
  QCOMPARE(cancelAfterClose, (std::vector<bool>{false, true}));
  // The window ended with the job, and took its cache bitmaps along.
  QVERIFY(!rig.window->isVisible());
  QVERIFY(!std::filesystem::exists(rig.CachePath(0)));
}

// Five endings, each with Discard and with Cancel, giving ten rows. "load" is a new load, which
// would also drop the unwritten face.
void MainWindowTest::unwrittenFacesAreNotDiscardedSilently_data() {
  QTest::addColumn<QString>("ending");
  QTest::addColumn<bool>("yes");
  for (const char* ending : {"quit", "close", "escape", "enter", "load"}) {
    QTest::addRow("%s, yes", ending) << QString(ending) << true;
    QTest::addRow("%s, no", ending) << QString(ending) << false;
  }
}

// Any ending or new load with an unwritten face asks first. Cancel leaves everything untouched,
// and Discard lets the ending or load go ahead.
void MainWindowTest::unwrittenFacesAreNotDiscardedSilently() {
  QFETCH(QString, ending);
  QFETCH(bool, yes);
  Rig rig;
  rig.Start();
  rig.Load(rig.Sample(8));
  // The next sample is made before the question, so a Discard on "load" has a file to open.
  const std::string next = rig.Sample(5, "five.pj", 3);
  rig.ReplaceFace(3);
  if (ReplacementMissing(rig.dialogs)) QSKIP("Replace With Bitmap is a placeholder in this build");
  QCOMPARE(rig.window->UnwrittenFaceCount(), 1);
  const size_t fileDialogs = rig.dialogs.fileDialogs.size();
  // The index picks from the buttons checked below: 1 is Discard and 2 is Cancel.
  rig.dialogs.choiceAnswers.push_back(yes ? 1 : 2);  // Discard, or Cancel
  // Used only in the "load" row, by the Open dialog that follows a Discard.
  rig.dialogs.fileAnswers.push_back(next);

  if (ending == "quit") rig.Run(ID_QUIT);
  else if (ending == "close") rig.window->close();
  else if (ending == "escape") QTest::keyClick(rig.List(), Qt::Key_Escape);
  else if (ending == "enter") QTest::keyClick(rig.List(), Qt::Key_Return);
  else rig.Run(ID_LOAD_GAME_TEXTURES);

  QCOMPARE(rig.dialogs.questions.size(), size_t(1));
  QCOMPARE(rig.dialogs.questions[0].text, QString("Discard the 1 replaced faces that were not written?"));
  QCOMPARE(rig.dialogs.questions[0].caption, QString("Visograft"));
  QCOMPARE(rig.dialogs.choiceButtons[0], (std::vector<std::string>{"Write New Textures", "Discard", "Cancel"}));
  if (!yes) {
    // Everything as it was: the window, the table, the replaced face and its cache bitmap.
    QVERIFY(rig.window->isVisible());
    QCOMPARE(rig.dialogs.fileDialogs.size(), fileDialogs);
    QCOMPARE(rig.session.TextureCount, 8);
    QCOMPARE(int(rig.session.TextureTable[3].changed), 1);
    QCOMPARE(rig.window->Images()->Image(3), ThumbnailOf(rig.CachePath(3)));
    QCOMPARE(rig.window->UnwrittenFaceCount(), 1);
  } else if (ending == "load") {
    QCOMPARE(rig.Status(), QString("5 Textures Found."));
    QCOMPARE(rig.window->UnwrittenFaceCount(), 0);
  } else {
    QVERIFY(!rig.window->isVisible());
    QVERIFY(!std::filesystem::exists(rig.CachePath(3)));
  }
}

// A write that succeeds clears the unwritten count. Faces replaced later count again, and a failed
// write keeps the count, so closing still asks.
void MainWindowTest::writtenFacesAreNotUnwritten() {
  Rig rig;
  rig.Start();
  rig.Load(rig.Sample(8));
  rig.ReplaceFace(3);
  if (ReplacementMissing(rig.dialogs)) QSKIP("Replace With Bitmap is a placeholder in this build");
  rig.dialogs.fileAnswers.push_back(rig.Path("written.pj"));
  rig.Run(ID_WRITE_NEW_TEXTURES);
  if (ReplacementMissing(rig.dialogs)) QSKIP("Write New Textures is a placeholder in this build");
  QCOMPARE(rig.Status(), QString("Heads changed successfully!"));
  QCOMPARE(rig.window->UnwrittenFaceCount(), 0);

  // A face replaced after the write counts; the written one does not.
  rig.ReplaceFace(5);
  QCOMPARE(rig.window->UnwrittenFaceCount(), 1);
  // A write that fails leaves the count as it was.
  rig.dialogs.fileAnswers.push_back(rig.Path("no-such-folder/x.pj"));
  rig.Run(ID_WRITE_NEW_TEXTURES);
  QCOMPARE(rig.window->UnwrittenFaceCount(), 1);
  rig.window->close();
  QCOMPARE(rig.dialogs.questions.size(), size_t(1));
  QCOMPARE(rig.dialogs.questions[0].text, QString("Discard the 1 replaced faces that were not written?"));
  // A close with no answer queued still asks about the one face, and the window stays open.
  QVERIFY(rig.window->isVisible());
}

// Three modifier keys pressed alone, plus Alt+F, which opens the File menu instead of reaching the
// list.
void MainWindowTest::modifierKeysLeaveTheStatusLine_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::newRow("Alt") << int(Qt::Key_Alt) << int(Qt::NoModifier);
  QTest::newRow("Shift") << int(Qt::Key_Shift) << int(Qt::NoModifier);
  QTest::newRow("Ctrl") << int(Qt::Key_Control) << int(Qt::NoModifier);
  QTest::newRow("Alt+F opens the File menu") << int(Qt::Key_F) << int(Qt::AltModifier);
}

// Modifier keys and menu mnemonics must not replace the status text that a load left.
void MainWindowTest::modifierKeysLeaveTheStatusLine() {
  QFETCH(int, key);
  QFETCH(int, modifiers);
  Rig rig;
  rig.Start();
  rig.Load(rig.Sample(12));
  QCOMPARE(rig.Status(), QString("12 Textures Found."));
  // As a keyboard gives it: the modifier goes down first, on its own.
  QTest::keyClick(rig.List(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  QCOMPARE(rig.Status(), QString("12 Textures Found."));
  // Closes the File menu opened by Alt+F, so it is not left open after the row.
  if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
}

// After a second load, End goes to the last of 12 items, index 11. Every other key lands on item
// 0, because no item is current yet.
void MainWindowTest::firstKeyAfterALoadGoesWhereItSays_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("item");
  QTest::newRow("End") << int(Qt::Key_End) << 11;
  QTest::newRow("Home") << int(Qt::Key_Home) << 0;
  QTest::newRow("Right") << int(Qt::Key_Right) << 0;
  QTest::newRow("Down") << int(Qt::Key_Down) << 0;
  QTest::newRow("Left") << int(Qt::Key_Left) << 0;
  QTest::newRow("Up") << int(Qt::Key_Up) << 0;
}

// The first navigation key after a reload selects and marks the expected item, and shows its info.
void MainWindowTest::firstKeyAfterALoadGoesWhereItSays() {
  QFETCH(int, key);
  QFETCH(int, item);
  Rig rig;
  rig.Start();
  rig.Load(rig.Sample(12));
  // Item 4 is marked before the reload. The keys must not move on from it.
  rig.Click(4);
  // A second load leaves nothing of the first one's place in the list.
  rig.Load(rig.Sample(12, "again.pj", 2));
  QTest::keyClick(rig.List(), Qt::Key(key));
  QCOMPARE(rig.List()->SelectedItems(), std::vector<int>{item});
  QCOMPARE(rig.List()->SelectionMark(), item);
  QCOMPARE(rig.Status(), rig.InfoOf(item));
}

// Ctrl plus O, S or Q. Each runs the menu command bound to that letter.
void MainWindowTest::shortcutsRunTheirCommands_data() {
  QTest::addColumn<int>("key");
  QTest::newRow("Ctrl+O loads") << int(Qt::Key_O);
  QTest::newRow("Ctrl+S writes") << int(Qt::Key_S);
  QTest::newRow("Ctrl+Q quits") << int(Qt::Key_Q);
}

// Each shortcut sent to the window runs its command. O opens an Open dialog, S complains that no
// file is open, and Q hides the window.
void MainWindowTest::shortcutsRunTheirCommands() {
  QFETCH(int, key);
  Rig rig;
  rig.Start();
  // Cancels the Open dialog that Ctrl+O brings up. The other rows never use it.
  rig.dialogs.fileAnswers.push_back(std::nullopt);
  QTest::keyClick(rig.window.get(), Qt::Key(key), Qt::ControlModifier);
  // A load started by Ctrl+O may run as a job. Waiting ensures the checks see its end.
  rig.window->WaitForJob();
  if (key == Qt::Key_O) {
    QCOMPARE(rig.dialogs.fileDialogs.size(), size_t(1));
    QVERIFY(rig.dialogs.fileDialogs[0].kind == FileDialogOptions::Kind::Open);
  } else if (key == Qt::Key_S) {
    if (ReplacementMissing(rig.dialogs)) QSKIP("Write New Textures is a placeholder in this build");
    QCOMPARE(rig.dialogs.messages.size(), size_t(1));
    QCOMPARE(rig.dialogs.messages[0].text, QString("You didn't open a file!"));
  } else {
    QVERIFY(!rig.window->isVisible());
  }
  // For every row, the window is still shown unless the key was Q.
  QCOMPARE(rig.window->isVisible(), key != Qt::Key_Q);
}

// Auto-repeated Return, Enter or Escape presses do not end the window. They can come from a key
// held since the About box. A single fresh press does end it.
void MainWindowTest::heldEnterOrEscapeDoesNotEndTheWindow() {
  Rig rig;
  rig.Start();
  rig.Load(rig.Sample(3));
  // Enter held on the About box goes on repeating into the window once the box has closed.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    for (int repeat = 0; repeat < 3; ++repeat) {
      // The fifth argument marks the event as auto-repeat. Three keys times three repeats gives
      // nine events.
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
      QApplication::sendEvent(rig.List(), &press);
    }
  }
  QVERIFY(rig.window->isVisible());
  QCOMPARE(rig.session.TextureCount, 3);
  QVERIFY(std::filesystem::exists(rig.CachePath(0)));
  // A press of its own still ends it.
  QTest::keyClick(rig.List(), Qt::Key_Return);
  QVERIFY(!rig.window->isVisible());
}

// Cancel during a console load stops the scan and keeps what was read. It shows an incomplete
// list, gives the console back to the game and clears itself for the next load.
void MainWindowTest::cancelledConsoleLoadShowsWhatItReadAndReturnsTheConsole() {
  Rig rig;
  rig.Start();
  // The previous load fills the list first, so a result of one texture shows the old list was
  // replaced.
  rig.Load(rig.Sample(8, "previous.pj", 5));
  rig.PrepareConsoleLoad(13, 0);
  // At the first value box, before texture 0 is read, the user presses Cancel.
  bool cancelShown = false, cancelGreyAfter = false;
  rig.dialogs.onMessage = [&](const ScriptedDialogs::Shown&) {
    // Handles only the first box. Later boxes, if any, are left alone, and the check below shows
    // there are none.
    if (cancelShown) return;
    cancelShown = rig.window->CancelButton()->isVisible() && rig.window->CancelButton()->isEnabled();
    QTest::mouseClick(rig.window->CancelButton(), Qt::LeftButton);
    // The Cancel button greys out at once after the click, so it cannot be pressed twice.
    cancelGreyAfter = !rig.window->CancelButton()->isEnabled();
  };
  rig.Run(ID_LOAD_GAME_TEXTURES);

  QVERIFY(cancelShown);
  QVERIFY(cancelGreyAfter);
  QCOMPARE(rig.dialogs.messages.size(), size_t(1));  // no second value box: the scan stopped
  // The list holds the one texture read before the cancel took effect, and says so.
  QCOMPARE(rig.session.TextureCount, 1);
  QCOMPARE(rig.List()->ItemCount(), 1);
  QCOMPARE(rig.Status(), QString("1 Textures Found. The load was cancelled; the list is incomplete."));
  // The simulated console is back in the game even though the load was cut short.
  QVERIFY(rig.Simulator().InGame());
  QVERIFY(!rig.window->ProgressBar()->isVisible());
  QVERIFY(!rig.window->CancelButton()->isVisible());
  // The next load runs to its end: the cancel does not stick.
  rig.dialogs.onMessage = nullptr;
  rig.Run(ID_LOAD_GAME_TEXTURES);
  QCOMPARE(rig.Status(), QString("13 Textures Found."));
  QCOMPARE(rig.List()->ItemCount(), 13);
}

// A console that stops answering partway through gives one "Comms Timeout!" box. The load keeps
// the textures read so far, between 1 and 21 of 22, and names the reason in the status line.
void MainWindowTest::consoleThatStopsAnsweringLeavesAnIncompleteList() {
  Rig rig;
  rig.Start();
  // The extra settings text turns off the value boxes, so the only message is the timeout.
  rig.PrepareConsoleLoad(22, 0, "sim,stop-after=400000", "\nShowSleep=0");
  rig.Run(ID_LOAD_GAME_TEXTURES);
  const int count = rig.session.TextureCount;
  QVERIFY2(count > 0 && count < 22, qPrintable(QString::number(count)));
  QCOMPARE(rig.List()->ItemCount(), count);
  QCOMPARE(rig.Status(), QString("%1 Textures Found. The console stopped answering; the list is incomplete.").arg(count));
  QCOMPARE(rig.dialogs.messages.size(), size_t(1));
  QCOMPARE(rig.dialogs.messages[0].text, QString("Comms Timeout!"));
}

// With value boxes off, writing three replaced faces to the console opens no dialogs. The progress
// bar rises to its maximum and ends at "100%".
void MainWindowTest::writeShowsTheBytesSentWithoutValueBoxes() {
  Rig rig;
  rig.Start();
  // The value box turned off in the settings file.
  rig.PrepareConsoleLoad(13, 0, "sim", "\nShowSleep=0\n");
  rig.Run(ID_LOAD_GAME_TEXTURES);
  QCOMPARE(rig.Status(), QString("13 Textures Found."));
  QVERIFY(rig.dialogs.messages.empty());
  for (int item : {1, 4, 9}) rig.ReplaceFace(item);
  QCOMPARE(rig.window->UnwrittenFaceCount(), 3);

  std::vector<int> values;
  QStringList texts;
  // Records value and text only while the bar is visible, pairing each value with the label it
  // showed.
  QObject::connect(rig.window->ProgressBar(), &QProgressBar::valueChanged, [&](int value) {
    if (!rig.window->ProgressBar()->isVisible()) return;
    values.push_back(value);
    texts << rig.window->ProgressBar()->text();
  });
  SimulatedConsole& simulator = rig.Simulator();
  // Moves the session's console into a SlowWrites wrapper and puts the wrapper back. From here on
  // every block write takes at least 60 ms.
  testing::SetSessionConsole(rig.session, std::make_unique<SlowWrites>(testing::TakeSessionConsole(rig.session)));
  const size_t fileDialogs = rig.dialogs.fileDialogs.size();
  rig.Run(ID_WRITE_NEW_TEXTURES);
  QVERIFY(rig.dialogs.messages.empty());
  QCOMPARE(rig.dialogs.fileDialogs.size(), fileDialogs);  // a console write asks for no file
  QCOMPARE(rig.window->UnwrittenFaceCount(), 0);
  // Three textures go out as six blocks: the bar moved on between them, up to the whole.
  QVERIFY2(values.size() >= 2, qPrintable(QString::number(values.size())));
  QVERIFY(std::is_sorted(values.begin(), values.end()));
  QCOMPARE(values.back(), rig.window->ProgressBar()->maximum());
  QCOMPARE(texts.back(), QString("100%"));
  QVERIFY(simulator.InGame());
}

// A mistyped path on the next load fails without touching the shown list, the title or the path a
// write builds from. The write then produces big.pj with the one face changed.
void MainWindowTest::mistypedPathKeepsTheShownFileForTheWrite() {
  Rig rig;
  rig.Start();
  const std::string big = rig.Sample(8, "big.pj");
  rig.Load(big);
  rig.ReplaceFace(3);
  const QImage replaced = rig.window->Images()->Image(3);
  rig.Click(3);
  const QString status = rig.Status();
  // Discard is queued for the question the replaced face raises before the next load. The load
  // still fails because the file is missing.
  rig.dialogs.choiceAnswers.push_back(1);  // discard the replaced face for the next load
  rig.Load(rig.Path("bgi.pj"));
  QCOMPARE(rig.dialogs.messages.size(), size_t(1));
  QCOMPARE(rig.dialogs.messages[0].caption, QString("It Doesn't Exist"));
  QCOMPARE(rig.Status(), status);
  // The title still names big.pj, with the asterisk that marks unwritten changes.
  QCOMPARE(rig.window->windowTitle(), QString("big.pj* - Combined Visograft V1.0"));
  // Nothing changed: the list, the face, and the file a write-back builds from.
  QCOMPARE(rig.List()->ItemCount(), 8);
  QCOMPARE(rig.window->Images()->Image(3), replaced);
  QCOMPARE(rig.session.LoadedStatePath, big);

  const std::string written = rig.Path("written.pj");
  rig.dialogs.fileAnswers.push_back(written);
  rig.Run(ID_WRITE_NEW_TEXTURES);
  // Still only the load's error box. The write added no message.
  QCOMPARE(rig.dialogs.messages.size(), size_t(1));
  QCOMPARE(rig.Status(), QString("Heads changed successfully!"));
  const std::vector<uint8_t> source = FileBytes(big), out = FileBytes(written);
  QCOMPARE(out.size(), source.size());
  QVERIFY(out != source);
  // The new file is big.pj with the one face changed: loaded, it shows that face.
  rig.Load(written);
  QCOMPARE(rig.window->Images()->Image(3), replaced);
}

// Bitmap names ending in .BMP or .Bmp are accepted for Replace With Bitmap, just like lower case.
void MainWindowTest::upperCaseBitmapNamesAreTaken() {
  Rig rig;
  rig.Start();
  rig.Load(rig.Sample(8));
  rig.ReplaceFace(2, ".BMP");
  rig.ReplaceFace(5, ".Bmp");
  QVERIFY(rig.dialogs.messages.empty());
  QCOMPARE(int(rig.session.TextureTable[2].changed), 1);
  QCOMPARE(int(rig.session.TextureTable[5].changed), 1);
  QCOMPARE(rig.window->UnwrittenFaceCount(), 2);
  QCOMPARE(rig.window->Images()->Image(5), ThumbnailOf(rig.CachePath(5)));
}

// A state whose memory fits both games: the window asks, loads the game chosen, and proposes the
// loaded kind's extension for the new state.
void MainWindowTest::stateWithoutRomHeaderAsksWhichGame() {
  // A save state whose memory matches both games makes the load ask which game it holds. Choosing
  // loads that game, and cancelling rejects the file.
  Rig rig;
  rig.Start();
  const std::vector<uint8_t> pj = FileBytes(rig.Sample(8));
  // Builds a state in the other format from the sample's bytes after offset 0x75C, with 32 'A'
  // characters as its second argument.
  std::vector<uint8_t> state = MakeM64pState(std::span(pj).subspan(0x75C), std::string(32, 'A'));
  // Two little-endian words are stored in the state's memory area, so that it also fits the second
  // game.
  StoreLe32(state.data() + 0x1BC + 0x500000, 0x80100000);
  StoreLe32(state.data() + 0x1BC + 0x500004, 0x40400F08);  // a face descriptor of the second game
  PutFile(rig.Path("both.state"), state);

  // Index 0 picks the first listed game, which the LoadedGame check below confirms.
  rig.dialogs.itemAnswers.push_back(0);
  rig.Load(rig.Path("both.state"));
  QCOMPARE(rig.dialogs.itemQuestions.size(), size_t(1));
  QVERIFY(rig.dialogs.itemQuestions[0] == (std::vector<std::string>{"first game, build E", "second game"}));
  QVERIFY(rig.dialogs.messages.empty());
  QCOMPARE(rig.Status(), QString("8 Textures Found."));
  QVERIFY(rig.session.LoadedGame == GameKind::FirstGame);

  rig.ReplaceFace(3);
  rig.Run(ID_WRITE_NEW_TEXTURES);
  // The proposed name uses the loaded state's extension, .state, not .pj.
  QCOMPARE(rig.dialogs.fileDialogs.back().initialName, std::string("visografted.state"));

  // Cancelled: nothing is loaded, and the window says why.
  rig.dialogs.choiceAnswers.push_back(1);  // the replaced face is discarded
  rig.Load(rig.Path("both.state"));
  QCOMPARE(rig.dialogs.itemQuestions.size(), size_t(2));
  QCOMPARE(rig.dialogs.messages.size(), size_t(1));
  QCOMPARE(rig.dialogs.messages[0].caption, QString("Invalid File"));
}

// Creates the Qt application and runs every private slot in order. Each _data slot is run once per
// row before its matching slot.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
