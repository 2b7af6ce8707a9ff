#include "ui/main_dlg.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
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
#include "pictures/picture_file.h"
#include "pictures/picture_format.h"
#include "ui/about_dlg.h"
#include "ui/dialog_answerer.h"
#include "ui/dialog_units.h"
#include "ui/dib_image.h"
#include "ui/face_view.h"
#include "ui/image_list.h"
#include "ui/qt_front_end.h"
#include "ui/thumbnail_list.h"
#include "ui/window_job.h"
#include "ui/window_settings.h"

// The resources live in a static library; they must be registered by hand.
static void InitUiResources() { Q_INIT_RESOURCE(visograft); }

namespace visograft {

namespace {

constexpr int kFirstCommand = ID_LOAD_GAME_TEXTURES;
constexpr const char* kChooseSourceText = "Choose Console or Emulator and load game.";
// Steps of the progress bar: finer than its width in pixels.
constexpr int kProgressSteps = 1000;

}  // namespace

CMainDlg::CMainDlg(Session& session, DialogAnswerer& dialogs, WindowSettings* settings, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), settings_(settings) {
  InitUiResources();
  setObjectName("IDD_MAIN");
  setWindowTitle(kMainCaption);
  // A frame that can be resized, maximised and minimised, like an editor's.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  setAcceptDrops(true);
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
  const bool largerView = settings_ != nullptr && settings_->LargerView();
  Action(ID_LARGER_VIEW)->setChecked(largerView);
  faceView_->setVisible(largerView);
  const int pane = largerView ? FaceView::kPaneWidth + DluX(7) : 0;
  setMinimumSize(TemplateSize() + QSize(pane, 0));
  resize(TemplateSize() + QSize(pane, 0));
  LayOut();
  UpdateCommands();
}

QSize CMainDlg::TemplateSize() const { return {DluX(335), menuBar_->sizeHint().height() + DluY(209)}; }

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
  file->addAction(
      make(ID_LOAD_FROM_RUNNING_EMULATOR, "Load From &Running Emulator...", "ID_LOAD_FROM_RUNNING_EMULATOR"));
  recentMenu_ = file->addMenu("Recent &Files");
  recentMenu_->setObjectName("IDM_RECENT_FILES");
  file->addAction(make(ID_WRITE_NEW_TEXTURES, "&Write New Textures", "ID_WRITE_NEW_TEXTURES"));
  file->addAction(make(ID_REVERT_ALL_CHANGES, "Revert All Changes", "ID_REVERT_ALL_CHANGES"));
  file->addSeparator();
  file->addAction(make(ID_SAVE_ALL_FACES, "Save &All Faces...", "ID_SAVE_ALL_FACES"));
  file->addAction(make(ID_REPLACE_FROM_FOLDER, "Replace From F&older...", "ID_REPLACE_FROM_FOLDER"));
  file->addSeparator();
  file->addAction(make(ID_QUIT, "&Quit", "ID_QUIT"));
  Action(ID_LOAD_GAME_TEXTURES)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  Action(ID_WRITE_NEW_TEXTURES)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  Action(ID_QUIT)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  QMenu* edit = menuBar_->addMenu("&Edit");
  edit->addAction(make(ID_UNDO, "&Undo", "ID_UNDO"));
  edit->addAction(make(ID_REDO, "&Redo", "ID_REDO"));
  edit->addSeparator();
  edit->addAction(make(ID_GO_TO_FACE, "&Go to Face...", "ID_GO_TO_FACE"));
  Action(ID_UNDO)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  Action(ID_REDO)->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  Action(ID_GO_TO_FACE)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  QMenu* view = menuBar_->addMenu("&View");
  view->addAction(make(ID_LARGER_VIEW, "&Larger View", "ID_LARGER_VIEW"));
  Action(ID_LARGER_VIEW)->setCheckable(true);
  Action(ID_LARGER_VIEW)->setShortcut(QKeySequence(Qt::Key_F4));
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

  faceView_ = new FaceView(client_);
  faceView_->hide();

