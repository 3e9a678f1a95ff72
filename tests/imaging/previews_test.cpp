// The effects dialog, worked through the modal handler.
#include "imaging/rasterproc.h"
#include "imaging/view/previews.h"
#include "imaging/view/rasterview.h"
#include "platform/qt/modal.h"
#include "tests/imaging/imagingtest.h"

#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// Picks a page, sets spin boxes and answers.
ModalHandler work(const QString& page, std::vector<std::pair<const char*, int>> values, int answer,
                  QStringList* seenPages = nullptr)
{
    // The handler is captured by value. It tests that the dialog is a TfPreviews titled
    // "Previews", records all tab texts when seenPages is given, and selects the tab whose text
    // equals page. If no tab matches, the current page stays. It then sets each named spin box,
    // requires a non-null result preview pixmap, and returns answer as the dialog's result.
    return [=](QDialog* dialog) {
        auto* previews = qobject_cast<TfPreviews*>(dialog);
        EXPECT_NE(previews, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Previews"));
        QTabWidget* pages = previews->pages();
        if (seenPages)
            for (int i = 0; i < pages->count(); ++i)
                seenPages->append(pages->tabText(i));
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i) == page)
                pages->setCurrentIndex(i);
        for (const auto& [name, v] : values) {
            auto* spin = dialog->findChild<QSpinBox*>(QString::fromLatin1(name));
            EXPECT_NE(spin, nullptr) << name;
            if (spin)
                spin->setValue(v);
        }
        EXPECT_FALSE(dialog->findChild<QLabel*>(QStringLiteral("resultPreview"))->pixmap().isNull());
        return answer;
    };
}

// Accepting the RGB page with red +50 turns grey 100 into (150, 100, 100). Rejecting with -50
// leaves that value alone. A 90-degree rotation swaps the 20 x 10 size to 10 x 20.
TEST(EffectsDialog, OkAppliesThePageAndCancelChangesNothing)
{
    TRasterBitmap bmp(20, 10, TPixelFormat::pf24bit);
    bmp.fill(rgbColor(100, 100, 100));
    TRasterProc proc;
    proc.SetAttachedBitmap(&bmp);
    {
        QStringList pages;
        // The page list is checked once, on the first showing, so that all seven named tabs are
        // there.
        ScopedModalHandler handler(work("RGB", {{"rgbRed", 50}}, QDialog::Accepted, &pages));
        EXPECT_TRUE(proc.ShowEffectsDialog());
        for (const char* p : {"Contrast", "HSV", "HSL", "RGB", "User filter", "Equalization", "Rotate"})
            EXPECT_TRUE(pages.contains(QString::fromLatin1(p))) << p;
    }
    EXPECT_EQ(bmp.pixel(3, 3), rgbColor(150, 100, 100));
    {
        ScopedModalHandler handler(work("RGB", {{"rgbRed", -50}}, QDialog::Rejected));
        EXPECT_FALSE(proc.ShowEffectsDialog());
    }
    EXPECT_EQ(bmp.pixel(3, 3), rgbColor(150, 100, 100));
    {
        ScopedModalHandler handler(work("Rotate", {{"rotateAngle", 90}}, QDialog::Accepted));
        EXPECT_TRUE(proc.ShowEffectsDialog());
    }
    EXPECT_EQ(bmp.width(), 10);
    EXPECT_EQ(bmp.height(), 20);
}

// The selection {2, 2, 5, 5} changes pixels 2 to 4 only: (4, 4) gets bias 100 and becomes 110,
// while (5, 5) and (1, 2) stay 10. The right and bottom edges are therefore exclusive.
TEST(EffectsDialog, ASelectionIsTheOnlyAreaChanged)
{
    TRasterView view;
    TRasterBitmap bmp(10, 10, TPixelFormat::pf24bit);
    bmp.fill(rgbColor(10, 10, 10));
    view.SetBitmap(bmp);
    view.SetSelectionRect({2, 2, 5, 5});
    TRasterProc proc;
    proc.SetAttachedRaster(&view);
    ScopedModalHandler handler(work("User filter", {{"filterBias", 100}}, QDialog::Accepted));
    EXPECT_TRUE(proc.ShowEffectsDialog());
    EXPECT_EQ(view.Bitmap().pixel(2, 2), rgbColor(110, 110, 110));
    EXPECT_EQ(view.Bitmap().pixel(4, 4), rgbColor(110, 110, 110));
    EXPECT_EQ(view.Bitmap().pixel(5, 5), rgbColor(10, 10, 10));
    EXPECT_EQ(view.Bitmap().pixel(1, 2), rgbColor(10, 10, 10));
}

// The handler counts each dialog shown. A 1 x 1 picture and a 1-bit picture must both return false
// with the count still at 0.
TEST(EffectsDialog, TinyOrOneBitPicturesReturnAtOnce)
{
    int shown = 0;
    ScopedModalHandler handler([&](QDialog*) {
        ++shown;
        return int(QDialog::Accepted);
    });
    TRasterBitmap one(1, 1, TPixelFormat::pf24bit);
    TRasterBitmap bw = makeBilevel(8, 8);
    TRasterProc proc;
    proc.SetAttachedBitmap(&one);
    EXPECT_FALSE(proc.ShowEffectsDialog());
    proc.SetAttachedBitmap(&bw);
    EXPECT_FALSE(proc.ShowEffectsDialog());
    EXPECT_EQ(shown, 0);
}

} // namespace
