// Drives the main window as an editor on the offscreen platform: resized and remembered, faces
// numbered and marked, the larger view, undo and redo, going to a face, recent files, drops,
// and the face menu from the keyboard.
#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QUrl>
#include <QtTest>
#include <algorithm>

#include "app/face_folder.h"
#include "pictures/png_writer.h"
#include "pictures/texture_decode.h"
#include "ui/desktop_dialogs.h"
#include "ui/dialog_units.h"
#include "ui/face_view.h"
#include "ui/fit_preview_dlg.h"
#include "ui/save_all_faces_dlg.h"
#include "ui/window_rig.h"

using namespace visograft;
using namespace visograft::testing;

namespace {

// What a drop of one local file at a point of the window delivers.
void DropFile(CMainDlg& window, const std::string& path, QPoint at) {
  // The one mime payload is handed to the enter, move and drop events in turn, as a real drag
  // does; it can live on the stack because sendEvent delivers each event before returning.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &move);
  // A drop is sent only when the window accepted the move at this point, as a platform drag would
  // do; a refused point or file ends the helper without a drop and without waiting.
  if (!move.isAccepted()) return;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &drop);
  // Waits for whatever the drop set going, so a caller can read the status line and the session
  // straight after the call.
  window.WaitForJob();
}

// Where face `item` shows, in the window's coordinates.
QPoint OnFace(Rig& rig, int item) { return rig.List()->viewport()->mapTo(rig.window.get(), rig.Centre(item)); }

// Equal when the changed flag, all kTexelWords texel words and all kPaletteEntries palette entries
// match; size fields are not compared, so this proves a face came back bit for bit rather than
// only looking alike.
bool SameFace(const TextureRecord& a, const TextureRecord& b) {
  return a.changed == b.changed && std::equal(a.texels, a.texels + kTexelWords, b.texels) &&
         std::equal(a.palette, a.palette + kPaletteEntries, b.palette);
}

}  // namespace

// Each slot builds its own Rig and window, so nothing carries from one test to the next except
// through a settings file that a test itself creates in a temporary folder.
class EditorWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void resizedWindowGrowsTheGridAndKeepsTheRowBelow();
  void sizePlaceAndLargerViewAreRemembered();
  void facesCarryNumbersMarksAndTheFileInTheCaption();
  void selectionAndScrollStayAfterReplaceRevertAndRefusal();
  void goToFaceJumpsToANumber();
  void largerViewShowsTheOriginalBesideAnUnwrittenReplacement();
  void undoAndRedoTakeEveryStep();
  void recentFilesKeepTheLastEight();
  void droppedStateOpensAndDroppedPictureReplaces();
  // QtTest runs the slot of the same name once for each row this companion slot adds, fetching the
  // row's values with QFETCH.
  void faceMenuOpensFromTheKeyboard_data();
  void faceMenuOpensFromTheKeyboard();
  void unwrittenQuestionCanWriteFirst_data();
  void unwrittenQuestionCanWriteFirst();
  void writeSaysNoChangesAndSameFileBeforeAnyQuestion();
  void tenFacesFromAFolderInFiveActions();
  void cancelEndsAConsoleLoadsPauseAtOnce();
};

