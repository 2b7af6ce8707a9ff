// The real dialogs are built from the program's options and texts as the desktop shows them.
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "ui/desktop_dialogs.h"

using namespace visograft;

class DesktopDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void filtersBecomeQtNameFilters();
  void fileDialogTakesExtensionNameAndFilter();
  void choosingTheBitmapOrPngFilterSetsTheExtension();
  void messageBoxShowsCaptionTextAndOkOnly();
  void questionBoxAsksYesOrNoWithNoAsDefault();
  void boxesAreWideEnoughForTheirCaption_data();
  void boxesAreWideEnoughForTheirCaption();
};

void DesktopDialogsTest::filtersBecomeQtNameFilters() {
  QCOMPARE(QtNameFilters("Project 64 Save State (*.pj)|*.pj|"), QStringList{"Project 64 Save State (*.pj)"});
  QCOMPARE(QtNameFilters("Windows Bitmap (*.bmp)|*.bmp|"), QStringList{"Windows Bitmap (*.bmp)"});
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
  QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
  QVERIFY(dialog->selectedFiles().first().endsWith("bwface.bmp"));

  FileDialogOptions open;
  open.defaultExtension = "pj";
  open.initialName = "save.pj";
  open.filter = "Project 64 Save State (*.pj)|*.pj|";
  auto openDialog = MakeFileDialog(open, nullptr);
  QCOMPARE(openDialog->acceptMode(), QFileDialog::AcceptOpen);
  QCOMPARE(openDialog->fileMode(), QFileDialog::AnyFile);  // the load itself says when it is missing
  QVERIFY(openDialog->selectedFiles().first().endsWith("save.pj"));

  // Answered without a dialog when a path was given at start-up.
  DesktopDialogs dialogs;
  dialogs.AnswerNextOpen("/tmp/x.pj");
  QCOMPARE(dialogs.ChooseFile(open, nullptr), std::optional<std::string>("/tmp/x.pj"));
}

void DesktopDialogsTest::choosingTheBitmapOrPngFilterSetsTheExtension() {
  auto dialog = MakeFileDialog(FacePictureFileDialog(FileDialogOptions::Kind::Save, "bwface.bmp"), nullptr);
  QCOMPARE(dialog->nameFilters(), (QStringList{"Windows Bitmap (*.bmp)", "PNG Image (*.png)"}));
  QCOMPARE(dialog->defaultSuffix(), QString("bmp"));
  emit dialog->filterSelected("PNG Image (*.png)");
  QCOMPARE(dialog->defaultSuffix(), QString("png"));
  emit dialog->filterSelected("Windows Bitmap (*.bmp)");
  QCOMPARE(dialog->defaultSuffix(), QString("bmp"));
}

void DesktopDialogsTest::messageBoxShowsCaptionTextAndOkOnly() {
  auto box = MakeMessageBox({"Wrong Size!\r\n\r\n20 x 20 is not:\r\n40 x 20", "Wrong Size!", true}, nullptr);
  QCOMPARE(box->windowTitle(), QString("Wrong Size!"));
  QCOMPARE(box->text(), QString("Wrong Size!\n\n20 x 20 is not:\n40 x 20"));
  QCOMPARE(box->icon(), QMessageBox::NoIcon);
  QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
  QCOMPARE(box->textFormat(), Qt::PlainText);
  auto plain = MakeMessageBox({"<b>0</b>", std::nullopt, false}, nullptr);
  QCOMPARE(plain->windowTitle(), QString("Visograft"));
}

void DesktopDialogsTest::questionBoxAsksYesOrNoWithNoAsDefault() {
  auto box = MakeQuestionBox({"Discard the 2 replaced faces that were not written?", std::nullopt, true}, nullptr);
  QCOMPARE(box->windowTitle(), QString("Visograft"));
  QCOMPARE(box->text(), QString("Discard the 2 replaced faces that were not written?"));
  QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
  QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
  QVERIFY(box->escapeButton() == box->button(QMessageBox::No));
}

void DesktopDialogsTest::boxesAreWideEnoughForTheirCaption_data() {
  QTest::addColumn<QString>("caption");
  QTest::addColumn<bool>("question");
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
  QVERIFY(QTest::qWaitForWindowExposed(box.get()));
  QVERIFY2(box->width() >= CaptionWidth(caption), qPrintable(QString("%1 < %2").arg(box->width()).arg(CaptionWidth(caption))));
  QVERIFY(CaptionWidth(caption) > QFontMetrics(box->font()).horizontalAdvance(caption));
  box->close();
}

QTEST_MAIN(DesktopDialogsTest)
#include "desktop_dialogs_test.moc"
