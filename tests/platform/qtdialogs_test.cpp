/*
 * Tests the Qt dialog helpers: turning a filter string of "|"-separated description and pattern
 * pairs into Qt's name-filter form, converting colour values that keep red in the low byte to and
 * from QColor, the round trip between FontChoice and QFont, and the font chooser dialog. The last
 * test drives the real dialog through a ScopedModalHandler. Its lambda gets the dialog that
 * dialogs.font() opens, finds child widgets by object name, changes them and returns the result
 * code that the dialog then gives.
 */
#include "platform/qt/modal.h"
#include "platform/qt/qtdialogs.h"

#include <QComboBox>
#include <QFontDialog>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(QtDialogsTest, FiltersInQtsForm)
{
    EXPECT_EQ(qtNameFilter("Folivo Album (*.fvb)|*.fvb").toStdString(), "Folivo Album (*.fvb)");
    // The patterns in the output's parentheses match the pattern part after "|", with ';' turned
    // into spaces; the commas in the description do not survive.
    EXPECT_EQ(qtNameFilter("HTML Pages (*.htm,*.html)|*.htm;*.html").toStdString(), "HTML Pages (*.htm *.html)");
    // A description without patterns gets them from its pattern part, and several pairs are joined
    // with Qt's ";;" separator.
    EXPECT_EQ(qtNameFilter("Images|*.jpg;*.png|All files|*.*").toStdString(), "Images (*.jpg *.png);;All files (*.*)");
}

TEST(QtDialogsTest, ColoursKeepRedInTheLowByte)
{
    EXPECT_EQ(colorFromRef(0x0000FF), QColor(255, 0, 0));
    // 8454143 is 0x80FFFF: the low byte FF is red, the middle FF is green and the high 0x80 is
    // blue, giving (255, 255, 128).
    EXPECT_EQ(colorFromRef(8454143), QColor(255, 255, 128));
    EXPECT_EQ(colorToRef(QColor(0, 0, 255)), 0xFF0000u);
    // An arbitrary value must come back unchanged, so neither direction may lose or swap a byte.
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
    // QFont carries no colour, so the colour is passed to choiceFromFont separately to complete
    // the round trip.
    const FontChoice back = choiceFromFont(fontFromChoice(c), c.color);
    EXPECT_EQ(back, c);
}

// The font chooser offers a text colour beside face, size and style; an
// initial colour that is none of the named ones stays selectable.
TEST(QtDialogsTest, FontChooserWithColour)
{
    QtDialogs dialogs;
    FontChoice initial;
    initial.color = 0x123456;
    {
        ScopedModalHandler handler([](QDialog* d) {
            auto* colors = d->findChild<QComboBox*>("FontColor");
            // 0x123456 matches none of the named colours, so the combo box shows its "Custom"
            // entry.
            EXPECT_EQ(colors->currentText(), "Custom");
            colors->setCurrentIndex(colors->findText("Red"));
            QFont f("Liberation Serif");
            f.setPointSize(14);
            f.setItalic(true);
            d->findChild<QFontDialog*>("FontChooser")->setCurrentFont(f);
            return int(QDialog::Accepted);
        });
        const std::optional<FontChoice> chosen = dialogs.font(initial);
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->name, "Liberation Serif");
        EXPECT_EQ(chosen->size, 14);
        EXPECT_TRUE(chosen->italic);
        EXPECT_FALSE(chosen->bold);
        // "Red" comes back as 0x0000FF because the stored value keeps red in the low byte.
        EXPECT_EQ(chosen->color, 0x0000FFu);
    }
    // The first handler ended with its scope; this one rejects, and a rejected dialog makes font()
    // give nullopt.
    ScopedModalHandler cancel([](QDialog*) { return int(QDialog::Rejected); });
    EXPECT_EQ(dialogs.font(initial), std::nullopt);
}

} // namespace