// Forty faces start in six columns; the test then grows the window by 300 x 200 and checks how the
// list, the row of buttons, the status line and the grid follow.
void EditorWindowTest::resizedWindowGrowsTheGridAndKeepsTheRowBelow() {
  Rig rig;
  rig.Start();
  rig.Load(rig.Sample(40));
  CMainDlg& window = *rig.window;
  const QSize start = window.size();
  const QPoint emulator = window.EmulatorButton()->pos();
  const QPoint status = window.StatusLabel()->pos();
  QCOMPARE(rig.List()->Columns(), 6);

  window.resize(start + QSize(300, 200));
  // The list's template rectangle, given in dialog units, grows by exactly the amount the window
  // grew, so its left and top edges stay put.
  QCOMPARE(rig.List()->geometry(), DluRect(7, 7, 317, 186).adjusted(0, 0, 300, 200));
  // The row below the list keeps to the bottom right; the status line to the bottom left.
  QCOMPARE(window.EmulatorButton()->pos(), emulator + QPoint(300, 200));
  QCOMPARE(window.StatusLabel()->pos(), status + QPoint(0, 200));
  // The status line, pinned to the left, must still end before the button row pinned to the right,
  // so the two never overlap after the resize.
  QVERIFY(window.StatusLabel()->geometry().right() < window.EmulatorButton()->x());
  // The grid fills the width: more columns, the faces flowing into them in order.
  QCOMPARE(rig.List()->Columns(), 6 + 300 / ThumbnailList::kStep);
  const int columns = rig.List()->Columns();
  // Item number `columns` is the first one on the second row, so it must sit at the same left
  // position as face 0, one row lower.
  QCOMPARE(rig.List()->ItemPositionOf(columns), QPoint(24, 72));
  QCOMPARE(rig.List()->ItemAt(rig.List()->ItemViewportRect(columns + 1).center()), columns + 1);
  QVERIFY(!window.ProgressBar()->isVisible());

  // Never smaller than the template.
  window.resize(200, 100);
  // The starting size is the least the window allows; asking for 200 x 100 is expected to leave
  // the window at that size.
  QCOMPARE(window.size(), start);
}

void EditorWindowTest::sizePlaceAndLargerViewAreRemembered() {
  QTemporaryDir config;
  const QString path = config.filePath("visograft.ini");
  QSize shown;
  {
    // The inner block destroys this window and its settings before the second pair opens the same
    // file, so the second start can only show what the first one wrote when it closed.
    WindowSettings settings(path);
    Rig rig(&settings);
    rig.Start();
    rig.window->resize(rig.window->size() + QSize(120, 90));
    rig.window->Action(ID_LARGER_VIEW)->trigger();
    QVERIFY(rig.window->LargerView()->isVisible());
    // The size is read after the larger view opened, so it includes the pane that view adds to the
    // width.
    shown = rig.window->size();
    rig.window->close();
    QVERIFY(!rig.window->isVisible());
  }
  WindowSettings settings(path);
  Rig rig(&settings);
  rig.Start();
  QCOMPARE(rig.window->size(), shown);
  QVERIFY(rig.window->LargerView()->isVisible());
  QVERIFY(rig.window->Action(ID_LARGER_VIEW)->isChecked());
}

// The caption is the loaded file's name followed by the program name, and it gains an asterisk
// while any replaced face is still unwritten.
void EditorWindowTest::facesCarryNumbersMarksAndTheFileInTheCaption() {
  Rig rig;
  rig.Start();
  rig.Load(rig.Sample(8, "big.pj"));
  QCOMPARE(rig.window->windowTitle(), QString("big.pj - Combined Visograft V1.0"));
  QCOMPARE(rig.Status(), QString("8 Textures Found."));
  rig.Click(6);
  const TextureRecord& six = rig.session.TextureTable[6];
  QCOMPARE(rig.Status(), QString::fromStdString(Format("Face 6: %d x %d, %d colors", six.width, six.height,
                                                       six.paletteCount)));
  // The static FaceInfo builds the same text the status line shows for a clicked face, so other
  // tests can compute the expected status without clicking.
  QCOMPARE(CMainDlg::FaceInfo(rig.session, 6), rig.Status());

  // Each face shows its number over its thumbnail, in the top left corner.
  const QImage painted = rig.List()->viewport()->grab().toImage();
  const QRect cell = rig.List()->ItemViewportRect(3);
  const QImage thumbnail = rig.window->Images()->Image(3);
  int differ = 0;
  // In the cell's top-left 10 x 10 corner more than 10 of the 100 pixels must differ from the
  // thumbnail, which is where the face number is drawn over it.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) differ += painted.pixel(cell.topLeft() + QPoint(x, y)) != thumbnail.pixel(x, y);
  QVERIFY2(differ > 10, qPrintable(QString::number(differ)));
  // A point 20 pixels below the cell centre matches thumbnail pixel (32, 52), so the 64 x 64
  // thumbnail fills the cell from its corner and the label leaves the lower part untouched.
  QCOMPARE(painted.pixel(cell.center() + QPoint(0, 20)), thumbnail.pixel(32, 52));

  // A replaced face is marked, and the caption says a face is not written, until the write.
  QVERIFY(!rig.List()->IsItemMarked(3));
  rig.ReplaceFace(3);
  QVERIFY(rig.List()->IsItemMarked(3));
  QVERIFY(!rig.List()->IsItemMarked(2));
  QCOMPARE(rig.window->windowTitle(), QString("big.pj* - Combined Visograft V1.0"));
  // Queued file answers are taken in order by the file dialogs that follow; this one names the
  // file the write creates.
  rig.dialogs.fileAnswers.push_back(rig.Path("written.pj"));
  rig.Run(ID_WRITE_NEW_TEXTURES);
  QCOMPARE(rig.Status(), QString("Heads changed successfully!"));
  QVERIFY(!rig.List()->IsItemMarked(3));
  QCOMPARE(rig.window->windowTitle(), QString("big.pj - Combined Visograft V1.0"));
}

