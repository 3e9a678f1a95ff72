/*
 * Builds the modal effects dialog and the TRasterProc entry point that runs it. The constructor
 * shrinks the source once into m_small and builds one tab per effect. Every control it creates is
 * wired to updatePreview, which applies the front tab's effect to m_small and shows it. applyTo
 * finds the tab by its object name and the controls by theirs at call time, so the names given in
 * the constructor and the names looked up in applyTo must match. ShowEffectsDialog passes the work
 * area in, and after OK writes Result() back, centring a resized result within the area.
 */
#include "imaging/view/previews.h"

#include "imaging/rastereffects.h"
#include "imaging/rasterproc.h"
#include "imaging/resample.h"
#include "imaging/rotate.h"
#include "imaging/view/rasterview.h"
#include "imaging/view/rsview.h"
#include "platform/qt/modal.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The edge length of each preview box, and the largest size of the reduced copy.
constexpr int PreviewSize = 200;

QPixmap previewPixmap(const TRasterBitmap& bmp)
{
    return QPixmap::fromImage(bitmapImage(bmp));
}

template <typename T>
T* named(const QObject* root, const char* name)
{
    // findChild searches all descendants, so controls inside tab pages and grids are found from
    // the dialog.
    return root->findChild<T*>(QString::fromLatin1(name));
}

// An absent control reads as 0.
int spinValue(const QObject* root, const char* name)
{
    QSpinBox* s = named<QSpinBox>(root, name);
    return s ? s->value() : 0;
}

} // namespace

