// The real dialogs are built from the program's options and texts as the desktop shows them.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <deque>
#include <functional>

#include "ui/desktop_dialogs.h"
#include "ui/window_settings.h"

using namespace visograft;

// QTEST_MAIN runs each private slot as a test case, in the order declared. A slot ending in _data
// supplies the rows for the slot of the same name.
class DesktopDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void filtersBecomeQtNameFilters();
  void fileDialogTakesExtensionNameAndFilter();
  void choosingTheBitmapOrPngFilterSetsTheExtension();
  void dialogsReturnToTheFolderAndTypeOfTheirKind();
  void choiceBoxDefaultsToTheFirstAndEscapesToTheLast();
  void keptFileIsTakenBeforeTheOverwriteQuestion();
  void messageBoxShowsCaptionTextAndOkOnly();
  void questionBoxAsksYesOrNoWithNoAsDefault();
  void boxesAreWideEnoughForTheirCaption_data();
  void boxesAreWideEnoughForTheirCaption();
};

void DesktopDialogsTest::filtersBecomeQtNameFilters() {
  // Filter text comes as "description|pattern|" pairs, and only the descriptions reach Qt.
  QCOMPARE(QtNameFilters("Project 64 Save State (*.pj)|*.pj|"), QStringList{"Project 64 Save State (*.pj)"});
  QCOMPARE(QtNameFilters("Windows Bitmap (*.bmp)|*.bmp|"), QStringList{"Windows Bitmap (*.bmp)"});
  // A description without the pattern in brackets gets it added, with ';' turned into spaces. The
  // doubled '|' at the end yields no empty entry.
  QCOMPARE(QtNameFilters("Pictures|*.bmp;*.dib|All (*.*)|*.*||"), (QStringList{"Pictures (*.bmp *.dib)", "All (*.*)"}));
  QCOMPARE(QtNameFilters(""), QStringList{});
}

void DesktopDialogsTest::fileDialogTakesExtensionNameAndFilter() {
  FileDialogOptions save;
  save.kind = FileDialogOptions::Kind::Save;
  save.defaultExtension = "bmp";
  save.initialName = "bwface.bmp";
  save.filter = "Windows Bitmap (*.bmp)|*.bmp|";
  save.promptOverwrite = true;
  auto dialog = MakeFileDialog(save, nullptr);
  QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
  QCOMPARE(dialog->defaultSuffix(), QString("bmp"));
  QCOMPARE(dialog->nameFilters(), QStringList{"Windows Bitmap (*.bmp)"});
  // promptOverwrite keeps Qt's own overwrite question switched on.
  QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
  QVERIFY(dialog->selectedFiles().first().endsWith("bwface.bmp"));

  FileDialogOptions open;
  open.defaultExtension = "pj";
  open.initialName = "save.pj";
  open.filter = "Project 64 Save State (*.pj)|*.pj|";
  auto openDialog = MakeFileDialog(open, nullptr);
  QCOMPARE(openDialog->acceptMode(), QFileDialog::AcceptOpen);
  // AnyFile means the dialog accepts a path that does not exist.
  QCOMPARE(openDialog->fileMode(), QFileDialog::AnyFile);  // the load itself says when it is missing
  QVERIFY(openDialog->selectedFiles().first().endsWith("save.pj"));

  // Answered without a dialog when a path was given at start-up.
  DesktopDialogs dialogs;
  // Once an answer is queued, ChooseFile returns it without showing any dialog, so this step needs
  // no scripted window.
  dialogs.AnswerNextOpen("/tmp/x.pj");
  QCOMPARE(dialogs.ChooseFile(open, nullptr), std::optional<std::string>("/tmp/x.pj"));
}

void DesktopDialogsTest::choosingTheBitmapOrPngFilterSetsTheExtension() {
  auto dialog = MakeFileDialog(FacePictureFileDialog(FileDialogOptions::Kind::Save, "bwface.bmp"), nullptr);
  QCOMPARE(dialog->nameFilters(), (QStringList{"Windows Bitmap (*.bmp)", "PNG Image (*.png)"}));
  QCOMPARE(dialog->defaultSuffix(), QString("bmp"));
  // Emitting the signal stands in for the user picking a filter, and the suffix follows the pick.
  emit dialog->filterSelected("PNG Image (*.png)");
  QCOMPARE(dialog->defaultSuffix(), QString("png"));
  emit dialog->filterSelected("Windows Bitmap (*.bmp)");
  QCOMPARE(dialog->defaultSuffix(), QString("bmp"));
}

