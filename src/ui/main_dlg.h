// CMainDlg: the program's one window. The thumbnail list, the status line, the choice of
// source, the menus, and the table that hands every command and list notification to its
// handler.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QLabel;
class QMenuBar;
class QPushButton;
class QRadioButton;

namespace visograft {

struct Session;
class DialogAnswerer;
class FrontEnd;
class ImageList;
class QtFrontEnd;
class ThumbnailList;

// Command identifiers of the menus.
enum CommandId : int {
  ID_LOAD_GAME_TEXTURES = 32771,
  ID_WRITE_NEW_TEXTURES = 32772,
  ID_QUIT = 32773,
  ID_ABOUT = 32774,
  ID_SAVE_AS_BITMAP = 32775,
  ID_REPLACE_WITH_BITMAP = 32776,
};

inline constexpr const char* kMainCaption = "Combined Visograft V1.0";

class CMainDlg : public QDialog {
  Q_OBJECT

 public:
  CMainDlg(Session& session, DialogAnswerer& dialogs, QWidget* parent = nullptr);
  ~CMainDlg() override;

  // Initialises the window (About box first), then runs it modally until it ends.
  // afterInit, if given, runs once the window's own loop has started.
  int DoModal(const std::function<void()>& afterInit = {});
  bool OnInitDialog();

  // true: the controls into the members; false: the members into the controls.
  void UpdateData(bool saveAndValidate);

  // The commands.
  void LoadGameTextures();
  void WriteNewTextures();
  void ReplaceWithBitmap();
  void OnSaveAsBitmap();
  void OnAbout();
  void OnQuit();
  void OnOK();
  // The list's notifications.
  void OnListClick();
  void OnListDoubleClick();
  void OnListRightClick();
  void OnListSelectionChange();

  void ShowTextureInfo();
  // Throws the thumbnails away and builds them anew from the cache bitmaps.
  void RebuildTextureList();

  FrontEnd& frontEnd();
  ThumbnailList* TextureList() const { return m_textureList; }
  const ImageList* Images() const { return m_imageList.get(); }
  QLabel* StatusLabel() const { return statusLabel_; }
  QRadioButton* EmulatorButton() const { return emulatorButton_; }
  QRadioButton* ConsoleButton() const { return consoleButton_; }
  QMenuBar* MenuBar() const { return menuBar_; }
  QAction* Action(CommandId id) const;

  // The members bound to the controls.
  QString m_statusText;
  int m_sourceMode = 0;  // GameSource: 0 Emulator, 1 Console

  // Every ending of the window (Quit, closing, Enter, Escape) comes through here, so the
  // cache bitmaps of the current load never outlive the window.
  void done(int result) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateControls();
  void CreateMenus();
  void WireCommands();
  void SetUpImageList();

  Session& session_;
  DialogAnswerer& dialogs_;
  std::unique_ptr<QtFrontEnd> frontEnd_;

  std::unique_ptr<ImageList> m_imageList;
  QIcon m_hIcon;
  ThumbnailList* m_textureList = nullptr;

  QMenuBar* menuBar_ = nullptr;
  QWidget* client_ = nullptr;
  QPushButton* loadSaveStateButton_ = nullptr;
  QPushButton* writeFileButton_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  QRadioButton* emulatorButton_ = nullptr;
  QRadioButton* consoleButton_ = nullptr;
  QButtonGroup* sourceGroup_ = nullptr;
  QAction* actions_[6] = {};
};

}  // namespace visograft
