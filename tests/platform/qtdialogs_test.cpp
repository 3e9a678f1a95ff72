#include "platform/qt/qtdialogs.h"

#include <gtest/gtest.h>

namespace {

TEST(QtDialogsTest, FiltersInQtsForm)
{
    EXPECT_EQ(qtNameFilter("Folivo Album (*.fvb)|*.fvb").toStdString(), "Folivo Album (*.fvb)");
    EXPECT_EQ(qtNameFilter("HTML Pages (*.htm,*.html)|*.htm;*.html").toStdString(), "HTML Pages (*.htm *.html)");
    EXPECT_EQ(qtNameFilter("Images|*.jpg;*.png|All files|*.*").toStdString(), "Images (*.jpg *.png);;All files (*.*)");
}

TEST(QtDialogsTest, ColoursKeepRedInTheLowByte)
{
    EXPECT_EQ(colorFromRef(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(colorFromRef(8454143), QColor(255, 255, 128));
    EXPECT_EQ(colorToRef(QColor(0, 0, 255)), 0xFF0000u);
    EXPECT_EQ(colorToRef(colorFromRef(0x123456)), 0x123456u);
}

TEST(QtDialogsTest, FontsRoundTrip)
{
    FontChoice c;
    c.name = "Arial";
    c.size = 24;
    c.bold = true;
    c.underline = true;
    c.color = 0xFF;
    const FontChoice back = choiceFromFont(fontFromChoice(c), c.color);
    EXPECT_EQ(back, c);
}

} // namespace
