// CMainDlg: the program's one window. The thumbnail list, the larger view, the status line,
// the choice of source, the menus, and the table that hands every command and list
// notification to its handler. It opens at its template's size and layout and can be resized.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/command_outcome.h"
#include "app/face_history.h"
#include "app/load_textures.h"
#include "common/job_control.h"
#include "ui/unwritten_faces.h"

class QAction;
class QButtonGroup;
class QLabel;
class QMenu;
class QMenuBar;
class QMimeData;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;

namespace visograft {

struct Session;
class DialogAnswerer;
class FaceView;
class FrontEnd;
class ImageList;
class QtFrontEnd;
class ThumbnailList;
class WindowJob;
class WindowSettings;

// Command identifiers of the menus.
enum CommandId : int {
  ID_LOAD_GAME_TEXTURES = 32771,
  ID_WRITE_NEW_TEXTURES = 32772,
  ID_QUIT = 32773,
  ID_ABOUT = 32774,
  ID_SAVE_AS_BITMAP = 32775,
  ID_REPLACE_WITH_BITMAP = 32776,
  ID_REPLACE_WITH_PICTURE = 32777,
  ID_REVERT_TO_ORIGINAL = 32778,
  ID_REVERT_ALL_CHANGES = 32779,
  ID_UNDO = 32780,
  ID_REDO = 32781,
  ID_GO_TO_FACE = 32782,
  ID_LARGER_VIEW = 32783,
  ID_SAVE_ALL_FACES = 32784,
  ID_REPLACE_FROM_FOLDER = 32785,
  ID_LOAD_FROM_RUNNING_EMULATOR = 32786,
  kLastCommand = ID_LOAD_FROM_RUNNING_EMULATOR,
};

inline constexpr const char* kMainCaption = "Combined Visograft V1.0";
inline constexpr const char* kCancelJobQuestion =
    "Textures are still being loaded or written. Cancel that and close the window?";

class CMainDlg : public QDialog {
  Q_OBJECT

 public:
  // settings, when given, is where the window keeps its size and place, the larger view and
  // the recent files from one run to the next; without it nothing is remembered.
  CMainDlg(Session& session, DialogAnswerer& dialogs, WindowSettings* settings = nullptr, QWidget* parent = nullptr);
  ~CMainDlg() override;

  // Initialises the window (About box first), then runs it modally until it ends.
  // afterInit, if given, runs once the window's own loop has started.
  int DoModal(const std::function<void()>& afterInit = {});
  bool OnInitDialog();

  // true: the controls into the members; false: the members into the controls.
  void UpdateData(bool saveAndValidate);

  // The commands. A load and a write run as the window's job, on a worker thread: they return
  // at once, and nothing starts a second job while one runs.
  void LoadGameTextures();
  // The load of that save state, as if chosen in the open dialog (a recent file, a drop).
  void LoadFile(const std::string& path);
  // The emulators of the user's that hold a game, and RetroArch's and ares's servers on this
  // machine, offered in a list; the one chosen is loaded from, and written into.
  void OnLoadFromRunningEmulator();
  void WriteNewTextures();
  void ReplaceWithBitmap();
  // A picture of any size Qt can read, fitted to the texture in a preview the user accepts.
  void ReplaceWithPicture();
  void OnSaveAsBitmap();
  void OnRevertToOriginal();
  void OnRevertAllChanges();
  void OnUndo();
  void OnRedo();
  void OnGoToFace();
  void OnLargerView(bool shown);
  // Every face into a folder, with faces.tsv; a folder's pictures back as one step.
  void OnSaveAllFaces();
  void OnReplaceFromFolder();
  // A picture dropped on face index: taken as it is when it fits the face, else fitted to it
  // in the preview.
  void DropPicture(int index, const std::string& path);
  void OnAbout();
  void OnQuit();
  void OnOK();
  // The list's notifications.
  void OnListClick();
  void OnListDoubleClick();
  void OnListRightClick();
  void OnListMenuKey();
  void OnListSelectionChange();

  void ShowTextureInfo();
  // Throws the thumbnails away and builds them anew from the cache bitmaps.
  void RebuildTextureList();
  // Face index changed in place: its thumbnail anew from its cache bitmap, and its mark.
  void RefreshFace(int index);
  // "Face 12: 64 x 64, 16 colors".
  static QString FaceInfo(const Session& session, int index);

  FrontEnd& frontEnd();
  ThumbnailList* TextureList() const { return m_textureList; }
  FaceView* LargerView() const { return faceView_; }
  QMenu* RecentFilesMenu() const { return recentMenu_; }
  // The window's size at its template: what it opens at when nothing is remembered.
  QSize TemplateSize() const;
  const ImageList* Images() const { return m_imageList.get(); }
  QLabel* StatusLabel() const { return statusLabel_; }
  QRadioButton* EmulatorButton() const { return emulatorButton_; }
  QRadioButton* ConsoleButton() const { return consoleButton_; }
  QMenuBar* MenuBar() const { return menuBar_; }
  QAction* Action(CommandId id) const;
  QProgressBar* ProgressBar() const { return progressBar_; }
  QPushButton* CancelButton() const { return cancelButton_; }