void EditorWindowTest::selectionAndScrollStayAfterReplaceRevertAndRefusal() {
  Rig rig;
  rig.Start();
  // With 90 faces, selecting face 75 has to scroll the list, which the test confirms before
  // recording the scroll value that every later step must keep.
  rig.Load(rig.Sample(90));
  rig.List()->SelectItem(75);
  const int scroll = rig.List()->verticalScrollBar()->value();
  QVERIFY(scroll > 0);
  // Checked after each of the three actions, with the action's name as the failure message, so a
  // failure says which step moved the selection, the scroll or the status.
  auto stayed = [&](const char* after) {
    QVERIFY2(rig.List()->SelectionMark() == 75, after);
    QVERIFY2(rig.List()->SelectedItems() == std::vector<int>{75}, after);
    QVERIFY2(rig.List()->verticalScrollBar()->value() == scroll, after);
    QVERIFY2(rig.Status() == rig.InfoOf(75), after);
  };

  const TextureRecord& record = rig.session.TextureTable[75];
  const std::string face = rig.Path("face.bmp");
  // A bitmap of exactly the face's width and height is accepted as a replacement, setting changed
  // to 1.
  PutFile(face, TwoColourBitmap(record.width, record.height));
  rig.dialogs.fileAnswers.push_back(face);
  rig.window->ReplaceWithBitmap();
  QCOMPARE(int(record.changed), 1);
  stayed("replace");

  // The queued menu choice is picked when the right click opens the face menu, so the revert runs
  // without a real popup.
  rig.dialogs.popupChoices.push_back("Revert to Original");
  rig.Click(75, Qt::RightButton);
  QCOMPARE(int(record.changed), 0);
  stayed("revert");

  // Two pixels too wide: the replacement is refused with the Wrong Size message, and the selection
  // and scroll must still be as before.
  PutFile(face, TwoColourBitmap(record.width + 2, record.height));
  rig.dialogs.fileAnswers.push_back(face);
  rig.window->ReplaceWithBitmap();
  QCOMPARE(rig.dialogs.messages.back().caption, QString("Wrong Size!"));
  stayed("refusal");
}

void EditorWindowTest::goToFaceJumpsToANumber() {
  Rig rig;
  rig.Start();
  rig.Load(rig.Sample(90));
  // The first Ctrl+G is answered with 77; the second ask gets no value, which acts as Cancel.
  rig.dialogs.numberAnswers = {77, std::nullopt};
  QTest::keyClick(rig.List(), Qt::Key_G, Qt::ControlModifier);
  QCOMPARE(rig.dialogs.numberQuestions.size(), size_t(1));
  QCOMPARE(rig.dialogs.numberQuestions[0].caption, QString("Go to Face"));
  // The range in the question runs from 0 to the face count less one, so 90 faces give 0 to 89.
  QCOMPARE(rig.dialogs.numberQuestions[0].text, QString("Face number, 0 to 89:"));
  QCOMPARE(rig.List()->SelectionMark(), 77);
  // The chosen face must lie wholly inside the viewport, not just be selected.
  QVERIFY(rig.List()->viewport()->rect().contains(rig.List()->ItemViewportRect(77)));
  QCOMPARE(rig.Status(), rig.InfoOf(77));
  // Cancelled: the selection stays.
  QTest::keyClick(rig.List(), Qt::Key_G, Qt::ControlModifier);
  QCOMPARE(rig.List()->SelectionMark(), 77);
}

