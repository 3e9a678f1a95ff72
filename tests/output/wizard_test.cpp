// The "HTML Export" wizard driven with the mouse and keyboard on the
// offscreen platform; its choosers answered by the scripted Dialogs.
#include "output/htmlwizard.h"
#include "tests/output/outputtest.h"

#include "platform/paths.h"
#include "platform/qt/modal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Builds on HolidayAlbum, whose data, dir and dialogs members these tests use. gtest makes a new
// fixture for each test, so each test gets its own wizard showing that album.
class WizardTest : public HolidayAlbum
{
protected:
    // The base SetUp runs first so the album exists before Data points at it. Waiting for the
    // window to be exposed lets the QTest mouse and key events below reach a window that is on
    // screen.
    void SetUp() override
    {
        HolidayAlbum::SetUp();
        wizard.Data = &data;
        wizard.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
    }

    void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // The field is cleared first because keyClicks types at the cursor, which setText leaves at
    // the end. Edit6 starts as "3", so typing "4" without clearing would give "34".
    void type(QLineEdit* e, const QString& text)
    {
        e->clear();
        QTest::keyClicks(e, text);
    }

    TfrmHtmlWizard wizard;
};

TEST_F(WizardTest, FieldsStartWithTheirInitialTexts)
{
    EXPECT_EQ(wizard.windowTitle(), "HTML Export");
    QStringList tabs;
    for (int i = 0; i < wizard.PageControl1->count(); ++i)
        tabs << wizard.PageControl1->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"Album", "Images", "HTML", "Log"}));
    // Each pair is a field and the text it should start with. The field's objectName goes into the
    // failure message, so a mismatch names the field.
    const std::pair<QLineEdit*, QString> texts[] = {
        {wizard.Edit12, ""},   {wizard.Edit5, "1"},     {wizard.Edit6, "3"},         {wizard.Edit2, "800"},
        {wizard.Edit11, "50"}, {wizard.Edit7, "50"},    {wizard.zoomedPageName, "zoom"}, {wizard.Edit1, ""},
        {wizard.Edit8, "page"}, {wizard.Edit9, "pageimage"}, {wizard.Edit10, ""},    {wizard.Edit3, ""},
        {wizard.Edit4, ""}};
    for (const auto& [e, text] : texts)
        EXPECT_EQ(e->text(), text) << e->objectName().toStdString();
    EXPECT_EQ(wizard.ComboBox1->currentText(), "(None)");
    EXPECT_EQ(wizard.ComboBox1->itemText(1), "Black 1 Pixel");
    EXPECT_EQ(wizard.CheckBox1->text(), "Include separate pages for each photo");
    EXPECT_FALSE(wizard.CheckBox1->isChecked());
    // Panel1 stays disabled while CheckBox1 is unchecked. Clicking the box enables it, as
    // ChoosersFillTheirFields checks.
    EXPECT_FALSE(wizard.Panel1->isEnabled());
    EXPECT_FALSE(wizard.CheckBox2->isChecked());
    // The empty destination stands for the user's Pictures folder, never "/".
    const QString pictures = QDir::homePath() + "/Pictures";
    EXPECT_EQ(wizard.Edit1->placeholderText(), pictures);
    // While Edit1 is empty, Settings() reports the placeholder folder as Destination, not an empty
    // string.
    EXPECT_EQ(wizard.Settings().Destination, pictures.toStdString());
}

