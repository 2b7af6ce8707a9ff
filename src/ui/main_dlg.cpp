#include "ui/main_dlg.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCursor>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <variant>

#include "app/load_textures.h"
#include "app/replace_with_bitmap.h"
#include "app/replace_with_picture.h"
#include "app/revert_texture.h"
#include "app/save_as_bitmap.h"
#include "app/session.h"
#include "app/settings_file.h"
#include "app/write_new_textures.h"
#include "common/text_format.h"
#include "pictures/dib.h"
#include "ui/about_dlg.h"
#include "ui/dialog_answerer.h"
#include "ui/dialog_units.h"
#include "ui/dib_image.h"
#include "ui/fit_preview_dlg.h"
#include "ui/image_list.h"
#include "ui/qt_front_end.h"
#include "ui/thumbnail_list.h"
#include "ui/window_job.h"

// The resources live in a static library; they must be registered by hand.
static void InitUiResources() { Q_INIT_RESOURCE(visograft); }

namespace visograft {

namespace {

constexpr int kFirstCommand = ID_LOAD_GAME_TEXTURES;
constexpr const char* kChooseSourceText = "Choose Console or Emulator and load game.";
// Steps of the progress bar: finer than its width in pixels.
constexpr int kProgressSteps = 1000;

// The thumbnail of cache bitmap `path`, drawn at the record's size, rows and columns dropped
// rather than blended. A cache bitmap that is missing or unreadable gives a blank cell.
QImage CacheThumbnail(const std::string& path, int width, int height) {
  CDib dib;
  auto file = DiskDibFile::OpenForReading(path);
  if (!file.ok() || dib.Read(file.value()) == 0) return ImageList::BlankCell();
  QImage picture = DibToImage(dib);
  if (!picture.isNull() && width > 0 && height > 0 && picture.size() != QSize(width, height))
    picture = picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  return ImageList::MakeCell(picture);
}

}  // namespace

CMainDlg::CMainDlg(Session& session, DialogAnswerer& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
  InitUiResources();
  setObjectName("IDD_MAIN");
  setWindowTitle(kMainCaption);
  // A fixed frame with caption, system menu and close box, without minimise or maximise box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  QFont font = this->font();
  font.setPointSize(kDialogFontPoints);
  setFont(font);
  m_hIcon = QIcon(QPixmap(":/visograft/face_icon.bmp"));
  job_ = new WindowJob(session, this);
  frontEnd_ = std::make_unique<QtFrontEnd>(*this, dialogs_, *job_);
  connect(job_, &WindowJob::Finished, this, &CMainDlg::OnJobFinished);
  job_->Control().progress = [this](uint64_t done, uint64_t total) { OnJobProgress(done, total); };

  CreateMenus();
  CreateControls();
  WireCommands();
  const int menuHeight = menuBar_->sizeHint().height();
  menuBar_->setGeometry(0, 0, DluX(335), menuHeight);
  client_->setGeometry(0, menuHeight, DluX(335), DluY(209));
  setFixedSize(DluX(335), menuHeight + DluY(209));
}

CMainDlg::~CMainDlg() {
  // The job works on the session and reports through this window.
  WaitForJob();
  Session& session = *IdleSession();
  session.recordMade = nullptr;
  // The console reports through this window's front end; it must not outlive it.
  session.source.reset();
  session.openLink.reset();
}

void CMainDlg::CreateMenus() {
  menuBar_ = new QMenuBar(this);
  menuBar_->setObjectName("IDR_MAINMENU");
  menuBar_->setNativeMenuBar(false);
  auto make = [this](CommandId id, const char* text, const char* name) {
    auto* action = new QAction(QString::fromUtf8(text), this);
    action->setObjectName(name);
    action->setData(int(id));
    actions_[id - kFirstCommand] = action;
    return action;
  };
  QMenu* file = menuBar_->addMenu("&File");
  file->addAction(make(ID_LOAD_GAME_TEXTURES, "&Load Game Textures", "ID_LOAD_GAME_TEXTURES"));
  file->addAction(make(ID_WRITE_NEW_TEXTURES, "&Write New Textures", "ID_WRITE_NEW_TEXTURES"));
  file->addAction(make(ID_REVERT_ALL_CHANGES, "Revert All Changes", "ID_REVERT_ALL_CHANGES"));
  file->addSeparator();
  file->addAction(make(ID_QUIT, "&Quit", "ID_QUIT"));
  Action(ID_LOAD_GAME_TEXTURES)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  Action(ID_WRITE_NEW_TEXTURES)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  Action(ID_QUIT)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  QMenu* help = menuBar_->addMenu("&Help");
  help->addAction(make(ID_ABOUT, "&About", "ID_ABOUT"));
  // The right-click menu's commands; the menu itself is made each time it opens.
  make(ID_SAVE_AS_BITMAP, "Save As Bitmap", "ID_SAVE_AS_BITMAP");
  make(ID_REPLACE_WITH_BITMAP, "Replace With Bitmap", "ID_REPLACE_WITH_BITMAP");
  make(ID_REPLACE_WITH_PICTURE, "Replace With Picture...", "ID_REPLACE_WITH_PICTURE");
  make(ID_REVERT_TO_ORIGINAL, "Revert to Original", "ID_REVERT_TO_ORIGINAL");
}

void CMainDlg::CreateControls() {
  client_ = new QWidget(this);
  // In template order, which is also the tab order.
  loadSaveStateButton_ = new QPushButton("Load Save State", client_);
  loadSaveStateButton_->setObjectName("IDC_LOAD_SAVE_STATE");
  loadSaveStateButton_->setGeometry(DluRect(203, 198, 10, 6));
  loadSaveStateButton_->setAutoDefault(false);
  loadSaveStateButton_->hide();

  m_textureList = new ThumbnailList(client_);
  m_textureList->setObjectName("IDC_TEXTURE_LIST");
  m_textureList->setGeometry(DluRect(7, 7, 317, 186));

  statusLabel_ = new QLabel(kMainCaption, client_);
  statusLabel_->setObjectName("IDC_STATUS");
  statusLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  statusLabel_->setTextFormat(Qt::PlainText);
  statusLabel_->setGeometry(DluRect(7, 194, 232, 10));

  writeFileButton_ = new QPushButton("Write File", client_);
  writeFileButton_->setObjectName("IDC_WRITE_FILE");
  writeFileButton_->setGeometry(DluRect(215, 198, 6, 6));
  writeFileButton_->setAutoDefault(false);
  writeFileButton_->hide();

  emulatorButton_ = new QRadioButton("Emulator", client_);
  emulatorButton_->setObjectName("IDC_EMULATOR");
  emulatorButton_->setGeometry(DluRect(241, 193, 44, 11));
  consoleButton_ = new QRadioButton("Console", client_);
  consoleButton_->setObjectName("IDC_CONSOLE");
  consoleButton_->setGeometry(DluRect(289, 193, 39, 11));
  // A wider font or indicator than the template's would cut the labels: such a button takes
  // the width it needs, and the second one moves along.
  if (emulatorButton_->sizeHint().width() > emulatorButton_->width())
    emulatorButton_->resize(emulatorButton_->sizeHint().width(), emulatorButton_->height());
  const int consoleLeft = std::max(consoleButton_->x(), emulatorButton_->geometry().right() + 1 + DluX(4));
  const int consoleWidth = std::max(consoleButton_->width(), consoleButton_->sizeHint().width());
  consoleButton_->setGeometry(consoleLeft, consoleButton_->y(), consoleWidth, consoleButton_->height());
  const int overflow = consoleButton_->geometry().right() + 1 - DluX(335 - 7);
  if (overflow > 0) {
    emulatorButton_->move(emulatorButton_->x() - overflow, emulatorButton_->y());
    consoleButton_->move(consoleButton_->x() - overflow, consoleButton_->y());
    statusLabel_->resize(std::min(statusLabel_->width(), emulatorButton_->x() - statusLabel_->x()), statusLabel_->height());
  }
  sourceGroup_ = new QButtonGroup(this);
  sourceGroup_->addButton(emulatorButton_, int(GameSource::Emulator));
  sourceGroup_->addButton(consoleButton_, int(GameSource::Console));

  // Shown while a job runs, in the part of the status line its texts leave free.
  progressBar_ = new QProgressBar(client_);
  progressBar_->setObjectName("IDC_PROGRESS");
  progressBar_->setGeometry(DluRect(150, 194, 50, 10));
  progressBar_->setTextVisible(true);
  progressBar_->hide();
  cancelButton_ = new QPushButton("Cancel", client_);
  cancelButton_->setObjectName("IDCANCEL");
  cancelButton_->setGeometry(DluRect(202, 192, 37, 13));
  cancelButton_->setAutoDefault(false);
  cancelButton_->setFocusPolicy(Qt::NoFocus);
  cancelButton_->hide();
  // The radio buttons may have moved left to fit their labels: the two stand clear of them.
  const int jobGap = DluX(2);
  if (cancelButton_->geometry().right() + jobGap >= emulatorButton_->x()) {
    cancelButton_->move(emulatorButton_->x() - jobGap - cancelButton_->width(), cancelButton_->y());
    progressBar_->move(cancelButton_->x() - jobGap - progressBar_->width(), progressBar_->y());
  }
  // A bar that painted each of 1280 counts would cost the window more than the thumbnails do.
  progressPause_ = new QTimer(this);
  progressPause_->setSingleShot(true);
  progressPause_->setInterval(40);
  connect(progressPause_, &QTimer::timeout, this, [this] {
    if (progressBar_->value() != ProgressValue() || texturesShown_ != texturesFound_) ShowProgress();
  });

  setTabOrder(m_textureList, emulatorButton_);
  setTabOrder(emulatorButton_, consoleButton_);
}

// Every command and list notification reaches its handler here, in this order.
void CMainDlg::WireCommands() {
  // The window manager owns the window's system menu and draws the icon of a minimised window;
  // nothing of them reaches the program.
  // The hidden "Load Save State" button.
  connect(loadSaveStateButton_, &QPushButton::clicked, this, &CMainDlg::LoadGameTextures);
  // Double click and click on the list.
  connect(m_textureList, &ThumbnailList::DoubleClicked, this, &CMainDlg::OnListDoubleClick);
  connect(m_textureList, &ThumbnailList::Clicked, this, &CMainDlg::OnListClick);
  // The hidden "Write File" button.
  connect(writeFileButton_, &QPushButton::clicked, this, &CMainDlg::WriteNewTextures);
  // The menu bar.
  connect(Action(ID_ABOUT), &QAction::triggered, this, &CMainDlg::OnAbout);
  connect(Action(ID_LOAD_GAME_TEXTURES), &QAction::triggered, this, &CMainDlg::LoadGameTextures);
  connect(Action(ID_WRITE_NEW_TEXTURES), &QAction::triggered, this, &CMainDlg::WriteNewTextures);
  connect(Action(ID_QUIT), &QAction::triggered, this, &CMainDlg::OnQuit);
  // Right click on the list, and the two commands of its menu.
  connect(m_textureList, &ThumbnailList::RightClicked, this, &CMainDlg::OnListRightClick);
  connect(Action(ID_SAVE_AS_BITMAP), &QAction::triggered, this, &CMainDlg::OnSaveAsBitmap);
  connect(Action(ID_REPLACE_WITH_BITMAP), &QAction::triggered, this, &CMainDlg::ReplaceWithBitmap);
  connect(Action(ID_REPLACE_WITH_PICTURE), &QAction::triggered, this, &CMainDlg::ReplaceWithPicture);
  connect(Action(ID_REVERT_TO_ORIGINAL), &QAction::triggered, this, &CMainDlg::OnRevertToOriginal);
  connect(Action(ID_REVERT_ALL_CHANGES), &QAction::triggered, this, &CMainDlg::OnRevertAllChanges);
  // Closing the window arrives as closeEvent.
  // Key down and item changed on the list.
  connect(m_textureList, &ThumbnailList::KeyDown, this, &CMainDlg::OnListSelectionChange);
  connect(m_textureList, &ThumbnailList::ItemChanged, this, &CMainDlg::OnListSelectionChange);

  // Cancel asks the job to stop at its next safe point; the button goes grey to show it was heard.
  connect(cancelButton_, &QPushButton::clicked, this, [this] {
    job_->RequestCancel();
    cancelButton_->setEnabled(false);
  });

  // Not a command: a click on a radio button is taken at once, so that no later push of the
  // members can put back the choice the user has just changed.
  connect(sourceGroup_, &QButtonGroup::idClicked, this, [this](int id) { m_sourceMode = id; });
}

QAction* CMainDlg::Action(CommandId id) const {
  const int index = int(id) - kFirstCommand;
  return index >= 0 && index < int(std::size(actions_)) ? actions_[index] : nullptr;
}

FrontEnd& CMainDlg::frontEnd() { return *frontEnd_; }

int CMainDlg::DoModal(const std::function<void()>& afterInit) {
  OnInitDialog();
  if (afterInit) QTimer::singleShot(0, this, afterInit);
  return exec();
}

bool CMainDlg::OnInitDialog() {
  // No system menu entry: the window manager's menu is not the program's to extend.
  setWindowIcon(m_hIcon);
  {
    // The window is not shown yet, so the box cannot stand over it: it stands where the window
    // will, in the middle of the screen.
    CAboutDlg about(this);
    CentreOnScreen(about);
    dialogs_.RunModal(about);
  }
  SetUpImageList();
  m_statusText = kChooseSourceText;
  m_sourceMode = int(GameSource::Emulator);
  UpdateData(false);
  Session& session = *IdleSession();
  if (session.ExeFolder.empty()) session.ExeFolder = ExecutableFolder();
  PrepareSettingsFile(session.ExeFolder);
  m_textureList->setFocus(Qt::OtherFocusReason);
  return true;
}

void CMainDlg::CentreOnScreen(QWidget& dialog) const {
  const QScreen* where = screen();
  if (!where) return;
  const QRect available = where->availableGeometry();
  dialog.move(available.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
}

void CMainDlg::SetUpImageList() {
  m_imageList = std::make_unique<ImageList>();
  m_textureList->SetImageList(m_imageList.get());
}

void CMainDlg::UpdateData(bool saveAndValidate) {
  if (saveAndValidate) {
    m_sourceMode = sourceGroup_->checkedId();  // -1 when neither is checked
    m_statusText = statusLabel_->text();
    return;
  }
  statusLabel_->setText(m_statusText);
  QAbstractButton* chosen = sourceGroup_->button(m_sourceMode);
  if (chosen) {
    chosen->setChecked(true);
  } else {
    sourceGroup_->setExclusive(false);
    for (QAbstractButton* button : sourceGroup_->buttons()) button->setChecked(false);
    sourceGroup_->setExclusive(true);
  }
}

void CMainDlg::LoadGameTextures() {
  Session* session = IdleSession();
  if (!session || !MayDiscardUnwritten()) return;
  // The open dialog is asked here, before the job: the window is not busy while the user chooses.
  std::optional<LoadRequest> request = AskWhatToLoad(*frontEnd_);
  if (!request) return;
  loadedThumbnails_.assign(size_t(kTextureTableSize), QImage());
  session->recordMade = [this, session](int index) { OnRecordMade(*session, index); };
  StartJob(JobKind::Load, [this, request = *request](Session& held, JobControl& control) {
    return RunLoad(held, *frontEnd_, request, &control);
  });
}

void CMainDlg::WriteNewTextures() {
  Session* session = IdleSession();
  if (!session) return;
  std::variant<WriteRequest, CommandOutcome> request = AskWhereToWrite(*session, *frontEnd_);
  if (!std::holds_alternative<WriteRequest>(request)) return;
  StartJob(JobKind::Write, [this, request = std::get<WriteRequest>(request)](Session& held, JobControl& control) {
    return RunWrite(held, *frontEnd_, request, &control);
  });
}

void CMainDlg::ReplaceWithBitmap() {
  if (Session* session = IdleSession()) visograft::ReplaceWithBitmap(*session, *frontEnd_);
}

void CMainDlg::OnSaveAsBitmap() {
  if (Session* session = IdleSession()) SaveAsBitmap(*session, *frontEnd_);
}

void CMainDlg::ReplaceWithPicture() {
  Session* session = IdleSession();
  if (!session) return;
  const int mark = m_textureList->SelectionMark();
  if (mark < 0 || mark >= session->TextureCount) return;
  QStringList patterns;
  for (const QByteArray& format : QImageReader::supportedImageFormats()) patterns << "*." + QString(format);
  const std::string list = patterns.join(' ').toStdString();
  FileDialogOptions options{FileDialogOptions::Kind::Open, "", "",
                            "Pictures (" + list + ")|" + patterns.join(';').toStdString() + "|All Files (*)|*|",
                            true, false};
  std::optional<std::string> path = dialogs_.ChooseFile(options, this);
  if (!path) return;
  QImageReader reader(QString::fromStdString(*path));
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  if (image.isNull()) {
    dialogs_.ShowMessage({*path + " cannot be read as a picture: " + reader.errorString().toStdString() + ".",
                          "Replace With Picture", true},
                         this);
    return;
  }
  FitPreviewDlg preview(session->TextureTable[size_t(mark)], QImageToRgba(image), this);
  dialogs_.RunModal(preview);
  if (preview.result() != QDialog::Accepted || !preview.HasFit()) return;
  ReplaceTextureWithPixels(*session, *frontEnd_, mark, preview.Fitted());
}

void CMainDlg::OnRevertToOriginal() {
  Session* session = IdleSession();
  if (!session) return;
  RevertToOriginal(*session, *frontEnd_);
  ShowTextureInfo();
}

void CMainDlg::OnRevertAllChanges() {
  Session* session = IdleSession();
  if (!session) return;
  RevertAllChanges(*session, *frontEnd_);
  ShowTextureInfo();
}

void CMainDlg::StartJob(JobKind kind, std::function<CommandOutcome(Session&, JobControl&)> command) {
  jobKind_ = kind;
  jobOutcome_ = CommandOutcome::Done;
  listRebuiltByJob_ = false;
  progressDone_ = 0;
  progressTotal_ = 0;
  // The command's own dialogs and messages come back to this thread through the front end.
  job_->Start([this, command = std::move(command)](Session& held) { jobOutcome_ = command(held, job_->Control()); });
  ShowJobControls(true);
}

void CMainDlg::OnRecordMade(const Session& held, int index) {
  // On the worker, which holds the session: record `index` and its cache bitmap are complete and
  // stay as they are for the rest of the load. The thumbnail is made on the window's thread
  // while the scan goes on, from what is read here.
  const TextureRecord& record = held.TextureTable[size_t(index)];
  const int width = record.width, height = record.height;
  QMetaObject::invokeMethod(this, [this, index, width, height, path = held.cache.CacheBitmapPath(index)] {
    if (index >= 0 && size_t(index) < loadedThumbnails_.size())
      loadedThumbnails_[size_t(index)] = CacheThumbnail(path, width, height);
    texturesFound_ = index + 1;
    if (!progressPause_->isActive()) ShowProgress();
  }, Qt::QueuedConnection);
}

void CMainDlg::OnJobProgress(uint64_t done, uint64_t total) {
  progressDone_ = done;
  progressTotal_ = total;
  // A scan reports at every record: one update waiting on the window's thread is enough.
  if (progressPosted_.exchange(true)) return;
  QMetaObject::invokeMethod(this, [this] {
    progressPosted_ = false;
    if (JobRunning() && !progressPause_->isActive()) ShowProgress();
  }, Qt::QueuedConnection);
}

int CMainDlg::ProgressValue() const {
  const uint64_t total = progressTotal_, done = std::min<uint64_t>(progressDone_, total);
  return total == 0 ? 0 : int(done * uint64_t(progressBar_->maximum()) / total);
}

void CMainDlg::ShowProgress() {
  // The bar fills with the part of the range scanned or of the bytes sent; a load's bar reads the
  // number of textures found so far.
  if (jobKind_ == JobKind::Load) progressBar_->setFormat(QString::number(texturesFound_));
  texturesShown_ = texturesFound_;
  progressBar_->setValue(ProgressValue());
  progressPause_->start();
}

void CMainDlg::OnJobFinished() {
  Session& session = *IdleSession();
  session.recordMade = nullptr;
  loadedThumbnails_.clear();
  progressPause_->stop();
  // Whatever the pause held back: the bar ends where the job did.
  ShowProgress();
  progressPause_->stop();
  // A load that reached its scan holds new records, none of them written; a write that
  // succeeded sent every replaced face as it is now.
  if (jobKind_ == JobKind::Load && listRebuiltByJob_) unwritten_.Forget();
  if (jobKind_ == JobKind::Write && jobOutcome_ == CommandOutcome::Done) unwritten_.RememberWritten(session);
  ShowJobControls(false);
  if (endAfterJob_) {
    const int result = *endAfterJob_;
    endAfterJob_.reset();
    done(result);
  }
}

void CMainDlg::ShowJobControls(bool running) {
  for (CommandId id : {ID_LOAD_GAME_TEXTURES, ID_WRITE_NEW_TEXTURES, ID_SAVE_AS_BITMAP, ID_REPLACE_WITH_BITMAP,
                       ID_REPLACE_WITH_PICTURE, ID_REVERT_TO_ORIGINAL, ID_REVERT_ALL_CHANGES})
    Action(id)->setEnabled(!running);
  loadSaveStateButton_->setEnabled(!running);
  writeFileButton_->setEnabled(!running);
  if (running) {
    texturesFound_ = 0;
    texturesShown_ = 0;
    progressBar_->setRange(0, kProgressSteps);
    progressBar_->setFormat(jobKind_ == JobKind::Load ? QString("0") : QString("%p%"));
    progressBar_->setValue(0);
    cancelButton_->setEnabled(true);
  }
  const QRect label = DluRect(7, 194, 232, 10);
  statusLabel_->resize(running ? progressBar_->x() - label.x() : std::min(label.width(), emulatorButton_->x() - label.x()),
                       statusLabel_->height());
  progressBar_->setVisible(running);
  cancelButton_->setVisible(running);
}

bool CMainDlg::JobRunning() const { return job_->Running(); }

bool CMainDlg::CancelRequested() const { return job_->CancelFlag().load(); }

void CMainDlg::WaitForJob() { job_->WaitUntilFinished(); }

Session* CMainDlg::IdleSession() const { return job_->IdleSession(); }

int CMainDlg::UnwrittenFaceCount() const {
  const Session* session = IdleSession();
  return session ? unwritten_.Count(*session) : 0;
}

bool CMainDlg::MayDiscardUnwritten() {
  const int count = UnwrittenFaceCount();
  if (count == 0) return true;
  return dialogs_.AskYesNo({Format("Discard the %d replaced faces that were not written?", count), std::nullopt, true},
                           this);
}

void CMainDlg::OnAbout() {
  CAboutDlg about(this);
  dialogs_.RunModal(about);
}

void CMainDlg::OnQuit() { OnOK(); }

void CMainDlg::OnOK() {
  UpdateData(true);
  accept();
}

void CMainDlg::done(int result) {
  if (JobRunning()) {
    if (endAfterJob_) return;  // already asked: the window ends when the job does
    if (dialogs_.AskYesNo({kCancelJobQuestion, std::nullopt, true}, this)) {
      job_->RequestCancel();
      endAfterJob_ = result;
    }
    return;
  }
  if (!MayDiscardUnwritten()) return;
  RemoveCacheFiles(*IdleSession());
  QDialog::done(result);
}

void CMainDlg::closeEvent(QCloseEvent* event) {
  OnOK();
  // Declined, or waiting for the job: the window stays.
  event->setAccepted(!isVisible());
}

void CMainDlg::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool ending = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
  // A key held down since before the window had the focus (Enter on the About box) repeats
  // into it: only a fresh press ends the window.
  if (ending && event->isAutoRepeat()) {
    event->accept();
    return;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    OnOK();
    return;
  }
  QDialog::keyPressEvent(event);  // Escape ends the window through reject()
}

void CMainDlg::OnListClick() { ShowTextureInfo(); }

void CMainDlg::OnListDoubleClick() { ReplaceWithBitmap(); }

void CMainDlg::OnListSelectionChange() { ShowTextureInfo(); }

void CMainDlg::OnListRightClick() {
  const Session* session = IdleSession();
  if (!session || session->TextureCount == 0) return;
  if (m_textureList->SelectionMark() < 0) return;
  const QPoint at = QCursor::pos();
  QMenu popup(this);
  popup.setObjectName("IDR_POPUP");
  popup.addAction(Action(ID_SAVE_AS_BITMAP));
  popup.addSeparator();
  popup.addAction(Action(ID_REPLACE_WITH_BITMAP));
  popup.addAction(Action(ID_REPLACE_WITH_PICTURE));
  if (CanRevertTexture(*session, m_textureList->SelectionMark())) {
    popup.addSeparator();
    popup.addAction(Action(ID_REVERT_TO_ORIGINAL));
  }
  dialogs_.TrackPopupMenu(popup, at);
}

void CMainDlg::ShowTextureInfo() {
  // During a job the table is the worker's, and the status line shows the job's progress.
  const Session* session = JobRunning() ? nullptr : IdleSession();
  if (!session) return;
  int index = m_textureList->SelectionMark();
  const int count = std::clamp(session->TextureCount, 0, kTextureTableSize);
  if (index < 0) {
    if (count == 0) {
      UpdateData(false);
      return;
    }
    index = count - 1;  // no mark: the last texture speaks for the list
  }
  if (index >= count) {
    UpdateData(false);
    return;
  }
  const TextureRecord& record = session->TextureTable[size_t(index)];
  m_statusText =
      QString::fromStdString(Format("%d x %d - %d Colors", record.width, record.height, record.paletteCount));
  UpdateData(false);
}

void CMainDlg::RebuildTextureList() {
  // Asked by a job's load, the session is lent back while the worker waits.
  const Session* session = IdleSession();
  if (!session) return;
  m_textureList->SetRedraw(false);
  SetUpImageList();
  if (m_textureList->ItemCount() > 0) m_textureList->DeleteAllItems();
  const int count = std::clamp(session->TextureCount, 0, kTextureTableSize);
  m_imageList->SetImageCount(count);
  for (int i = 0; i < count; ++i) {
    // A running load has made most thumbnails already, from the same files; a cache bitmap that
    // is missing or unreadable leaves its image blank, and the list is still built whole, so
    // item i stays texture i.
    const bool made = size_t(i) < loadedThumbnails_.size() && !loadedThumbnails_[size_t(i)].isNull();
    const TextureRecord& record = session->TextureTable[size_t(i)];
    m_imageList->PutCell(i, made ? std::move(loadedThumbnails_[size_t(i)])
                                 : CacheThumbnail(session->cache.CacheBitmapPath(i), record.width, record.height));
    m_textureList->InsertItem(i, i);
    m_textureList->SetItemPosition(i, ThumbnailList::ItemPosition(i));
  }
  loadedThumbnails_.clear();
  if (JobRunning()) {
    // The scan has ended: the bar shows its last count, whatever its pause.
    listRebuiltByJob_ = true;
    ShowProgress();
  }
  m_textureList->SetRedraw(true);
}

}  // namespace visograft
