// The window "Data Table Visualization" for real, offscreen: the grid over the
// album table, editing in place under the record lock, Restructure and
// ReIndex, with other processes (folivo-cli, a second Folivo) and Perl XBase
// looking at the files.
#include "album/view/albumtablemodel.h"
#include "album/view/showtable.h"

#include "album/session.h"
#include "platform/dialogs.h"
#include "platform/osfile.h"
#include "platform/paths.h"
#include "tests/imaging/imagingtest.h"
#include "tests/support/childprocess.h"
#include "tests/support/runtool.h"
#include "tests/support/tempdir.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace {

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The fields of a line, empty ones kept.
std::vector<std::string> splitFields(const std::string& line, char sep)
{
    std::vector<std::string> out;
    for (size_t from = 0;;) {
        const size_t to = line.find(sep, from);
        out.push_back(line.substr(from, to == std::string::npos ? std::string::npos : to - from));
        if (to == std::string::npos)
            return out;
        from = to + 1;
    }
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> out = splitFields(text, '\n');
    if (!out.empty() && out.back().empty())
        out.pop_back();
    return out;
}

// Sets the table header's date of last change to 1990-01-01, so that a write
// shows as today's date.
void ageHeader(const std::string& path)
{
    std::string b = readFileBytes(path);
    b[1] = 90;
    b[2] = 1;
    b[3] = 1;
    writeBytes(path, b);
}

class ShowTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(album.CreateAlbum(dir.file("Table.fvb")), AlbumCreated);
        dm.CreateAlbumTable(album.GetPath(apDataBase));
        albumFile = album.GetPath(apAlbumFile);
        session.OpenAlbumFile(albumFile);
        ASSERT_TRUE(session.AlbumOpen);
        makeDirectories(dir.file("photos"));
        photo = dir.file("photos/p.jpg");
        savePicture(makeSmoothPicture(120, 90), photo);
    }

    // Places n photos on page, which is shown afterwards; their keys.
    std::vector<long long> place(int page, int n)
    {
        session.GotoPage(page);
        std::vector<long long> keys;
        for (int i = 0; i < n; ++i) {
            const int h = session.AddToPage(dm.Archiver.StoreFile(1, photo), i);
            EXPECT_NE(h, -1);
            keys.push_back(session.MoreInfo(h)->PK);
        }
        session.LoadPage(page);
        return keys;
    }

    std::string tablePath() { return dm.tb_Images.TablePath(); }
    std::string indexPath() { return dm.tb_Images.TableDirectory() + "PAGES.NDX"; }

    // Every record as Perl XBase reads it: one vector of field texts per record.
    std::vector<std::vector<std::string>> dumped()
    {
        const ToolResult r = runTool("dbf_dump --fs '\t' " + shellQuote(tablePath()));
        EXPECT_EQ(r.status, 0) << "dbf_dump (libdbd-xbase-perl) must be installed";
        std::vector<std::vector<std::string>> out;
        for (const std::string& line : splitLines(r.out))
            out.push_back(splitFields(line, '\t'));
        return out;
    }

    std::string cell(int row, int column)
    {
        return dm.DataSource1->data(dm.DataSource1->index(row, column)).toString().toStdString();
    }

    int rows() { return dm.DataSource1->rowCount(); }

    // Opens the cell's editor with a double click, types text, and Enter.
    void typeInto(int row, int column, const QString& text)
    {
        QTableView* grid = dm.DBGrid1;
        const QModelIndex index = dm.DataSource1->index(row, column);
        grid->scrollTo(index);
        const QRect r = grid->visualRect(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "no editor opened";
        editor->selectAll();
        QTest::keyClicks(editor, text);
        pendingEditor = editor;
    }
    void pressEnter()
    {
        ASSERT_NE(pendingEditor, nullptr);
        QTest::keyClick(pendingEditor, Qt::Key_Return);
        pendingEditor = nullptr;
        QCoreApplication::processEvents(); // the grid commits on the next turn of the loop
    }

    TempDir dir;
    ScopedScriptedDialogs dialogs;
    TAlbum album;
    Tdm1 dm;
    TPlainPageSurface surface;
    TAlbumSession session{dm, surface};
    std::string albumFile, photo;
    QLineEdit* pendingEditor = nullptr;
};