void DesktopDialogsTest::dialogsReturnToTheFolderAndTypeOfTheirKind() {
  QTemporaryDir dir;
  // The settings live in an ini file in the temporary folder, so the test leaves the user's own
  // settings untouched.
  WindowSettings settings(dir.filePath("visograft.ini"));
  DesktopDialogs dialogs(&settings);
  QVERIFY(QDir(dir.path()).mkdir("faces"));
  const QString faces = dir.filePath("faces");
  // The user saves a face as PNG in that folder.
  QTimer::singleShot(0, [&] {
    auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    QVERIFY(shown != nullptr);
    shown->setDirectory(faces);
    shown->selectNameFilter("PNG Image (*.png)");
    shown->selectFile("mine.png");
    QMetaObject::invokeMethod(shown, "accept");
  });
  // Accepting the dialog stores its folder and filter under the face-picture subject's key.
  const auto chosen = dialogs.ChooseFile(FacePictureFileDialog(FileDialogOptions::Kind::Save, "bwface.bmp"), nullptr);
  QCOMPARE(chosen, std::optional<std::string>((faces + "/mine.png").toStdString()));

  // The next dialog for a face picture opens there with PNG chosen; one for a save state does not.
  const QString key = SubjectKey(FileDialogOptions::Subject::FacePicture);
  // Given the last folder and filter, the initial name's extension follows the filter, so
  // bwface.bmp becomes bwface.png.
  auto again = MakeFileDialog(FacePictureFileDialog(FileDialogOptions::Kind::Save, "bwface.bmp"), nullptr,
                              settings.LastFolder(key), settings.LastFilter(key));
  QCOMPARE(again->directory().absolutePath(), faces);
  QCOMPARE(again->selectedNameFilter(), QString("PNG Image (*.png)"));
  QCOMPARE(again->defaultSuffix(), QString("png"));
  QVERIFY(again->selectedFiles().first().endsWith("/bwface.png"));
  // Folders are kept per subject, so the save-state key is still empty.
  QVERIFY(settings.LastFolder(SubjectKey(FileDialogOptions::Subject::SaveState)).isEmpty());
  // A filter the dialog does not offer is not taken.
  auto other = MakeFileDialog(SaveStateFileDialog(FileDialogOptions::Kind::Save, "x.pj"), nullptr, faces,
                              "PNG Image (*.png)");
  // The stored filter is not among this dialog's filters, so its own default suffix stays.
  QCOMPARE(other->defaultSuffix(), QString("pj"));

  FileDialogOptions folder;
  folder.kind = FileDialogOptions::Kind::Folder;
  // The Folder kind opens the dialog in Directory mode.
  QCOMPARE(MakeFileDialog(folder, nullptr, faces)->fileMode(), QFileDialog::Directory);
}

namespace {

// Answers the modal windows as they open, one step each, and records their titles.
struct ModalScript {
  // One step per new modal window, applied in order.
  std::deque<std::function<void(QWidget&)>> steps;
  QStringList titles;
  // The window already handled; while it stays open across timer ticks, the next step is not
  // applied to it again.
  QWidget* last = nullptr;
  QTimer timer;

  ModalScript() {
    // Polling is needed because each dialog runs its own event loop while ChooseFile blocks. Each
    // tick does nothing unless a new modal window is up and a step is left.
    QObject::connect(&timer, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || modal == last || steps.empty()) return;
      last = modal;
      titles << modal->windowTitle();
      auto step = std::move(steps.front());
      steps.pop_front();
      step(*modal);
    });
    timer.start(10);
  }
  static std::function<void(QWidget&)> Choose(const QString& path) {
    return [path](QWidget& modal) {
      auto& dialog = static_cast<QFileDialog&>(modal);
      dialog.selectFile(path);
      // While its folder is still being read, the dialog may not have taken the selection yet:
      // the name goes into its edit line as a user would type it.
      dialog.setDirectory(QFileInfo(path).absolutePath());
      if (auto* name = dialog.findChild<QLineEdit*>("fileNameEdit")) name->setText(QFileInfo(path).fileName());
      QMetaObject::invokeMethod(&dialog, "accept");
    };
  }
};

}  // namespace

void DesktopDialogsTest::keptFileIsTakenBeforeTheOverwriteQuestion() {
  QTemporaryDir dir;
  const QString loaded = dir.filePath("loaded.pj"), other = dir.filePath("other.pj");
  // The files are created empty; their existence is what brings up the overwrite question.
  for (const QString& path : {loaded, other}) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  FileDialogOptions options = SaveStateFileDialog(FileDialogOptions::Kind::Save, "visografted.pj");
  options.keepFile = loaded.toStdString();
  DesktopDialogs dialogs;
  {
    // The loaded file goes back to the command at once, with no question first.
    ModalScript script;
    script.steps.push_back(ModalScript::Choose(loaded));
    QCOMPARE(dialogs.ChooseFile(options, nullptr), std::optional<std::string>(loaded.toStdString()));
    // The only modal window was the file dialog, so no question was shown.
    QCOMPARE(script.titles.size(), 1);
  }
  {
    // Another file that exists is asked about; No goes back to the dialog.
    ModalScript script;
    script.steps.push_back(ModalScript::Choose(other));
    script.steps.push_back([](QWidget& modal) { static_cast<QMessageBox&>(modal).button(QMessageBox::No)->click(); });
    script.steps.push_back([](QWidget& modal) { QMetaObject::invokeMethod(&modal, "reject"); });
    QCOMPARE(dialogs.ChooseFile(options, nullptr), std::nullopt);
    // There were three windows: the file dialog, the question answered No, and the file dialog
    // again, which was rejected so that nothing was chosen.
    QCOMPARE(script.titles.size(), 3);
    // The same script keeps running into the next call; this time Yes ends it with the other file.
    script.steps.push_back(ModalScript::Choose(other));
    script.steps.push_back([](QWidget& modal) { static_cast<QMessageBox&>(modal).button(QMessageBox::Yes)->click(); });
    QCOMPARE(dialogs.ChooseFile(options, nullptr), std::optional<std::string>(other.toStdString()));
  }
}