  bool JobRunning() const;
  // Whether Cancel was pressed (or closing chose to cancel) since the job started.
  bool CancelRequested() const;
  // Returns once the running job, if any, has ended and the window has taken its results.
  void WaitForJob();
  // Replaced faces that were not written since the last load or successful write.
  int UnwrittenFaceCount() const;
  // The session, or null while the window's job holds it: the one way the window reaches it.
  Session* IdleSession() const;

  // The members bound to the controls.
  QString m_statusText;
  int m_sourceMode = 0;  // GameSource: 0 Emulator, 1 Console

  // Every ending of the window (Quit, closing, Enter, Escape) comes through here, so the
  // cache bitmaps of the current load never outlive the window. During a job it asks whether
  // to cancel it and ends once the job has; with replaced faces not written, it asks first
  // whether to discard them.
  void done(int result) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateControls();
  void CreateMenus();
  void WireCommands();
  void SetUpImageList();
  void CentreOnScreen(QWidget& dialog) const;
  // Every control where the template puts it, moved and grown with the window's size beyond it.
  void LayOut();
  // The caption, the status line, the larger view and the commands' states after faces changed.
  void AfterFacesChanged();
  void UpdateCaption();
  void UpdateCommands();
  void UpdateLargerView();
  void FillRecentFilesMenu();
  void StartLoad(const LoadRequest& request);
  // Runs command, which may change these faces (all of them when none are named), as one step
  // of the history named name.
  void EditFaces(const char* name, FaceHistory::Before before, const std::function<void(Session&)>& command);
  // Undo or redo through the history, then the faces it changed shown.
  void TakeStep(std::vector<int> (FaceHistory::*step)(Session&, FrontEnd&));
  // The face menu at a point of the screen.
  void ShowFaceMenu(const QPoint& at);
  void ReplaceWithPictureFile(int index, const std::string& path);
  // The path of a single local file a drag carries, or empty.
  static QString DraggedFile(const QMimeData* data);

  enum class JobKind { Load, Write };
  // command runs on the worker with the session, which the window cannot reach meanwhile.
  void StartJob(JobKind kind, std::function<CommandOutcome(Session&, JobControl&)> command);
  void OnJobFinished();
  void ShowJobControls(bool running);
  // Called on the worker as each record of a load is complete.
  void OnRecordMade(const Session& held, int index);
  // Called on the worker with the job's progress: bytes of the range scanned, or bytes sent.
  void OnJobProgress(uint64_t done, uint64_t total);
  // The bar as the job stands now; then a pause before it shows anything newer.
  void ShowProgress();
  int ProgressValue() const;
  // Asks before replaced faces that were not written are thrown away: true to go on at once.
  // Choosing to write them starts the write, and then runs next once the write has succeeded.
  bool MayDiscardUnwritten(std::function<void()> next);

  DialogAnswerer& dialogs_;
  WindowSettings* settings_ = nullptr;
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
  QAction* actions_[kLastCommand - ID_LOAD_GAME_TEXTURES + 1] = {};
  QMenu* recentMenu_ = nullptr;
  FaceView* faceView_ = nullptr;
  // The controls below the list as the template places them, for LayOut.
  std::vector<std::pair<QWidget*, QRect>> bottomControls_;
  QProgressBar* progressBar_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QTimer* progressPause_ = nullptr;  // the bar shows a new count at most this often
  int texturesFound_ = 0;            // of a running load, as its thumbnails are made
  int texturesShown_ = 0;            // the count the bar's text shows
  // The job's last report, written on the worker; progressPosted_ keeps at most one update
  // queued to the window's thread.
  std::atomic<uint64_t> progressDone_{0};
  std::atomic<uint64_t> progressTotal_{0};
  std::atomic<bool> progressPosted_{false};

  WindowJob* job_ = nullptr;
  JobKind jobKind_ = JobKind::Load;
  CommandOutcome jobOutcome_ = CommandOutcome::Done;  // written by the worker, read once it has ended
  bool listRebuiltByJob_ = false;
  QString statusBeforeLoad_;  // put back when a load ends before it says anything
  QString loadingText_;
  std::optional<int> endAfterJob_;  // the window's result, once the user chose to cancel and close
  // Thumbnails of a running load, made from each cache bitmap as soon as it is written, so that
  // the load's rebuild of the list reads no file again. A null image: not made yet.
  std::vector<QImage> loadedThumbnails_;
  UnwrittenFaces unwritten_;
  FaceHistory history_;
  // What to do once the write started from the unwritten-faces question has succeeded.
  std::function<void()> afterWrite_;
};

}  // namespace visograft