TfPreviews::TfPreviews(const TRasterBitmap& source, TColor background, QWidget* parent)
    : QDialog(parent), m_source(source), m_background(background)
{
    setWindowTitle(QStringLiteral("Previews"));
    setObjectName(QStringLiteral("TfPreviews"));
    // The scale fits both sides into the box and never enlarges. Example: 800 x 400 gives s = 0.25
    // and a 200 x 100 copy; a 100 x 50 source stays as it is.
    const double s = std::min({1.0, double(PreviewSize) / std::max(1, source.width()), double(PreviewSize) / std::max(1, source.height())});
    m_small = s < 1.0 ? resampleBitmap(source, std::max(1, roundEven(source.width() * s)),
                                       std::max(1, roundEven(source.height() * s)), TResampleFilter::rfTriangle)
                      : source;

    auto* root = new QVBoxLayout(this);
    auto* views = new QHBoxLayout;
    auto makeView = [&](const QString& caption, QLabel*& view, const char* name) {
        auto* box = new QVBoxLayout;
        box->addWidget(new QLabel(caption));
        view = new QLabel;
        view->setObjectName(QString::fromLatin1(name));
        // The 4 extra pixels leave room for the sunken frame around a full-size preview.
        view->setFixedSize(PreviewSize + 4, PreviewSize + 4);
        view->setAlignment(Qt::AlignCenter);
        view->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        box->addWidget(view);
        views->addLayout(box);
    };
    makeView(QStringLiteral("Source:"), m_sourceView, "sourcePreview");
    makeView(QStringLiteral("Result:"), m_resultView, "resultPreview");
    root->addLayout(views);

    m_pages = new QTabWidget;
    m_pages->setObjectName(QStringLiteral("pages"));
    auto page = [&](const QString& title) {
        auto* w = new QWidget;
        // The page's object name is its title, and applyTo dispatches on it, so a new title must
        // also be matched there.
        w->setObjectName(title);
        // The form layout is set on w here and recovered later through w->layout() by addSpin and
        // the row-adding code below.
        new QFormLayout(w);
        m_pages->addTab(w, title);
        return w;
    };
    QWidget* contrast = page(QStringLiteral("Contrast"));
    addSpin(contrast, "contrastSlider", QStringLiteral("Contrast:"), -100, 100, 0);
    addSpin(contrast, "brightnessSlider", QStringLiteral("Brightness:"), -100, 100, 0);
    QWidget* hsv = page(QStringLiteral("HSV"));
    addSpin(hsv, "hsvHue", QStringLiteral("Hue:"), -180, 180, 0);
    addSpin(hsv, "hsvSaturation", QStringLiteral("Saturation:"), -100, 100, 0);
    addSpin(hsv, "hsvValue", QStringLiteral("Value:"), -100, 100, 0);
    QWidget* hsl = page(QStringLiteral("HSL"));
    addSpin(hsl, "hslHue", QStringLiteral("Hue:"), -180, 180, 0);
    addSpin(hsl, "hslSaturation", QStringLiteral("Saturation:"), -100, 100, 0);
    addSpin(hsl, "hslLightness", QStringLiteral("Lightness:"), -100, 100, 0);
    QWidget* rgb = page(QStringLiteral("RGB"));
    addSpin(rgb, "rgbRed", QStringLiteral("Red:"), -255, 255, 0);
    addSpin(rgb, "rgbGreen", QStringLiteral("Green:"), -255, 255, 0);
    addSpin(rgb, "rgbBlue", QStringLiteral("Blue:"), -255, 255, 0);

    QWidget* user = page(QStringLiteral("User filter"));
    auto* grid = new QGridLayout;
    for (int i = 0; i < 9; ++i) {
        auto* k = new QSpinBox;
        k->setObjectName(QStringLiteral("kernel%1").arg(i));
        k->setRange(-99, 99);
        // Only the centre weight, index 4, starts at 1. With divisor 1 and bias 0 the initial
        // filter leaves the picture unchanged.
        k->setValue(i == 4 ? 1 : 0);
        connect(k, &QSpinBox::valueChanged, this, &TfPreviews::updatePreview);
        // Index i lies at row i / 3, column i % 3.
        grid->addWidget(k, i / 3, i % 3);
    }
    static_cast<QFormLayout*>(user->layout())->addRow(QStringLiteral("Kernel:"), grid);
    addSpin(user, "filterDivisor", QStringLiteral("Divisor:"), -999, 999, 1);
    addSpin(user, "filterBias", QStringLiteral("Bias:"), -255, 255, 0);

    QWidget* eq = page(QStringLiteral("Equalization"));
    static_cast<QFormLayout*>(eq->layout())->addRow(new QLabel(QStringLiteral("Spreads the levels of each colour over the full range.")));

    QWidget* rotate = page(QStringLiteral("Rotate"));
    addSpin(rotate, "rotateAngle", QStringLiteral("Angle:"), -360, 360, 0);
    auto* aa = new QCheckBox(QStringLiteral("Anti-aliasing"));
    aa->setObjectName(QStringLiteral("rotateAntiAlias"));
    aa->setChecked(true);
    connect(aa, &QCheckBox::toggled, this, &TfPreviews::updatePreview);
    static_cast<QFormLayout*>(rotate->layout())->addRow(aa);

    root->addWidget(m_pages);
    // Only the front page's effect applies, so switching tabs must redraw the result.
    connect(m_pages, &QTabWidget::currentChanged, this, &TfPreviews::updatePreview);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);

    m_sourceView->setPixmap(previewPixmap(m_small));
    // Runs once by hand, because no value has changed yet to trigger it.
    updatePreview();
}

QSpinBox* TfPreviews::addSpin(QWidget* page, const QString& name, const QString& label, int min, int max, int value)
{
    auto* spin = new QSpinBox;
    spin->setObjectName(name);
    spin->setRange(min, max);
    // The value is set before the connect, so building the dialog does not trigger previews.
    spin->setValue(value);
    connect(spin, &QSpinBox::valueChanged, this, &TfPreviews::updatePreview);
    static_cast<QFormLayout*>(page->layout())->addRow(label, spin);
    return spin;
}