  for (QWidget* control : std::initializer_list<QWidget*>{loadSaveStateButton_, writeFileButton_, emulatorButton_,
                                                          consoleButton_, progressBar_, cancelButton_})
    bottomControls_.emplace_back(control, control->geometry());

  setTabOrder(m_textureList, emulatorButton_);
  setTabOrder(emulatorButton_, consoleButton_);
}

void CMainDlg::LayOut() {
  const int menuHeight = menuBar_->sizeHint().height();
  menuBar_->setGeometry(0, 0, width(), menuHeight);
  client_->setGeometry(0, menuHeight, width(), height() - menuHeight);
  // Beyond the template's size the list grows, and the row under it keeps to the bottom right.
  const int pane = faceView_->isVisible() ? FaceView::kPaneWidth + DluX(7) : 0;
  const int dx = std::max(0, client_->width() - DluX(335) - pane);
  const int dy = std::max(0, client_->height() - DluY(209));
  const QRect list = DluRect(7, 7, 317, 186).adjusted(0, 0, dx, dy);
  m_textureList->setGeometry(list);
  faceView_->setGeometry(list.right() + 1 + DluX(7), list.top(), FaceView::kPaneWidth, list.height());
  for (const auto& [control, placed] : bottomControls_) control->setGeometry(placed.translated(dx + pane, dy));
  // The status line ends where the job's bar begins, or else before the radio buttons.
  const QRect label = DluRect(7, 194, 232, 10).translated(0, dy);
  const int right = JobRunning() ? progressBar_->x() : std::min(label.right() + 1 + dx + pane, emulatorButton_->x());
  statusLabel_->setGeometry(label.x(), label.y(), right - label.x(), label.height());
}

void CMainDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayOut();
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
  connect(Action(ID_UNDO), &QAction::triggered, this, &CMainDlg::OnUndo);
  connect(Action(ID_REDO), &QAction::triggered, this, &CMainDlg::OnRedo);
  connect(Action(ID_GO_TO_FACE), &QAction::triggered, this, &CMainDlg::OnGoToFace);
  connect(Action(ID_LARGER_VIEW), &QAction::toggled, this, &CMainDlg::OnLargerView);
  connect(Action(ID_SAVE_ALL_FACES), &QAction::triggered, this, &CMainDlg::OnSaveAllFaces);
  connect(Action(ID_REPLACE_FROM_FOLDER), &QAction::triggered, this, &CMainDlg::OnReplaceFromFolder);
  connect(Action(ID_LOAD_FROM_RUNNING_EMULATOR), &QAction::triggered, this, &CMainDlg::OnLoadFromRunningEmulator);
  connect(recentMenu_, &QMenu::aboutToShow, this, &CMainDlg::FillRecentFilesMenu);
  connect(m_textureList, &ThumbnailList::MenuKeyPressed, this, &CMainDlg::OnListMenuKey);
  m_textureList->SetToolTipSource([this](int index) {
    const Session* session = IdleSession();
    return session && !JobRunning() ? FaceInfo(*session, index) : QString();
  });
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
  // The size and place of the last run; else the template's size, centred as a dialog is.
  if (settings_ != nullptr && !settings_->WindowGeometry().isEmpty()) restoreGeometry(settings_->WindowGeometry());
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
  if (!IdleSession() || !MayDiscardUnwritten([this] { LoadGameTextures(); })) return;
  // The open dialog is asked here, before the job: the window is not busy while the user chooses.
  std::optional<LoadRequest> request = AskWhatToLoad(*frontEnd_);
  if (request) StartLoad(*request);
}

void CMainDlg::LoadFile(const std::string& path) {
  if (!IdleSession() || !MayDiscardUnwritten([this, path] { LoadFile(path); })) return;
  StartLoad(LoadRequest{GameSource::Emulator, path});
}

