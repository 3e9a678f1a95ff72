#pragma once
// TfPreviews: the modal effects dialog ("Previews"). It shows the picture it
// was given under "Source:" and the effect of the page in front under
// "Result:", both reduced to fit the preview boxes; "OK" accepts the effect
// of that page, which Result() then applies to the full picture.
//
// Pages: "Contrast" (contrast, brightness), "HSV" (hue, saturation, value),
// "HSL" (hue, saturation, lightness), "RGB" (red, green, blue), "User filter"
// (a 3 x 3 kernel with divisor and bias), "Equalization" (spreads each
// channel's histogram) and "Rotate" (angle, anti-aliasing). Every control has
// an object name (for example "contrastSlider", "kernel4", "rotateAngle") so
// that tests can work the dialog.

#include "imaging/rasterbitmap.h"

#include <QDialog>

class QLabel;
class QTabWidget;
class QSpinBox;
class QCheckBox;

class TfPreviews : public QDialog
{
    Q_OBJECT
public:
    TfPreviews(const TRasterBitmap& source, TColor background, QWidget* parent = nullptr);

    // The effect of the page in front applied to the full picture.
    TRasterBitmap Result() const;
    // The effect applied to any bitmap (the preview uses a reduced copy).
    TRasterBitmap applyTo(const TRasterBitmap& bitmap) const;

    QTabWidget* pages() const { return m_pages; }

public slots:
    void updatePreview();

private:
    QSpinBox* addSpin(QWidget* page, const QString& name, const QString& label, int min, int max, int value);

    TRasterBitmap m_source;
    TRasterBitmap m_small; // the source reduced for the previews
    TColor m_background;
    QTabWidget* m_pages = nullptr;
    QLabel* m_sourceView = nullptr;
    QLabel* m_resultView = nullptr;
};
