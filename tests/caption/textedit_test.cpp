// The caption editor, driven offscreen with mouse clicks and typing, up to
// the caption file it writes and the placing it asks the page for.
#include "album/archiver.h"
#include "canvas/textedit.h"
#include "platform/dialogs.h"
#include "platform/osfile.h"
#include "platform/paths.h"
#include "platform/qt/modal.h"
#include "tests/support/tempdir.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>
#include <filesystem>

namespace {

// Answers like ScriptedDialogs and records the colour the colour chooser
// opened with.
class RecordingDialogs : public ScopedScriptedDialogs
{
public:
    // Records the colour the chooser was opened with, in call order, before handing over to the
    // scripted answer.
    std::optional<uint32_t> color(uint32_t initial) override
    {
        opened.push_back(initial);
        return ScopedScriptedDialogs::color(initial);
    }
    // Records the font the chooser was opened with, so a test can check which face, size and style
    // the editor offered.
    std::optional<FontChoice> font(const FontChoice& initial) override
    {
        fonts.push_back(initial);
        return ScopedScriptedDialogs::font(initial);
    }
    // One entry per opening, oldest first; a test compares the whole sequence.
    std::vector<uint32_t> opened;
    std::vector<FontChoice> fonts;
};

// Each test gets a fresh temporary directory, store, dialog script and editor, so nothing carries
// over between tests.
class TextEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Captions go into this folder, which is registered as place 1; path() and storedCaption()
        // both resolve names against that place.
        images = dir.path() + "/Holiday/Images/";
        makeDirectories(images);
        store.AddPlace(1, images);
        editor.Archiver = &store;
        // Each placing request is recorded as (image, cascade) and never reaches a page, so tests
        // can count and compare placements.
        editor.AddToPage = [this](const std::string& image, int cascade) { placed.emplace_back(image, cascade); };
    }

    // Shows the editor as EditCaption does and works it while it is open.
    bool edit(const std::string& name, std::function<void()> work)
    {
        // The handler runs instead of the dialog's own modal loop: it shows the dialog, runs the
        // test's work while it is open and returns the dialog's result as the work left it.
        ScopedModalHandler handler([&](QDialog* d) {
            d->show();
            // Waits for the window to be exposed so that widget sizes, positions and scroll bar
            // visibility checked inside work reflect the real layout.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
            work();
            d->hide();
            return d->result();
        });
        return editor.EditCaption(name);
    }

    // Types text into Memo1, a line break as the Return key.
    void type(const QString& text)
    {
        editor.Memo1->setFocus();
        // Splitting on '\n' and sending Return between the pieces turns "a\nb" into keys "a",
        // Return, "b"; an empty text gives one empty piece and types nothing.
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(editor.Memo1, Qt::Key_Return);
            QTest::keyClicks(editor.Memo1, lines[i]);
        }
    }

    void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    std::string path(const std::string& name) { return store.FullPath(1, name); }

    // Writes the caption under a fresh store name with ".txt" added and returns that name relative
    // to place 1, which is the form EditCaption takes.
    std::string storedCaption(const TCaption& c)
    {
        const std::string name = store.StoreFile(1, "") + ".txt";
        WriteCaptionFile(c, path(name));
        return name;
    }

    // Declared first, so the directory is made before the store and editor and removed only after
    // they are destroyed.
    TempDir dir;
    std::string images;
    TArchiver store;
    RecordingDialogs dialogs;
    TfrmTextEdit editor;
    std::vector<std::pair<std::string, int>> placed;
};

