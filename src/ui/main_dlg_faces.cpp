// CMainDlg, the part that works on the faces of a load: the list and its notifications, the
// face menu, the status line and the larger view of the selected face, the replacements and
// reverts as steps of the history, and what is dropped on the window.
#include <QAction>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <algorithm>

#include "app/replace_with_bitmap.h"
#include "app/replace_with_picture.h"
#include "app/revert_texture.h"
#include "app/save_as_bitmap.h"
#include "app/session.h"
#include "common/text_format.h"
#include "pictures/picture_file.h"
#include "pictures/picture_format.h"
#include "pictures/texture_decode.h"
#include "ui/dialog_answerer.h"
#include "ui/dialog_units.h"
#include "ui/dib_image.h"
#include "ui/face_view.h"
#include "ui/fit_preview_dlg.h"
#include "ui/image_list.h"
#include "ui/main_dlg.h"
#include "ui/qt_front_end.h"
#include "ui/thumbnail_list.h"
#include "ui/window_settings.h"

namespace visograft {

namespace {

int FaceCount(const Session& session) { return std::clamp(session.TextureCount, 0, kTextureTableSize); }

// The face as its record holds it, every entry opaque as the thumbnails show them.
QImage FaceImage(const TextureRecord& record) {
  auto pixels = DecodeTexture(record);
  return pixels ? TexturePixelsToImage(pixels.value()) : QImage();
}

// A picture goes onto a face, anything else is taken for a save state: pictures are the kinds the
// core reads, by their names as the dialogs offer them.
bool IsPictureName(const QString& path) { return IsFacePictureName(path.toStdString()); }

}  // namespace

QString CMainDlg::FaceInfo(const Session& session, int index) {
  if (index < 0 || index >= FaceCount(session)) return {};
  const TextureRecord& record = session.TextureTable[size_t(index)];
  return QString::fromStdString(
      Format("Face %d: %d x %d, %d colors", index, record.width, record.height, record.paletteCount));
}

void CMainDlg::OnListClick() { ShowTextureInfo(); }

void CMainDlg::OnListDoubleClick() { ReplaceWithBitmap(); }

void CMainDlg::OnListSelectionChange() {
  ShowTextureInfo();
  UpdateLargerView();
}

void CMainDlg::OnListRightClick() { ShowFaceMenu(QCursor::pos()); }

void CMainDlg::OnListMenuKey() {
  // From the keyboard the menu stands on the selected face, or in the list's corner.
  const int mark = m_textureList->SelectionMark();
  const QRect face = m_textureList->ItemViewportRect(mark);
  const QPoint at = mark >= 0 && m_textureList->viewport()->rect().intersects(face) ? face.center() : QPoint(8, 8);
  ShowFaceMenu(m_textureList->viewport()->mapToGlobal(at));
}

void CMainDlg::ShowFaceMenu(const QPoint& at) {
  const Session* session = JobRunning() ? nullptr : IdleSession();
  if (!session || session->TextureCount == 0) return;
  if (m_textureList->SelectionMark() < 0) return;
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
  const int count = FaceCount(*session);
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
  m_statusText = FaceInfo(*session, index);
  UpdateData(false);
}

void CMainDlg::RebuildTextureList() {
  // Asked by a job's load, the session is lent back while the worker waits.
  const Session* session = IdleSession();
  if (!session) return;
  m_textureList->SetRedraw(false);
  SetUpImageList();
  if (m_textureList->ItemCount() > 0) m_textureList->DeleteAllItems();
  const int count = FaceCount(*session);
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
    m_textureList->SetItemMarked(i, unwritten_.IsUnwritten(*session, i));
  }
  loadedThumbnails_.clear();
  if (JobRunning()) {
    // The scan has ended: the bar shows its last count, whatever its pause.
    listRebuiltByJob_ = true;
    ShowProgress();
  }
  m_textureList->SetRedraw(true);
  UpdateLargerView();
}