void CMainDlg::StartLoad(const LoadRequest& request) {
  Session* session = IdleSession();
  if (!session) return;
  // Until the load shows its own progress, the status line must not speak of the last file.
  statusBeforeLoad_ = statusLabel_->text();
  m_statusText = request.source == GameSource::Console           ? QString("Loading from the console...")
                 : request.source == GameSource::RunningEmulator ? QString("Loading from the emulator...")
                     : QString("Loading %1...").arg(QFileInfo(QString::fromStdString(request.path)).fileName());
  UpdateData(false);
  loadingText_ = m_statusText;
  loadedThumbnails_.assign(size_t(kTextureTableSize), QImage());
  session->recordMade = [this, session](int index) { OnRecordMade(*session, index); };
  StartJob(JobKind::Load, [this, request](Session& held, JobControl& control) {
    return RunLoad(held, *frontEnd_, request, &control);
  });
}

void CMainDlg::WriteNewTextures() {
  Session* session = IdleSession();
  std::variant<WriteRequest, CommandOutcome> request =
      session ? AskWhereToWrite(*session, *frontEnd_) : std::variant<WriteRequest, CommandOutcome>(CommandOutcome::Cancelled);
  if (!std::holds_alternative<WriteRequest>(request)) {
    afterWrite_ = nullptr;
    return;
  }
  StartJob(JobKind::Write, [this, request = std::get<WriteRequest>(request)](Session& held, JobControl& control) {
    return RunWrite(held, *frontEnd_, request, &control);
  });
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
  if (jobKind_ == JobKind::Load && listRebuiltByJob_) {
    unwritten_.Forget();
    history_.Clear();
    if (settings_ != nullptr && session.source != nullptr && session.source->WritesNewFile() &&
        !session.LoadedStatePath.empty())
      settings_->AddRecentFile(QFileInfo(QString::fromStdString(session.LoadedStatePath)).absoluteFilePath());
  }
  // A load that ended before its scan, having said nothing on the status line, leaves it as
  // it was before.
  if (jobKind_ == JobKind::Load && !listRebuiltByJob_ && statusLabel_->text() == loadingText_) {
    m_statusText = statusBeforeLoad_;
    UpdateData(false);
  }
  const bool written = jobKind_ == JobKind::Write && jobOutcome_ == CommandOutcome::Done;
  if (written) unwritten_.RememberWritten(session);
  ShowJobControls(false);
  // A write leaves every replaced face unmarked; a load shows its file in the caption.
  for (int i = 0; i < m_textureList->ItemCount(); ++i) m_textureList->SetItemMarked(i, unwritten_.IsUnwritten(session, i));
  // The status line keeps the job's last word.
  UpdateCaption();
  UpdateLargerView();
  UpdateCommands();
  if (endAfterJob_) {
    const int result = *endAfterJob_;
    endAfterJob_.reset();
    afterWrite_ = nullptr;
    done(result);
    return;
  }
  std::function<void()> next = std::move(afterWrite_);
  afterWrite_ = nullptr;
  if (written && next) next();
}

void CMainDlg::ShowJobControls(bool running) {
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
  progressBar_->setVisible(running);
  cancelButton_->setVisible(running);
  LayOut();
  UpdateCommands();
}

bool CMainDlg::JobRunning() const { return job_->Running(); }

bool CMainDlg::CancelRequested() const { return job_->CancelFlag().load(); }

void CMainDlg::WaitForJob() { job_->WaitUntilFinished(); }

Session* CMainDlg::IdleSession() const { return job_->IdleSession(); }

int CMainDlg::UnwrittenFaceCount() const {
  const Session* session = IdleSession();
  return session ? unwritten_.Count(*session) : 0;
}

bool CMainDlg::MayDiscardUnwritten(std::function<void()> next) {
  const int count = UnwrittenFaceCount();
  if (count == 0) return true;
  enum { kWrite, kDiscard, kCancel };
  const size_t answer = dialogs_.AskChoice({Format("Discard the %d replaced faces that were not written?", count),
                                            std::nullopt, true},
                                           {"Write New Textures", "Discard", "Cancel"}, this);
  if (answer == kDiscard) return true;
  if (answer == kWrite) {
    afterWrite_ = std::move(next);
    WriteNewTextures();
  }
  return false;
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
  if (!MayDiscardUnwritten([this, result] { done(result); })) return;
  if (settings_ != nullptr) {
    settings_->SetWindowGeometry(saveGeometry());
    settings_->SetLargerView(faceView_->isVisible());
  }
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

}  // namespace visograft
