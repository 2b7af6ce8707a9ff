/*
 * Shows a texture's decoded face beside a picture fitted to it, both enlarged by the same
 * whole-number scale, and lets the user switch between keeping the picture's aspect and stretching
 * it, and turn dithering on or off. The constructor builds the widgets, connects both choices to
 * Refit and then calls Refit once, so the fitted face, the problem line and the OK button match
 * the starting choices. Refit either stores the new fitted pixels or clears them and disables OK.
 * TexturePixelsToImage turns palette indices into an opaque RGB image for both faces.
 */
#include "ui/fit_preview_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "app/replace_with_picture.h"
#include "pictures/texture_decode.h"

namespace visograft {

namespace {

// Both faces are shown this many screen pixels high at most, in whole multiples of a texel.
constexpr int kPreviewSide = 256;

QPixmap Enlarged(const QImage& image, int scale) {
  // Hard pixels: every texel a block of scale x scale, no smoothing.
  return QPixmap::fromImage(image.scaled(image.width() * scale, image.height() * scale, Qt::IgnoreAspectRatio,
                                         Qt::FastTransformation));
}

}  // namespace

QImage TexturePixelsToImage(const TexturePixels& pixels) {
  if (pixels.width <= 0 || pixels.height <= 0) return {};
  QImage image(pixels.width, pixels.height, QImage::Format_RGB32);
  // Stops at whichever is smaller: width times height, or the number of indices.
  for (int t = 0; t < pixels.width * pixels.height && size_t(t) < pixels.indices.size(); ++t) {
    const uint8_t index = pixels.indices[size_t(t)];
    // An index past the end of the palette reads as entry 0.
    const uint16_t entry = index < pixels.palette.size() ? pixels.palette[index] : 0;
    // Rows are flipped so texel 0 lands at the bottom left: with width 4 and height 2, t = 5 goes
    // to x = 1, y = 2 - 1 - 1 = 0, the top row.
    image.setPixel(t % pixels.width, pixels.height - 1 - t / pixels.width,
                   qRgb(Widen5To8(Red5(entry)), Widen5To8(Green5(entry)), Widen5To8(Blue5(entry))));
  }
  return image;
}

// record_ is kept by reference and read again on every Refit, so the record must outlive the
// dialog.
FitPreviewDlg::FitPreviewDlg(const TextureRecord& record, RgbaImage picture, QWidget* parent)
    : QDialog(parent), record_(record), picture_(std::move(picture)) {
  setWindowTitle("Replace With Picture");
  setObjectName("IDD_FIT_PREVIEW");
  // A 64 x 32 texture gets 256 / 64 = 4. A texture wider than 256 gives 0, which is raised to 1.
  // The inner 1 keeps the division off zero.
  scale_ = std::max(1, kPreviewSide / std::max({record.width, record.height, 1}));

  auto* original = new QLabel(this);
  original->setObjectName("IDC_ORIGINAL_FACE");
  // If decoding fails, the label stays empty but still takes its fixed size.
  if (auto decoded = DecodeTexture(record); decoded.ok())
    original->setPixmap(Enlarged(TexturePixelsToImage(decoded.value()), scale_));
  fittedView_ = new QLabel(this);
  fittedView_->setObjectName("IDC_FITTED_FACE");
  const QSize side(record.width * scale_, record.height * scale_);
  original->setFixedSize(side);
  fittedView_->setFixedSize(side);
  problem_ = new QLabel(this);
  problem_->setWordWrap(true);

  keepAspect_ = new QRadioButton("Keep aspect", this);
  stretch_ = new QRadioButton("Stretch", this);
  auto* shape = new QButtonGroup(this);
  shape->addButton(keepAspect_);
  shape->addButton(stretch_);
  keepAspect_->setChecked(true);
  dither_ = new QCheckBox("Dither", this);
  dither_->setChecked(true);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  okButton_ = buttons->button(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The two radio buttons share an exclusive group, so choosing Stretch also toggles Keep aspect
  // off; this one connection covers both.
  connect(keepAspect_, &QRadioButton::toggled, this, [this] { Refit(); });
  connect(dither_, &QCheckBox::toggled, this, [this] { Refit(); });

  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel("Original", this), 0, 0);
  layout->addWidget(new QLabel("Fitted", this), 0, 1);
  layout->addWidget(original, 1, 0);
  layout->addWidget(fittedView_, 1, 1);
  layout->addWidget(keepAspect_, 2, 0);
  layout->addWidget(stretch_, 2, 1);
  layout->addWidget(dither_, 3, 0);
  layout->addWidget(problem_, 4, 0, 1, 2);
  layout->addWidget(buttons, 5, 0, 1, 2);
  // Called last, because Refit needs every widget, okButton_ included, to exist.
  Refit();
}

FitOptions FitPreviewDlg::Options() const { return {keepAspect_->isChecked(), dither_->isChecked()}; }

void FitPreviewDlg::Refit() {
  auto fitted = FitPictureToTexture(picture_, record_, Options());
  if (!fitted) {
    // An empty fitted_ makes HasFit false.
    fitted_ = {};
    fittedView_->clear();
    problem_->setText(QString::fromStdString(fitted.message()));
    okButton_->setEnabled(false);
    return;
  }
  fitted_ = std::move(fitted.value());
  fittedView_->setPixmap(Enlarged(TexturePixelsToImage(fitted_), scale_));
  problem_->clear();
  okButton_->setEnabled(true);
}

}  // namespace visograft