TEST_F(ShowTableTest, GridShowsTheVisibleRecordsWithEveryFieldAsPerlXBaseReadsThem)
{
    place(2, 1);
    const auto keys = place(1, 3); // page 1 shown: its filter is in force
    dm.ShowTable();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dm));
    EXPECT_EQ(dm.windowTitle(), "Data Table Visualization");

    const QStringList header = {"PK", "PAGE", "DATUM", "KEYWORDS", "LEFT", "TOP", "WIDTH",
                                "HEIGHT", "OWIDTH", "OHEIGHT", "ZORDER", "IMAGE", "THUMB"};
    ASSERT_EQ(dm.DataSource1->columnCount(), header.size());
    for (int c = 0; c < header.size(); ++c)
        EXPECT_EQ(dm.DBGrid1->model()->headerData(c, Qt::Horizontal).toString(), header[c]);

    // Page 1's three objects, in the order they were placed.
    ASSERT_EQ(rows(), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(cell(r, 0), std::to_string(keys[size_t(r)]));

    // With the filter off, every record; each cell as the peer reads the field.
    dm.tb_Images.SetFiltered(false);
    dm.tb_Images.SetIndexName("");
    dm.ShowTable();
    const auto peer = dumped();
    ASSERT_EQ(rows(), int(peer.size()));
    for (int r = 0; r < rows(); ++r) {
        ASSERT_EQ(peer[size_t(r)].size(), size_t(header.size())) << "record " << r + 1;
        for (int c = 0; c < header.size(); ++c) {
            const std::string want = peer[size_t(r)][size_t(c)];
            const std::string got = cell(r, c);
            if (c == 2 || c == 3 || c >= 11)
                EXPECT_EQ(got, want) << "record " << r + 1 << " " << header[c].toStdString();
            else
                EXPECT_DOUBLE_EQ(std::stod(got.empty() ? "0" : got), std::stod(want.empty() ? "0" : want))
                    << "record " << r + 1 << " " << header[c].toStdString();
        }
    }
}

TEST_F(ShowTableTest, EditedPageIsStoredUnderTheRecordLockAndMovesTheObject)
{
    place(1, 2);
    dm.ShowTable();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dm));
    ASSERT_EQ(rows(), 2);
    const long rec = dm.DataSource1->RecordOf(1);
    const std::string pk = cell(1, 0);

    // While the cell is edited, another process cannot change the record.
    typeInto(1, 1, "2");
    const std::string edit = std::string(FOLIVO_CLI) + " table edit " + shellQuote(tablePath()) + " " +
                             std::to_string(rec) + " KEYWORDS=x --index " + shellQuote(indexPath()) + " 2>&1";
    const ToolResult held = runTool(edit);
    EXPECT_NE(held.status, 0);
    EXPECT_NE(held.out.find("locked"), std::string::npos) << held.out;
    pressEnter();
    EXPECT_TRUE(dialogs.messages().empty()) << dialogs.messages().front();
    EXPECT_EQ(cell(1, 1), "2");

    // Stored: Perl XBase reads PAGE 2, and the lock is gone.
    bool found = false;
    for (const auto& r : dumped())
        if (r.at(0) == pk) {
            found = true;
            EXPECT_EQ(std::stoi(r.at(1)), 2);
        }
    EXPECT_TRUE(found);
    EXPECT_EQ(runTool(edit).status, 0);

    // A value the field refuses: the engine's message, the record unchanged
    // and free again.
    typeInto(0, 1, "abc");
    pressEnter();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0], "'abc' is not a valid integer value");
    EXPECT_EQ(cell(0, 1), "1");
    const std::string editFirst = std::string(FOLIVO_CLI) + " table edit " + shellQuote(tablePath()) + " " +
                                  std::to_string(dm.DataSource1->RecordOf(0)) + " KEYWORDS=y --index " +
                                  shellQuote(indexPath()) + " 2>&1";
    EXPECT_EQ(runTool(editFirst).status, 0) << runTool(editFirst).out;

    // An editor given up with Escape leaves nothing locked and nothing changed.
    typeInto(0, 1, "7");
    QTest::keyClick(pendingEditor, Qt::Key_Escape);
    pendingEditor = nullptr;
    QCoreApplication::processEvents();
    EXPECT_EQ(runTool(editFirst).status, 0);
    EXPECT_EQ(cell(0, 1), "1");
    dm.close();

    // The object appears on page 2 when it is shown next, and left page 1.
    session.GotoPage(2);
    EXPECT_EQ(session.Layer().ObjectCount(), 1);
    session.GotoPage(1);
    EXPECT_EQ(session.Layer().ObjectCount(), 1);
}

