// The settings file and the options dialog.
#include "app/global.h"
#include "app/options.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/qt/modal.h"
#include "tests/support/tempdir.h"

#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test starts from a default Global, a fixed English locale and a config home pointing at a
// fresh temporary folder, so the settings file is looked for only there.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Resetting Global makes every test begin as a first start, with no values left over from
        // an earlier test.
        Global = TGlobal();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // short dates M/d/yy
    }
    // The C locale is restored so that the English default set in SetUp does not change date or
    // number text in later tests.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    std::string iniPath() const { return config.path() + "/Folivo/Folivo.ini"; }
    std::string ini() const { return readFileBytes(iniPath()); }

    TempDir config;
    // Members are built in declaration order, so config already exists when its path is given to
    // XDG_CONFIG_HOME; the variable holds for the fixture's lifetime.
    ScopedEnv xdg{"XDG_CONFIG_HOME", config.path()};
};

TEST_F(SettingsTest, FirstStartWithoutASettingsFile)
{
    ReadSettings();
    EXPECT_TRUE(Global.LastOpen.isEmpty());
    EXPECT_EQ(Global.LastDate, QDate::currentDate());
    // The default scale is 3 pixels per mm, which is what the pixel conversions in
    // NumbersAndPixels rely on.
    EXPECT_EQ(Global.ScaleX, 3.0);
    EXPECT_EQ(Global.ScaleY, 3.0);
    EXPECT_EQ(Global.PageWidth, 297.0);
    EXPECT_EQ(Global.PageHeight, 210.0);
    EXPECT_FALSE(fileExists(iniPath())) << "reading creates nothing";

    // The first write (an album opened) creates the file with all four keys.
    Global.LastOpen = "/home/u/Albums/Trip/Trip.fvb";
    WriteSettings();
    // LASTDATE is written in the locale's short date format, M/d/yy under the English locale set
    // in SetUp.
    EXPECT_EQ(ini(), "[GLOBAL]\nLASTOPEN=/home/u/Albums/Trip/Trip.fvb\nLASTDATE=" +
                         QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString() +
                         "\n\n[DEFAULTS]\nPAGEWIDTH=297\nPAGEHEIGHT=210\n");
    EXPECT_EQ(SettingsFileName().toStdString(), iniPath());
}

TEST_F(SettingsTest, LastDateIsKeptFromTheFirstRunThatWroteIt)
{
    makeDirectories(config.path() + "/Folivo");
    // The file is created with only LASTDATE, so ReadSettings reads the date from the file and
    // takes defaults for everything else.
    ProfileFile(iniPath()).writeString("GLOBAL", "LASTDATE", "3/14/24");
    ReadSettings();
    EXPECT_EQ(Global.LastDate, QDate(2024, 3, 14)) << "two-digit years are read in this century";
    WriteSettings();
    // The date read back is written in the same short format, so the text comes out identical.
    EXPECT_EQ(ProfileFile(iniPath()).readString("GLOBAL", "LASTDATE"), "3/14/24") << "written back unchanged";
}

TEST_F(SettingsTest, AnUnreadableDateGivesToday)
{
    // The first text does not parse at all, the second has month 13, and the third is ISO text
    // that does not match M/d/yy.
    for (const char* text : {"not a date", "13/45/24", "2024-03-14"}) {
        makeDirectories(config.path() + "/Folivo");
        ProfileFile(iniPath()).writeString("GLOBAL", "LASTDATE", text);
        ReadSettings();
        EXPECT_EQ(Global.LastDate, QDate::currentDate()) << text;
    }
}

TEST_F(SettingsTest, PageSizeKeysAreWrittenButNeverRead)
{
    makeDirectories(config.path() + "/Folivo");
    ProfileFile file(iniPath());
    file.writeString("DEFAULTS", "PAGEWIDTH", "420");
    file.writeString("DEFAULTS", "PAGEHEIGHT", "100.5");
    ReadSettings();
    EXPECT_EQ(Global.PageWidth, 297.0) << "editing the file by hand has no effect";
    EXPECT_EQ(Global.PageHeight, 210.0);
    WriteSettings();
    EXPECT_EQ(file.readString("DEFAULTS", "PAGEWIDTH"), "297") << "the next write restores it";
    EXPECT_EQ(file.readString("DEFAULTS", "PAGEHEIGHT"), "210");
}