void CMainDlg::RefreshFace(int index) {
  const Session* session = IdleSession();
  if (!session || index < 0 || index >= FaceCount(*session) || index >= m_textureList->ItemCount()) return;
  const TextureRecord& record = session->TextureTable[size_t(index)];
  m_imageList->PutCell(index, CacheThumbnail(session->cache.CacheBitmapPath(index), record.width, record.height));
  m_textureList->SetItemMarked(index, unwritten_.IsUnwritten(*session, index));
  m_textureList->viewport()->update(m_textureList->ItemViewportRect(index));
}

void CMainDlg::AfterFacesChanged() {
  UpdateCaption();
  ShowTextureInfo();
  UpdateLargerView();
  UpdateCommands();
}

void CMainDlg::UpdateCaption() {
  const Session* session = IdleSession();
  if (!session) return;
  // A file's name leads while one is loaded, with a star while faces are not written.
  const bool fromFile = session->source != nullptr && session->source->WritesNewFile() &&
                        !session->LoadedStatePath.empty();
  if (!fromFile) {
    setWindowTitle(kMainCaption);
    return;
  }
  const QString name = QFileInfo(QString::fromStdString(session->LoadedStatePath)).fileName();
  setWindowTitle(name + (unwritten_.Count(*session) > 0 ? "*" : "") + " - " + kMainCaption);
}

void CMainDlg::UpdateCommands() {
  const Session* session = JobRunning() ? nullptr : IdleSession();
  const bool idle = session != nullptr;
  const bool faces = idle && session->TextureCount > 0;
  for (CommandId id : {ID_LOAD_GAME_TEXTURES, ID_LOAD_FROM_RUNNING_EMULATOR, ID_WRITE_NEW_TEXTURES, ID_SAVE_AS_BITMAP, ID_REPLACE_WITH_BITMAP,
                       ID_REPLACE_WITH_PICTURE, ID_REVERT_TO_ORIGINAL, ID_REVERT_ALL_CHANGES})
    Action(id)->setEnabled(idle);
  recentMenu_->setEnabled(idle);
  Action(ID_GO_TO_FACE)->setEnabled(faces);
  Action(ID_SAVE_ALL_FACES)->setEnabled(faces);
  Action(ID_REPLACE_FROM_FOLDER)->setEnabled(faces);
  Action(ID_UNDO)->setEnabled(idle && history_.CanUndo());
  Action(ID_REDO)->setEnabled(idle && history_.CanRedo());
  Action(ID_UNDO)->setText(history_.CanUndo() ? QString("&Undo %1").arg(QString::fromStdString(history_.UndoName()))
                                              : QString("&Undo"));
  Action(ID_REDO)->setText(history_.CanRedo() ? QString("&Redo %1").arg(QString::fromStdString(history_.RedoName()))
                                              : QString("&Redo"));
}

void CMainDlg::UpdateLargerView() {
  if (!faceView_->isVisible()) return;
  const Session* session = JobRunning() ? nullptr : IdleSession();
  const int mark = m_textureList->SelectionMark();
  if (!session || mark < 0 || mark >= FaceCount(*session)) {
    faceView_->Clear();
    return;
  }
  const TextureRecord& record = session->TextureTable[size_t(mark)];
  QImage original;
  // While the replacement is not written, the face as the load found it stands beside it.
  if (unwritten_.IsUnwritten(*session, mark))
    if (const TexturePicture* found = session->originals.Find(mark)) {
      TextureRecord loaded = record;
      found->PutInto(loaded);
      original = FaceImage(loaded);
    }
  faceView_->ShowFace(FaceInfo(*session, mark), FaceImage(record), original);
}