void EditorWindowTest::largerViewShowsTheOriginalBesideAnUnwrittenReplacement() {
  Rig rig;
  rig.Start();
  rig.Load(rig.Sample(8));
  const int width = rig.window->width();
  const QRect list = rig.List()->geometry();
  QTest::keyClick(rig.List(), Qt::Key_F4);
  FaceView& view = *rig.window->LargerView();
  QVERIFY(view.isVisible());
  // The window grew by the pane, so the list keeps its room.
  QCOMPARE(rig.window->width(), width + FaceView::kPaneWidth + DluX(7));
  QCOMPARE(rig.List()->geometry(), list);
  QVERIFY(view.geometry().left() > list.right());

  // A 32 x 32 face fits the pane at a whole scale of 4, which makes the scale check below exact;
  // other sizes would give fractions.
  int square = -1;  // a 32 x 32 face: four times, whole
  for (int i = 0; i < 8 && square < 0; ++i)
    if (rig.session.TextureTable[size_t(i)].width == 32 && rig.session.TextureTable[size_t(i)].height == 32) square = i;
  QVERIFY(square >= 0);
  rig.Click(square);
  QCOMPARE(view.Title(), rig.InfoOf(square));
  QVERIFY(!view.ShowsOriginal());
  QCOMPARE(view.Scale(), 4.0);
  const QImage alone = view.Render();

  rig.ReplaceFace(square);
  QVERIFY(view.ShowsOriginal());
  // With the original shown beside the replacement the scale may drop, but the test expects it
  // never to fall below 1.
  QVERIFY(view.Scale() >= 1.0);
  QVERIFY(view.Render() != alone);
  rig.dialogs.fileAnswers.push_back(rig.Path("written.pj"));
  rig.Run(ID_WRITE_NEW_TEXTURES);
  // Once written, the replacement counts as the face itself, so no original is shown beside it.
  QVERIFY(!view.ShowsOriginal());

  QTest::keyClick(rig.List(), Qt::Key_F4);
  QVERIFY(!view.isVisible());
  QCOMPARE(rig.window->width(), width);
}