TEST_F(WizardTest, BackNextAndGoFollowTheTab)
{
    // One row is a button to click (null for the state before any click), the tab expected after
    // it, whether Back (Button5) is enabled, and the caption Next (Button4) shows.
    struct Step
    {
        QPushButton* button;
        int tab;
        bool back;
        QString next;
    };
    // Three Next clicks walk the tabs from 0 to 3, and the last one turns the caption into "GO !".
    // Three Back clicks return to tab 0, where Back is disabled again.
    const Step steps[] = {
        {nullptr, 0, false, "Next ->"},        {wizard.Button4, 1, true, "Next ->"},
        {wizard.Button4, 2, true, "Next ->"}, {wizard.Button4, 3, true, "GO !"},
        {wizard.Button5, 2, true, "Next ->"}, {wizard.Button5, 1, true, "Next ->"},
        {wizard.Button5, 0, false, "Next ->"},
    };
    for (const Step& s : steps) {
        if (s.button)
            click(s.button);
        EXPECT_EQ(wizard.PageControl1->currentIndex(), s.tab);
        EXPECT_EQ(wizard.Button5->isEnabled(), s.back) << s.tab;
        EXPECT_EQ(wizard.Button4->text(), s.next) << s.tab;
    }
    // A tab chosen directly updates the buttons too.
    wizard.PageControl1->setCurrentIndex(3);
    EXPECT_EQ(wizard.Button4->text(), "GO !");
    // Button7 closes the wizard, which shows here as it no longer being visible.
    click(wizard.Button7);
    EXPECT_FALSE(wizard.isVisible());
}

TEST_F(WizardTest, ChoosersFillTheirFields)
{
    // The folder and page choosers sit on the HTML tab (index 2), so it is made current before
    // their buttons are clicked.
    wizard.PageControl1->setCurrentIndex(2);
    // Each queued answer is used by the next chooser. The fourth chooser, opened by the second
    // Button3 click, finds the queue empty and counts as cancelled.
    dialogs.answerFile(dir.file("site"));
    click(wizard.Button1);
    EXPECT_EQ(wizard.Edit1->text().toStdString(), dir.file("site"));
    dialogs.answerFile("/srv/www/index.html");
    click(wizard.Button2);
    // Button2 and Button3 keep only the file name of the chosen path, while Button1 keeps the
    // whole folder path.
    EXPECT_EQ(wizard.Edit3->text(), "index.html");
    dialogs.answerFile("/srv/www/contact.htm");
    click(wizard.Button3);
    EXPECT_EQ(wizard.Edit4->text(), "contact.htm");
    // A cancelled chooser leaves the field alone.
    click(wizard.Button3);
    EXPECT_EQ(wizard.Edit4->text(), "contact.htm");
    // There are four questions: three were answered and one was cancelled. The first is a folder
    // chooser, and the second carries the HTML pages filter string.
    ASSERT_EQ(dialogs.asked().size(), 4u);
    EXPECT_EQ(dialogs.asked()[0].kind, ScriptedDialogs::Asked::Folder);
    EXPECT_EQ(dialogs.asked()[1].filter, "HTML Pages (*.htm,*.html)|*.htm;*.html");

    wizard.PageControl1->setCurrentIndex(1);
    QTest::mouseClick(wizard.CheckBox1, Qt::LeftButton, {}, QPoint(5, wizard.CheckBox1->height() / 2));
    EXPECT_TRUE(wizard.Panel1->isEnabled());
}

TEST_F(WizardTest, GoExportsTheSiteAndLogsEveryFile)
{
    // The destination must exist before export. With a missing folder the export fails with
    // "Cannot create file", as BadFieldsShowTheErrorAndWriteNothing shows.
    makeDirectories(dir.file("site"));
    type(wizard.Edit12, "Holiday");
    type(wizard.Edit6, "4");
    wizard.PageControl1->setCurrentIndex(1);
    QTest::mouseClick(wizard.CheckBox1, Qt::LeftButton, {}, QPoint(5, wizard.CheckBox1->height() / 2));
    wizard.PageControl1->setCurrentIndex(2);
    type(wizard.Edit1, QString::fromStdString(dir.file("site")));
    type(wizard.Edit10, "(c) 2026 Ann");
    type(wizard.Edit3, "index.html");
    // The first click moves from the HTML tab to the Log tab, where the caption becomes "GO !".
    // The second click starts the export.
    click(wizard.Button4);
    click(wizard.Button4); // GO !
    EXPECT_EQ(dialogs.messages(), std::vector<std::string>{"Done!"});
    const std::string expected = testDataDir() + "/output/site/";
    // Every file in the reference folder must match the written file byte for byte. Written files
    // that have no reference copy are not compared.
    for (const QString& name : QDir(QString::fromStdString(expected)).entryList(QDir::Files))
        EXPECT_EQ(readFileBytes(dir.file("site/" + name.toStdString())), readFileBytes(expected + name.toStdString()))
            << name.toStdString();
    const QStringList log = wizard.Memo1->toPlainText().split('\n');
    // Memo1 gets one line per written file, 14 in all. The names come from Edit9 ("pageimage") and
    // zoomedPageName ("zoom"), from the first page image to the last zoom page.
    ASSERT_EQ(log.size(), 14);
    EXPECT_EQ(log.first().toStdString(), dir.file("site") + "/pageimage1.jpg");
    EXPECT_EQ(log.last().toStdString(), dir.file("site") + "/zoom00000001.htm");
}