void DesktopDialogsTest::choiceBoxDefaultsToTheFirstAndEscapesToTheLast() {
  auto box = MakeChoiceBox({"Discard the 2 replaced faces that were not written?", std::nullopt, true},
                           {"Write New Textures", "Discard", "Cancel"}, nullptr);
  QCOMPARE(box->text(), QString("Discard the 2 replaced faces that were not written?"));
  QStringList texts;
  for (QAbstractButton* button : box->buttons()) texts << button->text();
  // The order of the buttons depends on their roles, so they are compared as a sorted set.
  texts.sort();
  QCOMPARE(texts, (QStringList{"Cancel", "Discard", "Write New Textures"}));
  // The first button text given becomes the default, and the last becomes the escape.
  QCOMPARE(box->defaultButton()->text(), QString("Write New Textures"));
  QCOMPARE(box->escapeButton()->text(), QString("Cancel"));
}

void DesktopDialogsTest::messageBoxShowsCaptionTextAndOkOnly() {
  auto box = MakeMessageBox({"Wrong Size!\r\n\r\n20 x 20 is not:\r\n40 x 20", "Wrong Size!", true}, nullptr);
  QCOMPARE(box->windowTitle(), QString("Wrong Size!"));
  // CRLF line breaks become plain newlines.
  QCOMPARE(box->text(), QString("Wrong Size!\n\n20 x 20 is not:\n40 x 20"));
  QCOMPARE(box->icon(), QMessageBox::NoIcon);
  QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
  // With plain text, markup such as "<b>0</b>" is shown as written.
  QCOMPARE(box->textFormat(), Qt::PlainText);
  auto plain = MakeMessageBox({"<b>0</b>", std::nullopt, false}, nullptr);
  // A message without a caption gets "Visograft" as its title.
  QCOMPARE(plain->windowTitle(), QString("Visograft"));
}

void DesktopDialogsTest::questionBoxAsksYesOrNoWithNoAsDefault() {
  auto box = MakeQuestionBox({"Discard the 2 replaced faces that were not written?", std::nullopt, true}, nullptr);
  QCOMPARE(box->windowTitle(), QString("Visograft"));
  QCOMPARE(box->text(), QString("Discard the 2 replaced faces that were not written?"));
  QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
  // No is both the default and the escape, so Enter and Escape both decline.
  QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
  QVERIFY(box->escapeButton() == box->button(QMessageBox::No));
}

void DesktopDialogsTest::boxesAreWideEnoughForTheirCaption_data() {
  QTest::addColumn<QString>("caption");
  QTest::addColumn<bool>("question");
  // The rows cover a short caption, a long caption and the question box.
  QTest::newRow("message") << "Need new filename" << false;
  QTest::newRow("long caption") << "It Doesn't Exist, and neither does the folder it was in" << false;
  QTest::newRow("question") << "Visograft" << true;
}

void DesktopDialogsTest::boxesAreWideEnoughForTheirCaption() {
  QFETCH(QString, caption);
  QFETCH(bool, question);
  // A short text: without help the box would be as narrow as its text and button.
  const Message message{"250", caption.toStdString(), true};
  auto box = question ? MakeQuestionBox(message, nullptr) : MakeMessageBox(message, nullptr);
  box->show();
  // The test waits until the window is exposed, so its width is the one actually laid out.
  QVERIFY(QTest::qWaitForWindowExposed(box.get()));
  QVERIFY2(box->width() >= CaptionWidth(caption), qPrintable(QString("%1 < %2").arg(box->width()).arg(CaptionWidth(caption))));
  // CaptionWidth is strictly more than the caption text's own advance in the box's font.
  QVERIFY(CaptionWidth(caption) > QFontMetrics(box->font()).horizontalAdvance(caption));
  box->close();
}

// QTEST_MAIN creates the QApplication the widgets need. The moc include supplies the code for a
// Q_OBJECT class declared in this .cpp file.
QTEST_MAIN(DesktopDialogsTest)
#include "desktop_dialogs_test.moc"