TEST_F(SettingsTest, NumbersAndPixels)
{
    EXPECT_EQ(FloatToStr(297), "297");
    EXPECT_EQ(FloatToStr(297.5), "297.5");
    EXPECT_EQ(FloatToStr(0.1), "0.1");
    ReadSettings();
    // 297 mm times 3 is 891 pixels, and 210 mm times 3 is 630 pixels.
    EXPECT_EQ(Global.MMToPixelsX(297), 891);
    EXPECT_EQ(Global.MMToPixelsY(210), 630);
    EXPECT_EQ(Global.MMToPixelsX(0.5), 2) << "1.5 rounds to the even 2";
    EXPECT_EQ(Global.MMToPixelsX(2.5 / 3.0), 2) << "2.5 rounds to the even 2";
    // 300 pixels divided by 3 is 100 mm, the same conversion behind the LEFT value checked in the
    // output tests.
    EXPECT_DOUBLE_EQ(Global.PixelsToMMX(300), 100.0);
}

class OptionsTest : public SettingsTest
{
protected:
    TfrmOptions dialog;
};

TEST_F(OptionsTest, OkTakesTheEditedPathAndWritesTheSettings)
{
    // The old path is written to the file and then cleared in memory, so the text shown in Edit1
    // can only have come from the file.
    Global.LastOpen = "/old/Album.fvb";
    WriteSettings();
    Global.LastOpen.clear(); // the dialog reloads the settings first
    // The handler answers the dialog's modal run; returning result() lets EditOptions see which
    // button was clicked.
    ScopedModalHandler handler([](QDialog* d) {
        auto* o = static_cast<TfrmOptions*>(d);
        EXPECT_EQ(o->windowTitle(), "Options");
        EXPECT_EQ(o->Edit1->text(), "/old/Album.fvb");
        EXPECT_EQ(o->Edit2->text(), "297");
        EXPECT_EQ(o->Edit3->text(), "210");
        EXPECT_EQ(o->Edit1->width(), 225);
        EXPECT_EQ(o->Edit2->width(), 57);
        // Selecting all first makes the typed keys replace the old path instead of being appended
        // to it.
        o->Edit1->selectAll();
        QTest::keyClicks(o->Edit1, "/albums/Other One.fvb");
        o->Edit2->setText("420");
        QTest::mouseClick(o->OKButton, Qt::LeftButton);
        return o->result();
    });
    // EditOptions returns true on OK, takes the edited path into Global and writes the settings
    // file.
    EXPECT_TRUE(dialog.EditOptions());
    EXPECT_EQ(Global.LastOpen, "/albums/Other One.fvb");
    EXPECT_EQ(ProfileFile(iniPath()).readString("GLOBAL", "LASTOPEN"), "/albums/Other One.fvb");
    EXPECT_EQ(Global.PageWidth, 297.0) << "the page-size boxes do not take effect";
    EXPECT_EQ(ProfileFile(iniPath()).readString("DEFAULTS", "PAGEWIDTH"), "297");

    // Reopening shows the defaults again.
    ScopedModalHandler again([](QDialog* d) {
        EXPECT_EQ(static_cast<TfrmOptions*>(d)->Edit2->text(), "297");
        return int(QDialog::Rejected);
    });
    // A Rejected result makes EditOptions return false.
    EXPECT_FALSE(dialog.EditOptions());
}

TEST_F(OptionsTest, CancelChangesNothing)
{
    ScopedModalHandler handler([](QDialog* d) {
        auto* o = static_cast<TfrmOptions*>(d);
        o->Edit1->setText("/somewhere/else.fvb");
        QTest::mouseClick(o->CancelButton, Qt::LeftButton);
        return o->result();
    });
    EXPECT_FALSE(dialog.EditOptions());
    EXPECT_TRUE(Global.LastOpen.isEmpty());
    // Cancel leaves Global unchanged and never calls WriteSettings, so no file appears.
    EXPECT_FALSE(fileExists(iniPath())) << "nothing was written";
}

} // namespace