TEST_F(TextEditTest, WindowAndButtons)
{
    EXPECT_EQ(editor.windowTitle(), "Text Editor");
    EXPECT_EQ(editor.size(), QSize(427, 435));
    edit("", [&] {
        // The text box is narrower than the window by 101 pixels; the button column starts at or
        // to the right of that edge.
        EXPECT_EQ(editor.Memo1->width(), 427 - 101);
        EXPECT_EQ(editor.Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
        EXPECT_TRUE(editor.Memo1->horizontalScrollBar()->isVisible());
        EXPECT_TRUE(editor.Memo1->verticalScrollBar()->isVisible());
        const QPushButton* order[] = {editor.BitBtn1, editor.BitBtn2, editor.BitBtn3, editor.BitBtn4};
        // Compares each button with the one above it, so the four must stand strictly top to
        // bottom.
        for (int i = 1; i < 4; ++i)
            EXPECT_GT(order[i]->y(), order[i - 1]->y()) << "top to bottom";
        EXPECT_GE(editor.BitBtn1->mapTo(&editor, QPoint()).x(), 427 - 101);
    });
    EXPECT_EQ(editor.BitBtn1->text(), "Add");
    EXPECT_EQ(editor.BitBtn1->toolTip(), "Add to current page");
    EXPECT_EQ(editor.BitBtn3->text(), "Font...");
    EXPECT_EQ(editor.BitBtn4->text(), "Background");
}

TEST_F(TextEditTest, AddingANewCaptionTwiceMakesTwoFilesAndTwoObjects)
{
    const bool result = edit("", [&] {
        type("Holiday in Crete\nSummer 2004");
        // Add twice on a new caption: the second Add must write a new file rather than rewrite the
        // first, so the two placed names differ.
        click(editor.BitBtn1);
        click(editor.BitBtn1);
        EXPECT_TRUE(editor.isVisible()) << "the editor stays open";
        // BitBtn2 closes the editor, and edit() then returns false even though captions were
        // added.
        click(editor.BitBtn2);
    });
    EXPECT_FALSE(result);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_NE(placed[0].first, placed[1].first);
    for (const auto& [name, cascade] : placed) {
        EXPECT_EQ(cascade, 0);
        EXPECT_EQ(name.substr(name.size() - 4), ".txt");
        EXPECT_TRUE(fileExists(path(name))) << name;
        EXPECT_EQ(ReadCaptionFile(path(name)).Lines, (std::vector<std::string>{"Holiday in Crete", "Summer 2004"}));
    }
    // Even after two Adds, CaptionName is still empty once the editor is closed.
    EXPECT_EQ(editor.CaptionName, "");
    EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(TextEditTest, ClosingWithoutAddChangesNothing)
{
    TCaption c;
    c.Lines = {"kept"};
    const std::string name = storedCaption(c);
    // The exact bytes are kept so that any rewrite on close, even with identical content, would
    // show.
    const std::string before = readFileBytes(path(name));
    EXPECT_FALSE(edit(name, [&] {
        type(" and changed");
        click(editor.BitBtn2);
    }));
    EXPECT_EQ(readFileBytes(path(name)), before);
    EXPECT_FALSE(edit("", [&] {
        type("never added");
        editor.reject(); // the window's own close
    }));
    EXPECT_TRUE(placed.empty());
    // Counts .txt files below the image folder: only the caption stored above may exist, so the
    // text that was never added wrote no file.
    int captions = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(images))
        captions += e.path().extension() == ".txt";
    EXPECT_EQ(captions, 1);
}

TEST_F(TextEditTest, AddOnAnExistingCaptionRewritesItsFileAndPlacesOneMore)
{
    TCaption c;
    c.Font.Name = "Times New Roman";
    c.Font.Size = 14;
    c.Font.Color = 0x0000FF;
    c.Font.Italic = true;
    c.BackColor = 0xC0FFFF;
    c.Lines = {"Harbour", "at dawn"};
    const std::string name = storedCaption(c);
    edit(name, [&] {
        // The text box shows the caption as it will look.
        EXPECT_EQ(editor.Memo1->toPlainText(), "Harbour\nat dawn");
        // Times New Roman is shown as Liberation Serif, while the file keeps the original name.
        EXPECT_EQ(editor.Memo1->font().family(), "Liberation Serif");
        EXPECT_EQ(editor.Memo1->font().pointSize(), 14);
        EXPECT_TRUE(editor.Memo1->font().italic());
        // Colours are stored with red in the low byte: BackColor 0xC0FFFF shows as RGB (FF, FF,
        // C0), and Font.Color 0x0000FF shows as pure red.
        EXPECT_EQ(editor.Memo1->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xC0));
        EXPECT_EQ(editor.Memo1->palette().color(QPalette::Text), QColor(0xFF, 0, 0));
        // Moving to the end makes the typed text extend the last line: "at dawn" becomes "at dawn,
        // 1998".
        editor.Memo1->moveCursor(QTextCursor::End);
        type(", 1998");
        click(editor.BitBtn1);
        // The font chooser starts on the face the caption is drawn with;
        // choosing only a colour keeps the face's name.
        FontChoice blue = dialogs.fonts.empty() ? FontChoice() : dialogs.fonts.back();
        blue.name = "Liberation Serif";
        blue.size = 14;
        blue.italic = true;
        blue.color = 0xFF0000;
        // The answer is queued before the click, so the next font chooser opening returns it; its
        // colour 0xFF0000 becomes the caption's font colour.
        dialogs.answerFont(blue);
        click(editor.BitBtn3);
        // The chooser opened exactly once, and it started on the face, size and italic style the
        // text box showed.
        ASSERT_EQ(dialogs.fonts.size(), 1u);
        EXPECT_EQ(dialogs.fonts[0].name, "Liberation Serif");
        EXPECT_TRUE(dialogs.fonts[0].italic);
        EXPECT_EQ(dialogs.fonts[0].size, 14);
        click(editor.BitBtn1);
    });
    // Both Adds on an existing caption place the same file name, because its file is rewritten in
    // place.
    EXPECT_EQ(placed, (std::vector<std::pair<std::string, int>>{{name, 0}, {name, 0}}));
    const TCaption back = ReadCaptionFile(path(name));
    EXPECT_EQ(back.Lines, (std::vector<std::string>{"Harbour", "at dawn, 1998"}));
    EXPECT_EQ(back.Font.Name, "Times New Roman") << "the face keeps the name the file gave it";
    EXPECT_EQ(CaptionStyleNames(back.Font), "fsItalic");
    EXPECT_EQ(back.Font.Color, 0xFF0000u);
    EXPECT_EQ(back.BackColor, 0xC0FFFFu);
    // After editing an existing caption, CaptionName still holds its name.
    EXPECT_EQ(editor.CaptionName, name);
}