void EditorWindowTest::undoAndRedoTakeEveryStep() {
  Rig rig;
  rig.Start();
  rig.Load(rig.Sample(8));
  // The eight records are copied by value before any change, so later comparisons hold against the
  // faces as they were loaded.
  const std::vector<TextureRecord> loaded(rig.session.TextureTable.get(), rig.session.TextureTable.get() + 8);
  QVERIFY(!rig.window->Action(ID_UNDO)->isEnabled());
  rig.ReplaceFace(3);
  const TextureRecord replaced3 = rig.session.TextureTable[3];
  rig.ReplaceFace(5);
  QCOMPARE(rig.window->Action(ID_UNDO)->text(), QString("&Undo Replace With Bitmap"));
  rig.dialogs.popupChoices.push_back("Revert to Original");
  rig.Click(3, Qt::RightButton);
  rig.dialogs.questionAnswers.push_back(true);
  // The stack now holds four steps: replace 3, replace 5, revert 3 and revert all; the question's
  // answer lets Revert All Changes go ahead.
  rig.Run(ID_REVERT_ALL_CHANGES);
  QCOMPARE(rig.window->UnwrittenFaceCount(), 0);
  QCOMPARE(rig.window->Action(ID_UNDO)->text(), QString("&Undo Revert All Changes"));

  // Revert All Changes comes back as one step, then each step before it.
  QTest::keyClick(rig.List(), Qt::Key_Z, Qt::ControlModifier);
  // Undoing revert-all brings back face 5's replacement but leaves face 3 as loaded, because face
  // 3 had already been reverted on its own before.
  QCOMPARE(int(rig.session.TextureTable[5].changed), 1);
  QVERIFY(!SameFace(rig.session.TextureTable[5], loaded[5]));
  QVERIFY(SameFace(rig.session.TextureTable[3], loaded[3]));
  // The thumbnail is restored too, and must match one made from the face's cache file.
  QCOMPARE(rig.window->Images()->Image(5), ThumbnailOf(rig.CachePath(5)));
  rig.Run(ID_UNDO);  // the revert of face 3
  QVERIFY(SameFace(rig.session.TextureTable[3], replaced3));
  QCOMPARE(rig.List()->SelectionMark(), 3);
  QVERIFY(rig.List()->IsItemMarked(3));
  // These two undo the replacements of face 5 and then face 3, which empties the stack and brings
  // back every loaded face.
  rig.Run(ID_UNDO);
  rig.Run(ID_UNDO);
  for (int i = 0; i < 8; ++i) QVERIFY(SameFace(rig.session.TextureTable[size_t(i)], loaded[size_t(i)]));
  QCOMPARE(rig.window->UnwrittenFaceCount(), 0);
  QVERIFY(!rig.window->Action(ID_UNDO)->isEnabled());

  // Done again with either key, up to the end.
  QTest::keyClick(rig.List(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(rig.List(), Qt::Key_Y, Qt::ControlModifier);
  QVERIFY(SameFace(rig.session.TextureTable[3], replaced3));
  QCOMPARE(int(rig.session.TextureTable[5].changed), 1);
  QCOMPARE(rig.window->UnwrittenFaceCount(), 2);
  QCOMPARE(rig.window->Images()->Image(3), ThumbnailOf(rig.CachePath(3)));
  // Something new done drops what could be done again.
  rig.ReplaceFace(1);
  QVERIFY(!rig.window->Action(ID_REDO)->isEnabled());
  // A new load starts with nothing to undo.
  rig.dialogs.choiceAnswers.push_back(1);
  rig.Load(rig.Sample(4, "other.pj"));
  QVERIFY(!rig.window->Action(ID_UNDO)->isEnabled());
}

void EditorWindowTest::recentFilesKeepTheLastEight() {
  QTemporaryDir config;
  WindowSettings settings(config.filePath("visograft.ini"));
  Rig rig(&settings);
  rig.Start();
  std::vector<std::string> files;
  // Nine states with 2 to 10 faces are loaded in turn, one more than the list holds, so the oldest
  // one, files[0], must fall off.
  for (int i = 0; i < 9; ++i) files.push_back(rig.Sample(2 + i, "state" + std::to_string(i) + ".pj"));
  for (const std::string& file : files) rig.Load(file);
  QMenu& recent = *rig.window->RecentFilesMenu();
  // The menu's entries are built when it is about to show, so the signal is emitted before reading
  // them and again after each change.
  emit recent.aboutToShow();
  QStringList shown;
  for (QAction* entry : recent.actions()) shown << entry->text();
  QCOMPARE(shown.size(), WindowSettings::kRecentFiles);
  QCOMPARE(shown.front(), QString("&1 %1").arg(QString::fromStdString(files[8])));
  QCOMPARE(shown.back(), QString("&8 %1").arg(QString::fromStdString(files[1])));

  // An entry loads its file; one that has gone says so and leaves the list.
  recent.actions()[3]->trigger();
  rig.window->WaitForJob();
  // The session keeps the absolute path, so the expected one is made absolute before comparing.
  QCOMPARE(rig.session.LoadedStatePath, QFileInfo(QString::fromStdString(files[5])).absoluteFilePath().toStdString());
  QCOMPARE(rig.Status(), QString("7 Textures Found."));
  emit recent.aboutToShow();
  // Loading an entry moves it to the front, so files[8] is now second and is what the next trigger
  // picks.
  QCOMPARE(recent.actions()[0]->text(), QString("&1 %1").arg(QString::fromStdString(files[5])));
  std::filesystem::remove(files[8]);
  emit recent.aboutToShow();
  recent.actions()[1]->trigger();
  rig.window->WaitForJob();
  QCOMPARE(rig.dialogs.messages.back().caption, QString("It Doesn't Exist"));
  // After the missing file's message the entry is gone from the stored settings, not only from the
  // menu.
  QVERIFY(!settings.RecentFiles().contains(QString::fromStdString(files[8])));
}

void EditorWindowTest::droppedStateOpensAndDroppedPictureReplaces() {
  Rig rig;
  rig.Start();
  const std::string first = rig.Sample(8, "first.pj");
  // A state file dropped anywhere on the window loads it, without a file dialog.
  DropFile(*rig.window, first, QPoint(100, 100));
  QCOMPARE(rig.Status(), QString("8 Textures Found."));
  QCOMPARE(rig.session.LoadedStatePath, first);

  // A picture that fits the face goes in as it is, without a preview.
  const TextureRecord& record = rig.session.TextureTable[2];
  const std::string exact = rig.Path("exact.bmp");
  PutFile(exact, TwoColourBitmap(record.width, record.height));
  DropFile(*rig.window, exact, OnFace(rig, 2));
  QCOMPARE(int(record.changed), 1);
  QVERIFY(rig.dialogs.modals.size() == 1);  // the About box only
  QCOMPARE(rig.List()->SelectionMark(), 2);

  // Any other picture goes through the fit preview.
  QImage photo(100, 70, QImage::Format_RGB32);
  photo.fill(Qt::darkGreen);
  const std::string other = rig.Path("photo.png");
  QVERIFY(photo.save(QString::fromStdString(other)));
  // The fit preview is accepted as soon as it opens, so the dropped photo replaces face 4.
  rig.dialogs.onModal = [](QDialog& dialog) { dialog.accept(); };
  DropFile(*rig.window, other, OnFace(rig, 4));
  QCOMPARE(rig.dialogs.modals.back().title, QString("Replace With Picture"));
  QCOMPARE(int(rig.session.TextureTable[4].changed), 1);
  // Not on a face: nothing happens.
  DropFile(*rig.window, other, rig.List()->viewport()->mapTo(rig.window.get(), QPoint(3, 3)));
  QCOMPARE(rig.dialogs.modals.size(), size_t(2));

  // A state dropped while faces are unwritten asks first.
  const std::string second = rig.Sample(5, "second.pj", 4);
  DropFile(*rig.window, second, QPoint(100, 100));
  // Faces 2 and 4 were replaced and not written, hence the count of two in the question.
  QCOMPARE(rig.dialogs.questions.back().text, QString("Discard the 2 replaced faces that were not written?"));
  // No choice answer was queued for that question, and the loaded state stays the first one.
  QCOMPARE(rig.session.LoadedStatePath, first);
  rig.dialogs.choiceAnswers.push_back(1);
  DropFile(*rig.window, second, QPoint(100, 100));
  QCOMPARE(rig.session.LoadedStatePath, second);
  QCOMPARE(rig.Status(), QString("5 Textures Found."));
}

void EditorWindowTest::faceMenuOpensFromTheKeyboard_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::newRow("Menu") << int(Qt::Key_Menu) << int(Qt::NoModifier);
  QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
}

void EditorWindowTest::faceMenuOpensFromTheKeyboard() {
  QFETCH(int, key);
  QFETCH(int, modifiers);
  Rig rig;
  rig.Start();
  rig.Load(rig.Sample(8));
  QTest::keyClick(rig.List(), Qt::Key_Right);
  QTest::keyClick(rig.List(), Qt::Key_Right);
  // The test expects two Right presses to leave face 1 as the selection mark, the face the
  // keyboard menu then acts on.
  QCOMPARE(rig.List()->SelectionMark(), 1);
  const std::string target = rig.Path("face1.bmp");
  rig.dialogs.popupChoices.push_back("Save As Bitmap");
  rig.dialogs.fileAnswers.push_back(target);
  QTest::keyClick(rig.List(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  QCOMPARE(rig.dialogs.popups.size(), size_t(1));
  QCOMPARE(rig.dialogs.popups[0].front(), QString("Save As Bitmap"));
  // Save As Bitmap writes the face's cache file as it is, byte for byte.
  QCOMPARE(FileBytes(target), FileBytes(rig.CachePath(1)));
}

void EditorWindowTest::unwrittenQuestionCanWriteFirst_data() {
  QTest::addColumn<QString>("ending");
  QTest::newRow("close") << "close";
  QTest::newRow("load") << "load";
}

void EditorWindowTest::unwrittenQuestionCanWriteFirst() {
  QFETCH(QString, ending);
  Rig rig;
  rig.Start();
  rig.Load(rig.Sample(8));
  rig.ReplaceFace(3);
  const std::string written = rig.Path("written.pj");
  const std::string next = rig.Sample(5, "next.pj", 2);
  // Choice 0 writes the replaced faces before the close or the load goes on.
  rig.dialogs.choiceAnswers.push_back(0);  // Write New Textures
  // The write takes the first file answer; only the load ending takes the second one, the state to
  // open next.
  rig.dialogs.fileAnswers = {written, next};
  if (ending == "close") rig.window->close();
  else rig.window->Action(ID_LOAD_GAME_TEXTURES)->trigger();
  rig.window->WaitForJob();  // the write
  rig.window->WaitForJob();  // and for a load, the load after it
  QVERIFY(std::filesystem::exists(written));
  // The single question covers both the write and what follows; no second question is asked.
  QCOMPARE(rig.dialogs.questions.size(), size_t(1));
  if (ending == "close") {
    QVERIFY(!rig.window->isVisible());
  } else {
    QCOMPARE(rig.session.LoadedStatePath, next);
    QCOMPARE(rig.Status(), QString("5 Textures Found."));
  }
}

void EditorWindowTest::writeSaysNoChangesAndSameFileBeforeAnyQuestion() {
  Rig rig;
  rig.Start();
  const std::string sample = rig.Sample(8);
  rig.Load(sample);
  // No face has changed, so the write stops with a message and opens no file dialog.
  rig.Run(ID_WRITE_NEW_TEXTURES);
  QCOMPARE(rig.dialogs.messages.back().text, QString("No changes Detected."));
  QVERIFY(rig.dialogs.fileDialogs.size() == 1);  // the load's only

  // The loaded file is named to the dialog as the one to keep, and refused as soon as chosen.
  rig.ReplaceFace(3);
  const auto before = FileBytes(sample);
  rig.dialogs.fileAnswers.push_back(sample);
  // The action is triggered directly so the test can check that the refusal happened before any
  // job started.
  rig.window->Action(ID_WRITE_NEW_TEXTURES)->trigger();
  QVERIFY(!rig.window->JobRunning());
  // The loaded file is passed to the dialog as the one to keep, and choosing it anyway is refused
  // at once.
  QCOMPARE(rig.dialogs.fileDialogs.back().keepFile, sample);
  QCOMPARE(rig.dialogs.messages.back().caption, QString("Need new filename"));
  QCOMPARE(rig.dialogs.messages.back().text, QString("Same file!"));
  // The refused write leaves the loaded file's bytes and the unwritten count as they were.
  QVERIFY(FileBytes(sample) == before);
  QCOMPARE(rig.window->UnwrittenFaceCount(), 1);
}

void EditorWindowTest::cancelEndsAConsoleLoadsPauseAtOnce() {
  Rig rig;
  rig.Start();
  rig.Load(rig.Sample(8, "previous.pj", 5));
  rig.Click(2);
  const QString before = rig.Status();
  // The longest pause there is, before the first texture, without a value box.
  rig.PrepareConsoleLoad(13, 60000, "sim", "\nShowSleep=0");
  QString during;
  QElapsedTimer sinceCancel;
  // This timer can only fire while rig.Run below is waiting on the load, so it records the status
  // mid-load and clicks Cancel at that moment.
  QTimer::singleShot(300, [&] {
    during = rig.Status();
    QTest::mouseClick(rig.window->CancelButton(), Qt::LeftButton);
    sinceCancel.start();
  });
  rig.Run(ID_LOAD_GAME_TEXTURES);
  const qint64 waited = sinceCancel.elapsed();
  qInfo("the load ended %lld ms after Cancel", static_cast<long long>(waited));
  // Timed from the click to the end of Run; ten seconds is far below the 60000 asked for, so
  // passing shows the pause did not run out.
  QVERIFY2(waited < 10000, qPrintable(QString::number(waited)));
  // While it loaded, the status line spoke of the load, not of the face shown before.
  QVERIFY(!during.isEmpty());
  QVERIFY(during != before);
  QVERIFY(rig.Status().endsWith("The load was cancelled; the list is incomplete."));
  // After a cancelled load the simulator is still in the game.
  QVERIFY(rig.Simulator().InGame());
}

// The modder's day: every face saved, ten edited, and put into another save state of the game
// where they sit at other numbers, in five actions of the window.
void EditorWindowTest::tenFacesFromAFolderInFiveActions() {
  QTemporaryDir config;
  WindowSettings settings(config.filePath("visograft.ini"));
  Rig rig(&settings);
  rig.Start();
  rig.Load(rig.Sample(40, "first.pj", 3));
  const QString folder = QString::fromStdString(rig.Path("faces"));
  // The handler fills the Save All Faces dialog when it opens: another folder, PNG output, then
  // accept.
  rig.dialogs.onModal = [&](QDialog& dialog) {
    auto* save = qobject_cast<SaveAllFacesDlg*>(&dialog);
    QVERIFY(save != nullptr);
    // The suggested folder is named after the loaded file, so first.pj gives first-faces beside
    // it.
    QCOMPARE(save->Folder(), QString::fromStdString(rig.Path("first-faces")));  // beside the loaded file
    save->FolderEdit()->setText(folder);
    save->PngButton()->setChecked(true);
    save->accept();
  };
  rig.Run(ID_SAVE_ALL_FACES);
  rig.dialogs.onModal = nullptr;
  QCOMPARE(rig.Status(), QString("40 faces saved in %1.").arg(folder));
  QVERIFY(QFileInfo::exists(folder + "/faces.tsv"));
  // The folder dialog of Replace From Folder opens where the faces were saved.
  QCOMPARE(settings.LastFolder(SubjectKey(FileDialogOptions::Subject::FaceFolder)), folder);
  std::vector<std::vector<uint8_t>> edited;
  for (int face = 10; face < 20; ++face) {
    auto pixels = DecodeTexture(rig.session.TextureTable[size_t(face)]);
    QVERIFY(pixels.ok());
    // XOR with a nonzero constant changes every palette entry, so each edited face differs from
    // the one saved.
    for (uint16_t& entry : pixels.value().palette) entry ^= 0x0842;
    edited.push_back(EncodeTexturePng(pixels.value()).value());
    // The names give four-digit numbers, face-0010 to face-0019, for faces 10 to 19 of the first
    // state.
    PutFile(rig.Path("faces/face-00" + std::to_string(face) + ".png"), edited.back());
  }
  rig.Load(rig.Sample(40, "second.pj", 3, 10));  // faces 10 to 19 are its 0 to 9

  // Counts taken here let the test count only the dialogs and boxes the two commands below bring
  // up.
  const size_t files = rig.dialogs.fileDialogs.size(), boxes = rig.dialogs.messages.size();
  rig.dialogs.fileAnswers = {folder.toStdString(), rig.Path("second-new.pj")};
  rig.Run(ID_REPLACE_FROM_FOLDER);  // 1: the command, 2: the folder it offers, 3: the summary's OK
  rig.Run(ID_WRITE_NEW_TEXTURES);   // 4: the command, 5: the name it offers
  // Two commands plus two file dialogs plus one summary box make the five actions.
  const size_t actions = 2 + (rig.dialogs.fileDialogs.size() - files) + (rig.dialogs.messages.size() - boxes);
  QCOMPARE(actions, size_t(5));
  // The first box shown after the counts were taken is the folder command's summary.
  const ScriptedDialogs::Shown& summary = rig.dialogs.messages[boxes];
  QCOMPARE(summary.caption, QString("Replace From Folder"));
  QVERIFY2(summary.text.startsWith(QString("10 faces replaced from %1: 0, 1, 2, 3, 4, 5, 6, 7, 8, 9.").arg(folder)),
           qPrintable(summary.text));
  QCOMPARE(rig.Status(), QString("Heads changed successfully!"));
  for (int n = 0; n < 10; ++n) {
    auto now = DecodeTexture(rig.session.TextureTable[size_t(n)]);
    QVERIFY(now.ok());
    // Re-encoding each of faces 0 to 9 gives exactly the edited PNG bytes, so every edited face
    // landed at its new number.
    QVERIFY2(EncodeTexturePng(now.value()).value() == edited[size_t(n)], qPrintable(QString::number(n)));
  }
  QCOMPARE(int(rig.session.TextureTable[10].changed), 0);

  // The folder is one step: one undo takes all ten back.
  QCOMPARE(rig.window->Action(ID_UNDO)->text(), QString("&Undo Replace From Folder"));
  // The whole folder replacement was one step on the undo stack, so a single undo clears the
  // changed flag on all ten faces.
  rig.Run(ID_UNDO);
  for (int n = 0; n < 10; ++n) QCOMPARE(int(rig.session.TextureTable[size_t(n)].changed), 0);
}

QTEST_MAIN(EditorWindowTest)
#include "editor_window_test.moc"
