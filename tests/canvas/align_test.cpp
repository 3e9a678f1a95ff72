// The "Align and Distribute" dialog on a real canvas, worked with the mouse
// inside the modal run: its boxes and their groups, "Center of page",
// Preview with Cancel and with Apply, Reset, and the Distribute tab.
#include "canvas/align.h"
#include "canvas/fvrsvect.h"
#include "platform/qt/modal.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

class AlignDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The 891 x 630 page gives the numbers worked below: its centre is (445, 315).
        TRasterBitmap page(891, 630, TPixelFormat::pf24bit);
        page.fill(0xFFFFFF);
        canvas.SetBitmap(page);
    }

    // A photo at (left, top) of w x h, selected after those made before.
    int photo(int left, int top, int w, int h)
    {
        TVectLayer& layer = canvas.Layer();
        const int handle = layer.AddObject();
        layer.SetObjectKind(handle, okBitmap);
        // Rectangles are inclusive, so the right edge is left + w - 1.
        layer.SetObjectRect(handle, {left, top, left + w - 1, top + h - 1});
        layer.SelectObject(handle);
        handles.push_back(handle);
        return handle;
    }
    std::pair<int, int> at(int i) const
    {
        return {canvas.Layer().GetObjectLeft(handles[i]), canvas.Layer().GetObjectTop(handles[i])};
    }
    std::vector<std::pair<int, int>> places() const
    {
        std::vector<std::pair<int, int>> v;
        for (size_t i = 0; i < handles.size(); ++i)
            v.push_back(at(int(i)));
        return v;
    }
    // A non-empty object name counts as a mark, as the "CHG" set by Apply.
    bool anyMarked() const
    {
        for (int h : handles)
            if (!canvas.Layer().GetObjectName(h).empty())
                return true;
        return false;
    }
    // Runs the dialog; work gets it shown and returns how it closes.
    bool run(const std::function<void(TfrmAlign&)>& work)
    {
        // The handler replaces the modal loop: it shows the dialog, runs work and hides it, then
        // gives back the dialog's result, and run returns what RunDialog returns.
        ScopedModalHandler modal([&](QDialog* d) {
            d->show();
            work(dialog);
            d->hide();
            return d->result();
        });
        return dialog.RunDialog(&canvas);
    }
    // The click lands 8 pixels in from the left and at mid-height, where the box's check mark is.
    static void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2)); }

    TfvRSVect canvas;
    TfrmAlign dialog;
    std::vector<int> handles;
};

TEST_F(AlignDialogTest, BoxesCarryTheirCaptionsTagsAndGroups)
{
    struct Box
    {
        QCheckBox* box;
        const char* caption;
        int tag;
    };
    const Box boxes[] = {
        {dialog.CheckBox1, "Top", 257},       {dialog.CheckBox2, "Center", 513},   {dialog.CheckBox3, "Bottom", 1025},
        {dialog.CheckBox4, "Left", 258},      {dialog.CheckBox5, "Center", 514},   {dialog.CheckBox6, "Right", 1026},
        {dialog.CheckBox7, "Edge of page", 261}, {dialog.CheckBox8, "Center of page", 517},
        {dialog.CheckBox9, "Top", 259},       {dialog.CheckBox10, "Center", 515},  {dialog.CheckBox11, "Bottom", 2051},
        {dialog.CheckBox12, "Spacing", 1027}, {dialog.CheckBox13, "Left", 260},    {dialog.CheckBox14, "Center", 516},
        {dialog.CheckBox15, "Right", 2052},   {dialog.CheckBox16, "Spacing", 1028}, {dialog.CheckBox17, "Grouped", 0},
    };
    for (const Box& b : boxes) {
        EXPECT_EQ(b.box->text(), b.caption) << b.box->objectName().toStdString();
        EXPECT_EQ(b.box->property("tag").toInt(), b.tag) << b.box->objectName().toStdString();
    }
    EXPECT_EQ(dialog.windowTitle(), "Align and Distribute");
    EXPECT_EQ(dialog.GroupBox1->title(), "Align to");
    EXPECT_EQ(dialog.GroupBox2->title(), "Distribute to");
    EXPECT_EQ(dialog.RadioButton2->text(), "Exten of page");
    EXPECT_EQ(dialog.PageControl1->tabText(0), "Align");
    EXPECT_EQ(dialog.PageControl1->tabText(1), "Distribute");

    photo(10, 10, 40, 40);
    photo(100, 10, 40, 40);
    run([&](TfrmAlign& d) {
        click(d.CheckBox1);
        click(d.CheckBox3); // the same group: Top goes off
        EXPECT_FALSE(d.CheckBox1->isChecked());
        EXPECT_TRUE(d.CheckBox3->isChecked());
        click(d.CheckBox3);
        // Top, Center and Bottom share tags ending in 1, so they form group 1.
        EXPECT_EQ(d.GroupValue(1), 0) << "all boxes of a group may be off";
        click(d.CheckBox4);
        click(d.CheckBox7);
        EXPECT_EQ(d.GroupValue(2), 1);
        EXPECT_EQ(d.GroupValue(5), 1);

        click(d.CheckBox8); // "Center of page": both centres and Grouped come with it
        EXPECT_FALSE(d.CheckBox7->isChecked());
        EXPECT_FALSE(d.CheckBox4->isChecked());
        EXPECT_TRUE(d.CheckBox2->isChecked());
        EXPECT_TRUE(d.CheckBox5->isChecked());
        EXPECT_TRUE(d.CheckBox17->isChecked());
        d.PageControl1->setCurrentIndex(1);
        EXPECT_TRUE(d.CheckBox10->isEnabled()) << "two objects can be distributed";
        // BitBtn3 closes the dialog without applying, as the Cancel test shows.
        click(d.BitBtn3);
    });
    // The next opening starts with every box off, on the Align tab.
    canvas.Layer().DeselectObject(handles[1]);
    run([&](TfrmAlign& d) {
        EXPECT_FALSE(d.CheckBox2->isChecked());
        EXPECT_FALSE(d.CheckBox17->isChecked());
        EXPECT_EQ(d.PageControl1->currentIndex(), 0);
        EXPECT_FALSE(d.CheckBox10->isEnabled()) << "one object: nothing to distribute";
        EXPECT_FALSE(d.RadioButton2->isEnabled());
        click(d.BitBtn3);
    });
}