void CMainDlg::OnLargerView(bool shown) {
  if (faceView_->isVisible() == shown) return;
  const int pane = FaceView::kPaneWidth + DluX(7);
  const int width = this->width();
  faceView_->setVisible(shown);
  // A window of its own size grows by the pane, so that the list keeps its room; a maximised
  // one gives the pane from the list.
  if (!shown) setMinimumSize(TemplateSize());
  if (!isMaximized() && !isFullScreen()) resize(width + (shown ? pane : -pane), height());
  if (shown) setMinimumSize(TemplateSize() + QSize(pane, 0));
  LayOut();
  UpdateLargerView();
}

void CMainDlg::FillRecentFilesMenu() {
  recentMenu_->clear();
  const QStringList files = settings_ != nullptr ? settings_->RecentFiles() : QStringList();
  if (files.isEmpty()) {
    recentMenu_->addAction("(none)")->setEnabled(false);
    return;
  }
  for (int i = 0; i < files.size(); ++i) {
    const QString path = files[i];
    QAction* entry = recentMenu_->addAction(QString("&%1 %2").arg(i + 1).arg(path));
    connect(entry, &QAction::triggered, this, [this, path] {
      // A file that has gone leaves the list; the load says so.
      if (!QFileInfo::exists(path) && settings_ != nullptr) settings_->RemoveRecentFile(path);
      LoadFile(path.toStdString());
    });
  }
}

void CMainDlg::EditFaces(const char* name, FaceHistory::Before before, const std::function<void(Session&)>& command) {
  Session* session = JobRunning() ? nullptr : IdleSession();
  if (!session) return;
  command(*session);
  history_.Record(*session, std::move(before), name);
  AfterFacesChanged();
}

void CMainDlg::ReplaceWithBitmap() {
  const Session* session = JobRunning() ? nullptr : IdleSession();
  if (!session) return;
  const int mark = m_textureList->SelectionMark();
  EditFaces("Replace With Bitmap", FaceHistory::Take(*session, {&mark, 1}),
            [this](Session& held) { visograft::ReplaceWithBitmap(held, *frontEnd_); });
}

void CMainDlg::OnSaveAsBitmap() {
  if (Session* session = JobRunning() ? nullptr : IdleSession()) SaveAsBitmap(*session, *frontEnd_);
}

void CMainDlg::ReplaceWithPicture() {
  const Session* session = JobRunning() ? nullptr : IdleSession();
  if (!session) return;
  const int mark = m_textureList->SelectionMark();
  if (mark < 0 || mark >= session->TextureCount) return;
  FileDialogOptions options;
  options.filter = AnyPictureFilter() + "All Files (*)|*|";
  options.subject = FileDialogOptions::Subject::Picture;
  std::optional<std::string> path = dialogs_.ChooseFile(options, this);
  if (path) ReplaceWithPictureFile(mark, *path);
}

void CMainDlg::ReplaceWithPictureFile(int mark, const std::string& path) {
  const Session* session = JobRunning() ? nullptr : IdleSession();
  if (!session || mark < 0 || mark >= session->TextureCount) return;
  // Read as the command line's --fit reads it, so that both take the same files and say the same.
  auto picture = ReadPictureFile(path);
  if (!picture) {
    dialogs_.ShowMessage({picture.message(), "Replace With Picture", true}, this);
    return;
  }
  FitPreviewDlg preview(session->TextureTable[size_t(mark)], std::move(picture.value()), this);
  dialogs_.RunModal(preview);
  if (preview.result() != QDialog::Accepted || !preview.HasFit()) return;
  EditFaces("Replace With Picture", FaceHistory::Take(*session, {&mark, 1}), [&](Session& held) {
    ReplaceTextureWithPixels(held, *frontEnd_, mark, preview.Fitted());
  });
}

void CMainDlg::DropPicture(int index, const std::string& path) {
  const Session* session = JobRunning() ? nullptr : IdleSession();
  if (!session || index < 0 || index >= session->TextureCount) return;
  m_textureList->SelectItem(index);
  if (!FitsFaceExactly(session->TextureTable[size_t(index)], path)) {
    ReplaceWithPictureFile(index, path);
    return;
  }
  EditFaces("Replace With Bitmap", FaceHistory::Take(*session, {&index, 1}),
            [&](Session& held) { ReplaceTextureWithBitmap(held, *frontEnd_, index, path); });
}

