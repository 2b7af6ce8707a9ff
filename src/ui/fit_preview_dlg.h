// The preview of "Replace With Picture...": the texture's face and the chosen picture fitted to
// it side by side, enlarged with hard pixels, with the fit's choices. Nothing is replaced here;
// the window takes Fitted() once the user accepts.
#pragma once

#include <QDialog>
#include <QImage>

#include "pictures/fit_picture.h"
#include "pictures/rgba_image.h"
#include "pictures/texture_pixels.h"
#include "record/texture_record.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace visograft {

// The picture a texture's pixels show, texel 0 at the bottom left, every entry opaque as the
// thumbnails show them.
QImage TexturePixelsToImage(const TexturePixels& pixels);

class FitPreviewDlg : public QDialog {
  Q_OBJECT

 public:
  FitPreviewDlg(const TextureRecord& record, RgbaImage picture, QWidget* parent = nullptr);

  // The fitted pixels for the choices shown; empty when the fit failed (its sentence is shown).
  const TexturePixels& Fitted() const { return fitted_; }
  bool HasFit() const { return !fitted_.indices.empty(); }
  FitOptions Options() const;

  QRadioButton* KeepAspectButton() const { return keepAspect_; }
  QRadioButton* StretchButton() const { return stretch_; }
  QCheckBox* DitherBox() const { return dither_; }
  QLabel* FittedLabel() const { return fittedView_; }

 private:
  void Refit();

  const TextureRecord& record_;
  RgbaImage picture_;
  TexturePixels fitted_;
  int scale_ = 1;
  QLabel* fittedView_ = nullptr;
  QLabel* problem_ = nullptr;
  QRadioButton* keepAspect_ = nullptr;
  QRadioButton* stretch_ = nullptr;
  QCheckBox* dither_ = nullptr;
  QPushButton* okButton_ = nullptr;
};

}  // namespace visograft