TEST_F(AlignDialogTest, PreviewThenCancelRestoresAndMarksNothing)
{
    photo(10, 20, 40, 30);
    photo(100, 50, 60, 40);
    const auto before = places();
    const bool applied = run([&](TfrmAlign& d) {
        // The group spans 10 to 159 across and 20 to 89 down, 150 x 70, so its top-left moves to
        // (445 - 75, 315 - 35) = (370, 280) and the second to (370 + 90, 280 + 30).
        click(d.CheckBox8); // the group centred on the page (445, 315)
        click(d.BitBtn2);
        EXPECT_EQ(at(0), std::make_pair(370, 280));
        EXPECT_EQ(at(1), std::make_pair(460, 310));
        click(d.BitBtn3);
    });
    EXPECT_FALSE(applied);
    EXPECT_EQ(places(), before);
    EXPECT_FALSE(anyMarked());
}

TEST_F(AlignDialogTest, PreviewThenApplyGivesWhatApplyGivesAndMarksAll)
{
    photo(10, 20, 40, 30);
    photo(50, 60, 60, 30);
    photo(200, 5, 30, 30);
    for (bool preview : {false, true}) {
        for (int i = 0; i < 3; ++i)
            canvas.Layer().SetObjectLeft(handles[i], std::vector{10, 50, 200}[i]);
        for (int h : handles)
            canvas.Layer().SetObjectName(h, "");
        const bool applied = run([&](TfrmAlign& d) {
            // The first object's right edge is 10 + 40 = 50, so every object must end at 50, the
            // first staying where it is.
            click(d.CheckBox6); // Right, to the first object
            if (preview)
                click(d.BitBtn2);
            click(d.BitBtn1);
        });
        EXPECT_TRUE(applied);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(canvas.Layer().GetObjectLeft(handles[i]) + canvas.Layer().GetObjectWidth(handles[i]), 50)
                << "preview " << preview;
            EXPECT_EQ(canvas.Layer().GetObjectName(handles[i]), "CHG") << "moved or not";
        }
    }
}

TEST_F(AlignDialogTest, ResetThenDistributeOverThePage)
{
    photo(0, 0, 50, 10);
    photo(0, 0, 40, 10);
    photo(0, 0, 61, 10);
    photo(0, 0, 30, 10);
    run([&](TfrmAlign& d) {
        click(d.CheckBox7);
        click(d.CheckBox6);
        click(d.BitBtn2);
        // Edge of page and Right put the first object's right edge on the page edge: 891 - 50 =
        // 841.
        EXPECT_EQ(at(0).first, 841);
        click(d.BitBtn4); // Reset
        EXPECT_EQ(at(0).first, 0);
        d.PageControl1->setCurrentIndex(1);
        click(d.CheckBox14);
        click(d.RadioButton2);
        // The centres are spaced 891 / 4 = 222.75 apart from 111.375, and each left is its centre
        // minus half the width, rounded: 111.375 - 25 gives 86, 779.625 - 15 gives 765.
        click(d.BitBtn1);
    });
    // Centres 111.375, 334.125, 556.875 and 779.625 of the 891-pixel page.
    EXPECT_EQ(places(), (std::vector<std::pair<int, int>>{{86, 0}, {314, 0}, {526, 0}, {765, 0}}));
    EXPECT_TRUE(dialog.RadioButton2->isChecked()) << "the range is kept for the next opening";
}

} // namespace
