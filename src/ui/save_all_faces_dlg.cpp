/*
 * Builds the Save All Faces dialog: a folder field with a Browse button, two exclusive picture
 * types, and OK and Cancel. OK stays disabled while the trimmed folder text is empty, so accepting
 * through OK needs a folder. After the run the caller reads Folder() and Type().
 */
#include "ui/save_all_faces_dlg.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace visograft {

SaveAllFacesDlg::SaveAllFacesDlg(const QString& folder, FacePictureType type, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Save All Faces");
  setObjectName("IDD_SAVE_ALL_FACES");
  folder_ = new QLineEdit(folder, this);
  folder_->setObjectName("IDC_FOLDER");
  folder_->setMinimumWidth(300);
  auto* browse = new QPushButton("Browse...", this);
  // It is not an auto default, so pressing Enter in the folder field does not open the folder
  // chooser.
  browse->setAutoDefault(false);
  bmp_ = new QRadioButton("Windows Bitmap (.bmp)", this);
  png_ = new QRadioButton("PNG Image (.png)", this);
  // The group makes the two buttons exclusive, and the constructor checks one of them, so exactly
  // one type is checked from the start.
  auto* types = new QButtonGroup(this);
  types->addButton(bmp_);
  types->addButton(png_);
  (type == FacePictureType::Png ? png_ : bmp_)->setChecked(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(folder_, &QLineEdit::textChanged, this, [this](const QString& text) { ok_->setEnabled(!text.trimmed().isEmpty()); });
  // This is set once for the starting text, since textChanged fires only on later edits.
  ok_->setEnabled(!folder.trimmed().isEmpty());
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString chosen = QFileDialog::getExistingDirectory(this, "Save All Faces", folder_->text());
    // An empty result means the chooser was cancelled, so the typed folder stays.
    if (!chosen.isEmpty()) folder_->setText(chosen);
  });

  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel("Every face as face-NNNN, with faces.tsv, in the folder:", this), 0, 0, 1, 2);
  layout->addWidget(folder_, 1, 0);
  layout->addWidget(browse, 1, 1);
  layout->addWidget(bmp_, 2, 0, 1, 2);
  layout->addWidget(png_, 3, 0, 1, 2);
  layout->addWidget(buttons, 4, 0, 1, 2);
}

// The text is trimmed, as the OK check is, so surrounding spaces never reach the caller.
QString SaveAllFacesDlg::Folder() const { return folder_->text().trimmed(); }

FacePictureType SaveAllFacesDlg::Type() const { return png_->isChecked() ? FacePictureType::Png : FacePictureType::Bmp; }

}  // namespace visograft
