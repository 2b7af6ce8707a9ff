// The dialog of "Save All Faces...": the folder to save every face in (typed, or chosen with
// Browse...) and the picture type, Windows Bitmap or PNG.
#pragma once

#include <QDialog>
#include <QString>

#include "app/face_folder.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace visograft {

class SaveAllFacesDlg : public QDialog {
  Q_OBJECT

 public:
  SaveAllFacesDlg(const QString& folder, FacePictureType type, QWidget* parent = nullptr);

  QString Folder() const;
  FacePictureType Type() const;

  QLineEdit* FolderEdit() const { return folder_; }
  QRadioButton* PngButton() const { return png_; }
  QPushButton* OkButton() const { return ok_; }

 private:
  QLineEdit* folder_ = nullptr;
  QRadioButton* bmp_ = nullptr;
  QRadioButton* png_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace visograft