TEST_F(TextEditTest, FontAndBackgroundChoosersStyleTheCaption)
{
    FontChoice font;
    font.name = "Liberation Sans";
    font.size = 16;
    font.bold = true;
    font.underline = true;
    font.color = 0x008000;
    // Answers are used in order: the first font click gets this font, the second is cancelled, and
    // likewise for the two background clicks; a cancel leaves the last choice standing.
    dialogs.answerFont(font);
    dialogs.answerFont(std::nullopt); // cancelled: no change
    dialogs.answerColor(0xE0FFFF);
    dialogs.answerColor(std::nullopt);
    edit("", [&] {
        type("Styled");
        click(editor.BitBtn3);
        click(editor.BitBtn3);
        click(editor.BitBtn4);
        click(editor.BitBtn4);
        EXPECT_TRUE(editor.Memo1->font().bold());
        EXPECT_TRUE(editor.Memo1->font().underline());
        EXPECT_EQ(editor.Memo1->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xE0));
        click(editor.BitBtn1);
    });
    // The first opening starts from 0; the second starts on the colour chosen the first time, not
    // on anything in the caption.
    EXPECT_EQ(dialogs.opened, (std::vector<uint32_t>{0, 0xE0FFFF})) << "the colour chooser keeps its last colour";
    ASSERT_EQ(placed.size(), 1u);
    const TCaption c = ReadCaptionFile(path(placed[0].first));
    EXPECT_EQ(c.Font.Name, "Arial") << "Arial is drawn as Liberation Sans";
    EXPECT_EQ(c.Font.Size, 16);
    EXPECT_EQ(c.Font.Color, 0x008000u);
    // Style names are joined with no separator, bold before underline.
    EXPECT_EQ(CaptionStyleNames(c.Font), "fsBoldfsUnderline");
    EXPECT_EQ(c.BackColor, 0xE0FFFFu);

    // A new caption starts from the defaults again; the colour chooser does not.
    edit("", [&] { click(editor.BitBtn4); });
    // A fresh caption is back to size 10, while the colour chooser still opens on the last picked
    // background.
    EXPECT_EQ(editor.Caption().Font.Size, 10);
    EXPECT_EQ(dialogs.opened.back(), 0xE0FFFFu);
}

TEST_F(TextEditTest, UsersTextOfAnyScriptIsWritten)
{
    // Accents, a no-break space, Greek, an emoji, blanks at a line's start
    // and an empty last line.
    const std::vector<std::string> lines = {"Caf\xc3\xa9\xc2\xa0\xe2\x82\xac",
                                            "\xce\x9a\xce\xb1\xce\xbb\xce\xb7\xce\xbc\xce\xad\xcf\x81\xce\xb1 \xf0\x9f\x93\xb7",
                                            "  indented", ""};
    TCaption c;
    c.Lines = lines;
    const std::string name = storedCaption(c);
    edit(name, [&] {
        // The lines must come back exactly, with the leading blanks and the empty last line.
        EXPECT_EQ(editor.Caption().Lines, lines);
        // Add writes the file now; the text typed after it is never added, so the file still holds
        // the original four lines.
        click(editor.BitBtn1);
        // A line break typed with Shift is a new line too.
        editor.Memo1->moveCursor(QTextCursor::End);
        // "one" goes onto the empty fourth line and "two" onto a new one, giving five lines in
        // all.
        type("one");
        QTest::keyClick(editor.Memo1, Qt::Key_Return, Qt::ShiftModifier);
        type("two");
        EXPECT_EQ(editor.Caption().Lines.size(), 5u);
        EXPECT_EQ(editor.Caption().Lines.back(), "two");
    });
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(ReadCaptionFile(path(name)).Lines, lines);
}

TEST_F(TextEditTest, FailuresAreShownAndPlaceNothing)
{
    // A caption file that cannot be written: its name is taken by a folder.
    TCaption c;
    c.Lines = {"x"};
    const std::string name = storedCaption(c);
    // Replacing the caption file with a folder of the same name makes the next write fail.
    std::filesystem::remove(path(name));
    std::filesystem::create_directory(path(name));
    edit(name, [&] {
        editor.Memo1->setPlainText("new text");
        click(editor.BitBtn1);
        // An empty caption has nothing to place.
        editor.Memo1->clear();
        click(editor.BitBtn1);
    });
    // Messages appear in order; the first one names the full path of the file that could not be
    // written.
    EXPECT_EQ(dialogs.messages(),
              (std::vector<std::string>{"Unable to write to " + path(name), "The caption has no text to add."}));
    EXPECT_TRUE(placed.empty());

    // Without an album there is no store to write into.
    dialogs.clear();
    editor.Archiver = nullptr;
    edit("", [&] {
        type("x");
        click(editor.BitBtn1);
    });
    EXPECT_EQ(dialogs.messages(), (std::vector<std::string>{"Open an album to add a caption to its page."}));
    EXPECT_TRUE(placed.empty());
}

} // namespace
