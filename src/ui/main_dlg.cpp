#include "ui/main_dlg.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>

#include "app/load_textures.h"
#include "app/replace_with_bitmap.h"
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
#include "ui/image_list.h"
#include "ui/qt_front_end.h"
#include "ui/thumbnail_list.h"

// The resources live in a static library; they must be registered by hand.
static void InitUiResources() { Q_INIT_RESOURCE(visograft); }

namespace visograft {

namespace {

constexpr int kFirstCommand = ID_LOAD_GAME_TEXTURES;
constexpr const char* kChooseSourceText = "Choose Console or Emulator and load game.";

}  // namespace

CMainDlg::CMainDlg(Session& session, DialogAnswerer& dialogs, QWidget* parent)
    : QDialog(parent), session_(session), dialogs_(dialogs) {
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
  frontEnd_ = std::make_unique<QtFrontEnd>(*this, dialogs_);

  CreateMenus();
  CreateControls();
  WireCommands();
  const int menuHeight = menuBar_->sizeHint().height();
  menuBar_->setGeometry(0, 0, DluX(335), menuHeight);
  client_->setGeometry(0, menuHeight, DluX(335), DluY(209));
  setFixedSize(DluX(335), menuHeight + DluY(209));
}

CMainDlg::~CMainDlg() {
  // The console reports through this window's front end; it must not outlive it.
  session_.console.reset();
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
  file->addSeparator();
  file->addAction(make(ID_QUIT, "&Quit", "ID_QUIT"));
  QMenu* help = menuBar_->addMenu("&Help");
  help->addAction(make(ID_ABOUT, "&About", "ID_ABOUT"));
  // The right-click menu's commands; the menu itself is made each time it opens.
  make(ID_SAVE_AS_BITMAP, "Save As Bitmap", "ID_SAVE_AS_BITMAP");
  make(ID_REPLACE_WITH_BITMAP, "Replace With Bitmap", "ID_REPLACE_WITH_BITMAP");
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
  // Closing the window arrives as closeEvent.
  // Key down and item changed on the list.
  connect(m_textureList, &ThumbnailList::KeyDown, this, &CMainDlg::OnListSelectionChange);
  connect(m_textureList, &ThumbnailList::ItemChanged, this, &CMainDlg::OnListSelectionChange);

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
    CAboutDlg about(this);
    dialogs_.RunModal(about);
  }
  SetUpImageList();
  m_statusText = kChooseSourceText;
  m_sourceMode = int(GameSource::Emulator);
  UpdateData(false);
  if (session_.ExeFolder.empty()) session_.ExeFolder = ExecutableFolder();
  PrepareSettingsFile(session_.ExeFolder);
  m_textureList->setFocus(Qt::OtherFocusReason);
  return true;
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

void CMainDlg::LoadGameTextures() { visograft::LoadGameTextures(session_, *frontEnd_); }

void CMainDlg::WriteNewTextures() { visograft::WriteNewTextures(session_, *frontEnd_); }

void CMainDlg::ReplaceWithBitmap() { visograft::ReplaceWithBitmap(session_, *frontEnd_); }

void CMainDlg::OnSaveAsBitmap() { SaveAsBitmap(session_, *frontEnd_); }

void CMainDlg::OnAbout() {
  CAboutDlg about(this);
  dialogs_.RunModal(about);
}

void CMainDlg::OnQuit() {
  RemoveCacheFiles(session_);
  OnOK();
}

void CMainDlg::OnOK() {
  UpdateData(true);
  accept();
}

void CMainDlg::done(int result) {
  RemoveCacheFiles(session_);
  QDialog::done(result);
}

void CMainDlg::closeEvent(QCloseEvent* event) {
  event->accept();
  RemoveCacheFiles(session_);
  OnOK();
}

void CMainDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    OnOK();
    return;
  }
  QDialog::keyPressEvent(event);  // Escape ends the window through reject()
}

void CMainDlg::OnListClick() { ShowTextureInfo(); }

void CMainDlg::OnListDoubleClick() { ReplaceWithBitmap(); }

void CMainDlg::OnListSelectionChange() { ShowTextureInfo(); }

void CMainDlg::OnListRightClick() {
  if (session_.TextureCount == 0) return;
  if (m_textureList->SelectionMark() < 0) return;
  const QPoint at = QCursor::pos();
  QMenu popup(this);
  popup.setObjectName("IDR_POPUP");
  popup.addAction(Action(ID_SAVE_AS_BITMAP));
  popup.addSeparator();
  popup.addAction(Action(ID_REPLACE_WITH_BITMAP));
  dialogs_.TrackPopupMenu(popup, at);
}

void CMainDlg::ShowTextureInfo() {
  int index = m_textureList->SelectionMark();
  const int count = std::clamp(session_.TextureCount, 0, kTextureTableSize);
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
  const TextureRecord& record = session_.TextureTable[size_t(index)];
  m_statusText =
      QString::fromStdString(Format("%d x %d - %d Colors", record.width, record.height, record.paletteCount));
  UpdateData(false);
}

void CMainDlg::RebuildTextureList() {
  m_textureList->SetRedraw(false);
  SetUpImageList();
  if (m_textureList->ItemCount() > 0) m_textureList->DeleteAllItems();
  const int count = std::clamp(session_.TextureCount, 0, kTextureTableSize);
  m_imageList->SetImageCount(count);
  CDib dib;  // one object serves every item
  for (int i = 0; i < count; ++i) {
    // A cache bitmap that is missing or unreadable leaves its image blank; the list is still
    // built whole, so item i stays texture i.
    auto file = DiskDibFile::OpenForReading(session_.cache.CacheBitmapPath(i));
    if (file.ok() && dib.Read(file.value()) != 0) {
      QImage picture = DibToImage(dib);
      const TextureRecord& record = session_.TextureTable[size_t(i)];
      // Drawn at the record's size, rows and columns dropped rather than blended.
      if (!picture.isNull() && record.width > 0 && record.height > 0 &&
          picture.size() != QSize(record.width, record.height))
        picture = picture.scaled(record.width, record.height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
      m_imageList->Replace(i, picture);
    }
    m_textureList->InsertItem(i, i);
    m_textureList->SetItemPosition(i, ThumbnailList::ItemPosition(i));
  }
  m_textureList->SetRedraw(true);
}

}  // namespace visograft