// Works on a copy, so the bitmap passed in is never altered. A page name matching none of the
// branches returns the copy unchanged.
TRasterBitmap TfPreviews::applyTo(const TRasterBitmap& bitmap) const
{
    TRasterBitmap out = bitmap;
    const QString page = m_pages->currentWidget()->objectName();
    if (page == QLatin1String("Contrast")) {
        adjustContrast(out, spinValue(this, "contrastSlider"), spinValue(this, "brightnessSlider"));
    } else if (page == QLatin1String("HSV")) {
        adjustHSV(out, spinValue(this, "hsvHue"), spinValue(this, "hsvSaturation"), spinValue(this, "hsvValue"));
    } else if (page == QLatin1String("HSL")) {
        adjustHSL(out, spinValue(this, "hslHue"), spinValue(this, "hslSaturation"), spinValue(this, "hslLightness"));
    } else if (page == QLatin1String("RGB")) {
        adjustRGB(out, spinValue(this, "rgbRed"), spinValue(this, "rgbGreen"), spinValue(this, "rgbBlue"));
    } else if (page == QLatin1String("User filter")) {
        int kernel[9];
        for (int i = 0; i < 9; ++i)
            kernel[i] = spinValue(this, QStringLiteral("kernel%1").arg(i).toLatin1().constData());
        applyUserFilter(out, kernel, spinValue(this, "filterDivisor"), spinValue(this, "filterBias"));
    } else if (page == QLatin1String("Equalization")) {
        equalize(out);
    } else if (page == QLatin1String("Rotate")) {
        const QCheckBox* aa = named<QCheckBox>(this, "rotateAntiAlias");
        TRasterProc proc;
        // The rotation works on the copy through a TRasterProc attached to it. The dialog's
        // background fills the corners it uncovers.
        proc.SetAttachedBitmap(&out);
        proc.SetBackground(m_background);
        proc.Rotate(spinValue(this, "rotateAngle"), aa && aa->isChecked());
    }
    return out;
}

TRasterBitmap TfPreviews::Result() const
{
    return applyTo(m_source);
}

void TfPreviews::updatePreview()
{
    // Returns until both the tab widget and the result view exist.
    if (!m_resultView || !m_pages)
        return;
    const TRasterBitmap result = applyTo(m_small);
    QPixmap pm = previewPixmap(result);
    // A rotation can enlarge the reduced copy. Example: 200 x 200 turned by 45 degrees grows to
    // about 283 on each side, and is scaled back to fit the box.
    if (pm.width() > PreviewSize || pm.height() > PreviewSize)
        pm = pm.scaled(PreviewSize, PreviewSize, Qt::KeepAspectRatio);
    m_resultView->setPixmap(pm);
}

// TRasterProc's dialog lives here, with the widgets.
bool TRasterProc::ShowEffectsDialog()
{
    TRasterBitmap* bmp = target();
    // Needs a 24-bit target at least 2 pixels along one side.
    if (!bmp || !bmp->is24() || (bmp->width() < 2 && bmp->height() < 2))
        return false;
    int left, top, right, bottom;
    if (!workArea(left, top, right, bottom))
        return false;
    const bool whole = left == 0 && top == 0 && right == bmp->width() && bottom == bmp->height();
    const TRasterBitmap part = whole ? *bmp : copyArea(left, top, right, bottom);
    // The parent is null when the attached raster is not a QWidget.
    TfPreviews dialog(part, Background(), dynamic_cast<QWidget*>(AttachedRaster()));
    if (showModal(&dialog) != QDialog::Accepted)
        return false;
    TRasterBitmap result = dialog.Result();
    progressRestart();
    progress(0);
    if (whole) {
        // Swapping takes the whole result without copying pixels, size changes included.
        bmp->swap(result);
    } else {
        // An effect that changed the size (a rotation) is centred in the area.
        if (result.width() != part.width() || result.height() != part.height()) {
            TRasterBitmap fitted(part.width(), part.height(), TPixelFormat::pf24bit);
            fitted.fill(Background());
            // Example: a 100 x 50 area turned by 90 degrees gives 50 x 100, so dx = -25 and dy =
            // 25. Columns 25 to 74 get the result's pixels, and the rest keep the background.
            const int dx = (result.width() - part.width()) / 2, dy = (result.height() - part.height()) / 2;
            for (int y = 0; y < part.height(); ++y)
                for (int x = 0; x < part.width(); ++x) {
                    const int sx = x + dx, sy = y + dy;
                    if (sx >= 0 && sy >= 0 && sx < result.width() && sy < result.height())
                        fitted.setPixel(x, y, result.pixel(sx, sy));
                }
            result = std::move(fitted);
        }
        pasteArea(result, left, top);
    }
    progress(100);
    targetChanged();
    return true;
}
