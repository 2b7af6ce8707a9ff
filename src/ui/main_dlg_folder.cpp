// CMainDlg, the commands on a folder of faces: every face saved into one, and a folder's
// pictures put back as one step of the history.
#include <QDir>
#include <QFileInfo>

#include "app/face_folder.h"
#include "app/session.h"
#include "common/text_format.h"
#include "ui/desktop_dialogs.h"
#include "ui/dialog_answerer.h"
#include "ui/main_dlg.h"
#include "ui/qt_front_end.h"
#include "ui/save_all_faces_dlg.h"
#include "ui/window_settings.h"

namespace visograft {

namespace {

constexpr const char* kBitmapFilter = "Windows Bitmap (*.bmp)";
constexpr const char* kPngFilter = "PNG Image (*.png)";

}  // namespace

void CMainDlg::OnSaveAllFaces() {
  // While a job runs there is no idle session, so the command does nothing then, just as it does
  // when no faces are loaded.
  const Session* session = JobRunning() ? nullptr : IdleSession();
  if (!session || session->TextureCount == 0) return;
  const QString key = SubjectKey(FileDialogOptions::Subject::FaceFolder);
  // This is the folder last remembered under the face folder subject's key. It is empty when there
  // are no settings or nothing was remembered.
  QString folder = settings_ != nullptr ? settings_->LastFolder(key) : QString();
  // Nothing chosen before: a folder beside the loaded file, named after it.
  if (folder.isEmpty() && !session->LoadedStatePath.empty()) {
    const QFileInfo loaded(QString::fromStdString(session->LoadedStatePath));
    // completeBaseName drops only the last suffix. So C:/saves/game.st1 gives C:/saves/game-faces,
    // and game.v2.st1 gives game.v2-faces.
    folder = loaded.absoluteDir().filePath(loaded.completeBaseName() + "-faces");
  }
  // PNG is preselected only when the last remembered filter is exactly the PNG one; any other
  // filter, or none, means Bitmap.
  const bool png = settings_ != nullptr && settings_->LastFilter(key) == kPngFilter;
  SaveAllFacesDlg dialog(folder, png ? FacePictureType::Png : FacePictureType::Bmp, this);
  dialogs_.RunModal(dialog);
  if (dialog.result() != QDialog::Accepted || dialog.Folder().isEmpty()) return;
  const std::string chosen = dialog.Folder().toStdString();
  // Reaching SaveAllFaces with true means the user has just agreed to save over the faces there,
  // since a no returns first.
  const bool holdsFaces = FolderHoldsFaces(chosen);
  if (holdsFaces &&
      !dialogs_.AskYesNo({chosen + " holds faces already. Save these over them?", "Save All Faces", true}, this))
    return;
  // This is remembered only after the dialog is accepted and any overwrite question is answered
  // yes. A cancelled save leaves the last folder and type as they were.
  if (settings_ != nullptr)
    settings_->RememberDialog(key, dialog.Folder(), dialog.Type() == FacePictureType::Png ? kPngFilter : kBitmapFilter);
  auto saved = SaveAllFaces(*session, chosen, dialog.Type(), holdsFaces);
  if (!saved) {
    dialogs_.ShowMessage({saved.message(), "Save All Faces", true}, this);
    return;
  }
  // Only a folder or another file of the user's standing under a face's name is ever kept.
  std::string kept;
  // Each sentence goes on its own line, joined with CR LF, with nothing before the first.
  for (const std::string& sentence : saved.value()) kept += (kept.empty() ? "" : "\r\n") + sentence;
  if (!kept.empty()) dialogs_.ShowMessage({kept, "Save All Faces", true}, this);
  m_statusText = QString::fromStdString(Format("%d faces saved in %s.", session->TextureCount, chosen.c_str()));
  UpdateData(false);
}

void CMainDlg::OnReplaceFromFolder() {
  const Session* session = JobRunning() ? nullptr : IdleSession();
  if (!session || session->TextureCount == 0) return;
  FileDialogOptions options;
  options.kind = FileDialogOptions::Kind::Folder;
  options.subject = FileDialogOptions::Subject::FaceFolder;
  const std::optional<std::string> folder = dialogs_.ChooseFile(options, this);
  if (!folder) return;
  auto match = MatchFolder(*session, *folder);
  if (!match) {
    dialogs_.ShowMessage({match.message(), "Replace From Folder", true}, this);
    return;
  }
  std::vector<int> faces;
  for (const FolderPicture& picture : match.value().pictures) faces.push_back(picture.face);
  FolderReplacement replacement;
  // The pictures' faces go into the history under the command's name, and the replacement is made
  // on the session EditFaces hands to the lambda. replacement is captured by reference and is read
  // once EditFaces returns.
  EditFaces("Replace From Folder", FaceHistory::Take(*session, faces), [&](Session& held) {
    replacement = ReplaceFromFolder(held, *frontEnd_, match.value(), false);
  });
  dialogs_.ShowMessage({DescribeReplacement(match.value(), replacement), "Replace From Folder", true}, this);
}

}  // namespace visograft