TEST_F(WizardTest, BadFieldsShowTheErrorAndWriteNothing)
{
    struct Case
    {
        QLineEdit* field;
        QString text;
        std::string message;
    } cases[] = {
        {wizard.Edit5, "one", "'one' is not a valid integer value"},
        {wizard.Edit2, "8OO", "'8OO' is not a valid integer value"},
        {wizard.Edit1, QString::fromStdString(dir.file("nowhere")),
         "Cannot create file " + dir.file("nowhere") + "/pageimage1.jpg"},
    };
    // For each case the field gets bad text, and export must fail with exactly that one message
    // and write no page1.htm. The field's old text is then put back, so the next case starts from
    // the defaults.
    for (const Case& c : cases) {
        const QString before = c.field->text();
        // The integer cases point Edit1 at the existing temp folder, so only the bad number can
        // make the export fail. The third case sets Edit1 itself to a folder that does not exist.
        if (c.field != wizard.Edit1)
            wizard.Edit1->setText(QString::fromStdString(dir.path()));
        // "8OO" is spelled with the letter O, not zero, so it is not read as 800.
        c.field->setText(c.text);
        dialogs.clear();
        EXPECT_FALSE(wizard.RunExport());
        EXPECT_EQ(dialogs.messages(), std::vector<std::string>{c.message});
        EXPECT_FALSE(fileExists(dir.file("page1.htm")));
        c.field->setText(before);
    }
    // Without an album the export says so.
    wizard.Data = nullptr;
    dialogs.clear();
    EXPECT_FALSE(wizard.RunExport());
    EXPECT_EQ(dialogs.messages(), std::vector<std::string>{"No album is open"});
}

TEST_F(WizardTest, EmptyDestinationWritesIntoPictures)
{
    // HOME is moved into the temp folder, so the empty destination resolves to home/Pictures
    // inside it.
    ScopedEnv home("HOME", dir.file("home"));
    const std::string pictures = dir.file("home/Pictures");
    EXPECT_EQ(wizard.Edit1->text(), "");
    EXPECT_TRUE(wizard.RunExport());
    EXPECT_TRUE(fileExists(pictures + "/page1.htm"));
    EXPECT_TRUE(fileExists(pictures + "/pageimage3.jpg"));
    // The empty destination must never be taken as the root folder.
    EXPECT_FALSE(fileExists("/page1.htm"));
}

TEST_F(WizardTest, ShowWizardStartsOnTheFirstTab)
{
    // The wizard is hidden and left on the last tab, so ShowWizard itself has to go back to the
    // first tab.
    wizard.hide();
    wizard.PageControl1->setCurrentIndex(3);
    int shownOnTab = -1;
    QString next;
    // The handler is called with the dialog about to run modally. It records the tab and the Next
    // caption at that moment, then returns Rejected so the test does not wait for a user.
    ScopedModalHandler modal([&](QDialog*) {
        shownOnTab = wizard.PageControl1->currentIndex();
        next = wizard.Button4->text();
        return int(QDialog::Rejected);
    });
    wizard.ShowWizard();
    EXPECT_EQ(shownOnTab, 0);
    EXPECT_EQ(next, "Next ->");
}

} // namespace