TEST_F(ShowTableTest, RestructureOnAnEmptyTableDoesNothing)
{
    // A table with no record at all, and a page shown without objects.
    TAlbumData fresh;
    TempDir other;
    fresh.CreateAlbumTable(other.path());
    fresh.OpenAlbumTable(other.path());
    EXPECT_EQ(fresh.RestructureRecords(), 0);

    session.LoadPage(3);
    dm.tb_Images.Close();
    ageHeader(tablePath());
    dm.OpenAlbumTable(album.GetPath(apDataBase));
    session.LoadPage(3);
    const std::string before = readFileBytes(tablePath());
    dm.ShowTable();
    EXPECT_EQ(rows(), 0);
    QTest::mouseClick(dm.Button1, Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_EQ(readFileBytes(tablePath()), before);
}

TEST_F(ShowTableTest, RestructureRewritesThePagesRecordsUnchangedInContent)
{
    place(2, 1);
    place(1, 2);
    dm.tb_Images.Close();
    // Another writer left page 1's LEFT values left-aligned; the records are
    // written back as they are, nothing reformatted or lost.
    ageHeader(tablePath());
    std::string bytes = readFileBytes(tablePath());
    const int headerLen = (unsigned char)bytes[8] | (unsigned char)bytes[9] << 8;
    const int recordLen = (unsigned char)bytes[10] | (unsigned char)bytes[11] << 8;
    const int count = (unsigned char)bytes[4] | (unsigned char)bytes[5] << 8;
    const int leftOffset = 1 + 8 + 8 + 8 + 64; // flag, PK, PAGE, DATUM, KEYWORDS
    int onPage1 = 0;
    for (int r = 0; r < count; ++r) {
        const size_t at = size_t(headerLen + r * recordLen);
        if (std::stoi(bytes.substr(at + 9, 8)) == 1) {
            ++onPage1;
            std::string left = bytes.substr(at + leftOffset, 10);
            left = left.substr(left.find_first_not_of(' '));
            left.resize(10, ' ');
            bytes.replace(at + leftOffset, 10, left);
        }
    }
    ASSERT_EQ(onPage1, 2);
    writeBytes(tablePath(), bytes);
    const auto peerBefore = dumped();
    dm.OpenAlbumTable(album.GetPath(apDataBase));
    session.LoadPage(1);

    dm.ShowTable();
    ASSERT_EQ(rows(), 2);
    QTest::mouseClick(dm.Button1, Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages().empty());
    dm.tb_Images.Close();
    const std::string after = readFileBytes(tablePath());
    EXPECT_NE(after[1], 90) << "the records were written: the header carries today's date";
    EXPECT_EQ(after.substr(size_t(headerLen)), bytes.substr(size_t(headerLen))) << "every record as it was";
    EXPECT_EQ(dumped(), peerBefore);
}

TEST_F(ShowTableTest, RestructureStopsAtARecordAnotherProcessHolds)
{
    place(1, 3);
    dm.ShowTable();
    ASSERT_EQ(rows(), 3);
    ChildProcess holder(FOLIVO_SESSIONTOOL, {albumFile});
    // The second Folivo holds page 1's page record; restructure the whole table.
    holder.send("lock-page 1");
    ASSERT_EQ(holder.readLine(), "locked");
    dm.tb_Images.SetFiltered(false);
    dm.tb_Images.SetIndexName("");
    dm.ShowTable();
    QTest::mouseClick(dm.Button1, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0], "Record is locked by another user");

    // The held record opens no editor in the grid either.
    int held = -1;
    for (int r = 0; r < rows(); ++r)
        if (cell(r, 1) == "8001")
            held = r;
    ASSERT_GE(held, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dm));
    const QRect rect = dm.DBGrid1->visualRect(dm.DataSource1->index(held, 3));
    QTest::mouseClick(dm.DBGrid1->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(dm.DBGrid1->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
    ASSERT_EQ(dialogs.messages().size(), 2u);
    EXPECT_EQ(dialogs.messages()[1], "Record is locked by another user");
    holder.send("");
    EXPECT_EQ(holder.readLine(), "unlocked");
}

TEST_F(ShowTableTest, ReIndexAfterDeletingObjectsShortensTheTableAndTheGrid)
{
    const auto keys = place(1, 3);
    session.Layer().SelectObject(session.Layer().ObjectAt(1));
    session.EditDelete1Execute();
    ASSERT_EQ(session.Layer().ObjectCount(), 2);
    const size_t before = readFileBytes(tablePath()).size();
    const std::string bytes = readFileBytes(tablePath());
    const int recordLen = (unsigned char)bytes[10] | (unsigned char)bytes[11] << 8;

    dm.tb_Images.SetFiltered(false);
    dm.ShowTable();
    const int rowsBefore = rows();
    QTest::mouseClick(dm.Button2, Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages().empty()) << dialogs.messages().front();
    EXPECT_EQ(readFileBytes(tablePath()).size(), before - size_t(recordLen));
    EXPECT_EQ(rows(), rowsBefore);
    for (int r = 0; r < rows(); ++r)
        EXPECT_NE(cell(r, 0), std::to_string(keys[1]));
    // The index is sound and the table shared again: folivo-cli opens it.
    const ToolResult check = runTool(std::string(FOLIVO_CLI) + " album check " + shellQuote(albumFile) + " 2>&1");
    EXPECT_EQ(check.status, 0) << check.out;
}

TEST_F(ShowTableTest, ReIndexWhileAnotherProcessHoldsTheTableChangesNothing)
{
    place(1, 3);
    session.Layer().SelectObject(session.Layer().ObjectAt(0));
    session.EditDelete1Execute();
    const std::string table = readFileBytes(tablePath()), index = readFileBytes(indexPath());

    ChildProcess holder(FOLIVO_SESSIONTOOL, {albumFile});
    holder.send("lock-page 1");
    ASSERT_EQ(holder.readLine(), "locked");
    dm.ShowTable();
    const int rowsBefore = rows();
    QTest::mouseClick(dm.Button2, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0], "File access denied - " + tablePath());
    EXPECT_EQ(readFileBytes(tablePath()), table);
    EXPECT_EQ(readFileBytes(indexPath()), index);
    // The album stays open as it was: the grid reads it, pages load.
    EXPECT_TRUE(dm.tb_Images.Active());
    EXPECT_EQ(rows(), rowsBefore);
    EXPECT_EQ(dm.tb_Images.IndexName(), "PAGES");
    dm.close();
    session.LoadPage(1);
    EXPECT_EQ(session.Layer().ObjectCount(), 2);
    holder.send("");
    EXPECT_EQ(holder.readLine(), "unlocked");
}

TEST_F(ShowTableTest, WindowLayout)
{
    dm.ShowTable();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dm));
    EXPECT_EQ(dm.size(), QSize(528, 453));
    EXPECT_EQ(dm.Panel1->width(), 94);
    EXPECT_EQ(dm.Panel1->x(), 528 - 94);
    EXPECT_EQ(dm.DBGrid1->width(), 528 - 94);
    const std::pair<QPushButton*, int> buttons[] = {{dm.BitBtn1, 8}, {dm.Button1, 48}, {dm.Button2, 88}};
    for (const auto& [b, top] : buttons) {
        EXPECT_EQ(b->size(), QSize(73, 33)) << b->objectName().toStdString();
        EXPECT_EQ(b->y(), top) << b->objectName().toStdString();
    }
    EXPECT_EQ(dm.Button1->text(), "Restructure");
    EXPECT_EQ(dm.Button2->text(), "ReIndex");
    QTest::mouseClick(dm.BitBtn1, Qt::LeftButton);
    EXPECT_FALSE(dm.isVisible());
    EXPECT_TRUE(dm.tb_Images.Active()) << "closing the window leaves the table open";
}

} // namespace