void CMainDlg::OnRevertToOriginal() {
  const Session* session = JobRunning() ? nullptr : IdleSession();
  if (!session) return;
  const int mark = m_textureList->SelectionMark();
  EditFaces("Revert to Original", FaceHistory::Take(*session, {&mark, 1}),
            [this](Session& held) { RevertToOriginal(held, *frontEnd_); });
}

void CMainDlg::OnRevertAllChanges() {
  const Session* session = JobRunning() ? nullptr : IdleSession();
  if (!session) return;
  std::vector<int> replaced;
  for (int i = 0; i < FaceCount(*session); ++i)
    if (CanRevertTexture(*session, i)) replaced.push_back(i);
  if (replaced.empty()) return;
  const Message question{Format("Revert the %zu replaced faces to what the load found?", replaced.size()), std::nullopt,
                         true};
  if (!dialogs_.AskYesNo(question, this)) return;
  EditFaces("Revert All Changes", FaceHistory::Take(*session, replaced),
            [this](Session& held) { RevertAllChanges(held, *frontEnd_); });
}

void CMainDlg::OnUndo() { TakeStep(&FaceHistory::Undo); }

void CMainDlg::OnRedo() { TakeStep(&FaceHistory::Redo); }

void CMainDlg::TakeStep(std::vector<int> (FaceHistory::*step)(Session&, FrontEnd&)) {
  Session* session = JobRunning() ? nullptr : IdleSession();
  if (!session) return;
  const std::vector<int> faces = (history_.*step)(*session, *frontEnd_);
  // A step of one face shows that face; a larger one leaves the user where they were.
  if (faces.size() == 1) m_textureList->SelectItem(faces.front());
  AfterFacesChanged();
}

void CMainDlg::OnGoToFace() {
  const Session* session = JobRunning() ? nullptr : IdleSession();
  if (!session || FaceCount(*session) == 0) return;
  const int last = FaceCount(*session) - 1;
  const Message question{Format("Face number, 0 to %d:", last), "Go to Face", true};
  const std::optional<int> face =
      dialogs_.AskNumber(question, 0, last, std::max(0, m_textureList->SelectionMark()), this);
  if (face && *face >= 0 && *face <= last) m_textureList->SelectItem(*face);
  m_textureList->setFocus(Qt::OtherFocusReason);
}

QString CMainDlg::DraggedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl url = data->urls().front();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

void CMainDlg::dragEnterEvent(QDragEnterEvent* event) {
  if (!JobRunning() && !DraggedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CMainDlg::dragMoveEvent(QDragMoveEvent* event) {
  const QString path = DraggedFile(event->mimeData());
  if (JobRunning() || path.isEmpty()) {
    event->ignore();
    return;
  }
  // A picture goes onto a face; anything else is a save state, taken anywhere.
  if (!IsPictureName(path)) {
    event->acceptProposedAction();
    return;
  }
  const QPoint onList = m_textureList->viewport()->mapFrom(this, event->position().toPoint());
  if (m_textureList->ItemAt(onList) >= 0) event->acceptProposedAction();
  else event->ignore();
}

void CMainDlg::dropEvent(QDropEvent* event) {
  const QString path = DraggedFile(event->mimeData());
  if (JobRunning() || path.isEmpty()) return;
  event->acceptProposedAction();
  if (!IsPictureName(path)) {
    LoadFile(path.toStdString());
    return;
  }
  const int face = m_textureList->ItemAt(m_textureList->viewport()->mapFrom(this, event->position().toPoint()));
  if (face >= 0) DropPicture(face, path.toStdString());
}

}  // namespace visograft
