// The album survives what happens to the processes that work on it: a
// process killed in the middle of its work, two processes adding photos at
// the same time, a page record held locked by another process, and an object
// record held locked while objects are sent to another page.
#include "tests/album/sessiontest.h"

#include "platform/paths.h"
#include "tests/support/childprocess.h"
#include "tests/support/runtool.h"

#include <chrono>
#include <set>
#include <thread>

namespace {

ToolResult cli(const std::string& args)
{
    return runTool("timeout 60 " + std::string(FOLIVO_CLI) + " album " + args + " 2>&1");
}

class SafetyTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // Page 1 is the page nobody works on: it must come out unchanged.
        for (int k = 0; k < 3; ++k)
            session.AddToPage(storePhoto(400, 300), k);
        session.WriteLayoutExecute();
        pageOne = objectRecords(1);
        ASSERT_EQ(pageOne.size(), 3u);
    }

    // The album as a killed process leaves it: the table opens, check finds
    // it sound (or repair mends what a cut-short write left), page 1 is as it was.
    void expectSound(const std::string& when)
    {
        SCOPED_TRACE(when);
        TAlbumData reader;
        TAlbum album;
        album.ReadAlbumFile(albumFile);
        EXPECT_NO_THROW(reader.OpenAlbumTable(album.GetPath(apDataBase))) << "the table opens";
        reader.tb_Images.Close();
        ToolResult r = cli("check " + shellQuote(albumFile));
        if (r.status != 0) {
            // Only what a write cut short can leave: the index, the table's
            // record count or its last record, or a page copy.
            for (size_t at = r.out.find("problem: "); at != std::string::npos; at = r.out.find("problem: ", at + 1)) {
                const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
                const bool expected = line.compare(0, 19, "problem: PAGES.NDX:") == 0 ||
                                      line.find("album.dbf: the header counts") != std::string::npos ||
                                      line.find("album.dbf: ends in a record written only in part") != std::string::npos ||
                                      line.find(" is cut short or no BMP file (") != std::string::npos;
                EXPECT_TRUE(expected) << line;
            }
            ++repaired;
            const ToolResult re = cli("repair " + shellQuote(albumFile));
            EXPECT_EQ(re.status, 0) << re.out;
            r = cli("check " + shellQuote(albumFile));
        }
        EXPECT_EQ(r.status, 0) << r.out;
        const std::vector<StoredRecord> now = objectRecords(1);
        ASSERT_EQ(now.size(), pageOne.size());
        for (size_t i = 0; i < now.size(); ++i) {
            EXPECT_EQ(now[i].pk, pageOne[i].pk);
            EXPECT_EQ(now[i].left, pageOne[i].left);
            EXPECT_EQ(now[i].width, pageOne[i].width);
            EXPECT_EQ(now[i].image, pageOne[i].image);
            EXPECT_EQ(now[i].thumb, pageOne[i].thumb);
        }
    }

    // Starts the command in a second process and kills it after delayMs of work.
    void killAfter(const std::string& command, int delayMs)
    {
        ChildProcess child(FOLIVO_SESSIONTOOL, {albumFile});
        child.send(command);
        const std::string started = child.readLine(30000);
        ASSERT_EQ(started, "started") << command;
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        child.kill();
        EXPECT_EQ(child.wait(), -1) << "killed by the signal";
    }

    std::vector<StoredRecord> pageOne;
    int repaired = 0;
};

TEST_F(SafetyTest, AProcessKilledInTheMiddleLeavesASoundAlbum)
{
    // Objects for the layout writer to move on page 2, and pages after the
    // deleted one.
    session.GotoPage(2);
    for (int k = 0; k < 4; ++k)
        session.AddToPage(storePhoto(400, 300), k);
    session.GotoPage(5);
    session.AddToPage(storePhoto(400, 300), 0);
    session.GotoPage(1);
    data.tb_Images.Close();

    const std::string photo = photoFile(400, 300);
    const std::string commands[] = {"add 3 " + photo, "layout 2", "delete 4 " + photo, "delete-page 3 " + photo};
    for (const std::string& command : commands)
        for (int delay : {1, 4, 9, 16, 27, 41}) {
            killAfter(command, delay);
            expectSound(command + " killed after " + std::to_string(delay) + " ms");
        }
    std::cout << "[          ] the album needed a repair after " << repaired << " of 24 kills\n";
}

// Inserting or deleting a page renumbers the later pages record by record.
// Stopped midway (here by a page record another Folivo holds, as it may be by
// a kill), it must not leave two page records under one number, whatever the
// order the page records stand in the table.
class PageRenumberTest : public SafetyTest
{
protected:
    void stopMidway(void (TAlbumSession::*command)(), int lockedPage)
    {
        for (int page : {5, 4}) {
            session.GotoPage(page);
            session.AddToPage(storePhoto(400, 300), 0);
            session.WriteLayoutExecute();
        }
        std::vector<long long> pageRecords;
        for (const StoredRecord& r : records())
            if (r.page > PageRecordOffset + 3)
                pageRecords.push_back(r.page - PageRecordOffset);
        ASSERT_EQ(pageRecords, (std::vector<long long>{5, 4})) << "page 5's page record stands first";
        session.GotoPage(3);

        ChildProcess holder(FOLIVO_SESSIONTOOL, {albumFile});
        holder.send("lock-page " + std::to_string(lockedPage));
        ASSERT_EQ(holder.readLine(30000), "locked");
        EXPECT_THROW((session.*command)(), std::exception);
        holder.send("go");
        EXPECT_EQ(holder.readLine(), "unlocked");
        data.tb_Images.Close();

        const ToolResult check = cli("check " + shellQuote(albumFile));
        EXPECT_EQ(check.status, 0) << check.out;
        size_t objects = 0;
        for (int page = 3; page <= 6; ++page)
            objects += objectRecords(page).size();
        EXPECT_EQ(objects, 2u) << "no object lost";
    }
};

TEST_F(PageRenumberTest, ADeleteStoppedMidwayLeavesNoPageTwice)
{
    stopMidway(&TAlbumSession::DeletePageExecute, 4);
}

TEST_F(PageRenumberTest, AnInsertStoppedMidwayLeavesNoPageTwice)
{
    stopMidway(&TAlbumSession::InsertPageExecute, 5);
}

TEST_F(SafetyTest, TwoProcessesAddToDifferentPagesAtOnce)
{
    data.tb_Images.Close();
    std::string photos;
    for (int i = 0; i < 8; ++i)
        photos += " " + shellQuote(photoFile(400 + 8 * i, 300));
    // Both start together; each places eight photos on its own page.
    const std::string add = "timeout 120 " + std::string(FOLIVO_CLI) + " album add " + shellQuote(albumFile);
    ChildProcess a("/bin/sh", {"-c", "read go; " + add + " --page 2" + photos + " >/dev/null 2>&1; echo status $?"});
    ChildProcess b("/bin/sh", {"-c", "read go; " + add + " --page 3" + photos + " >/dev/null 2>&1; echo status $?"});
    a.send("go");
    b.send("go");
    EXPECT_EQ(a.readLine(120000), "status 0");
    EXPECT_EQ(b.readLine(120000), "status 0");

    std::set<long long> keys;
    std::set<std::string> images, thumbs;
    int onTwo = 0, onThree = 0;
    for (const StoredRecord& r : records()) {
        EXPECT_TRUE(keys.insert(r.pk).second) << "key " << r.pk << " handed out twice";
        if (r.page > PageRecordOffset)
            continue;
        onTwo += r.page == 2;
        onThree += r.page == 3;
        EXPECT_TRUE(images.insert(r.image).second) << r.image;
        EXPECT_TRUE(thumbs.insert(r.thumb).second) << r.thumb;
        EXPECT_TRUE(fileExists(data.Archiver.FullPath(1, r.image))) << r.image;
        EXPECT_TRUE(fileExists(data.Archiver.FullPath(2, r.thumb))) << r.thumb;
    }
    EXPECT_EQ(onTwo, 8);
    EXPECT_EQ(onThree, 8);
    const ToolResult check = cli("check " + shellQuote(albumFile));
    EXPECT_EQ(check.status, 0) << check.out;
}

// A page shown anew shows what another Folivo placed on it meanwhile, and
// what it moved.
TEST_F(SafetyTest, APageShownAgainShowsWhatAnotherProcessWrote)
{
    ASSERT_EQ(session.Layer().ObjectCount(), 3);
    const ToolResult r = cli("add " + shellQuote(albumFile) + " --page 1 " + shellQuote(photoFile(400, 300)));
    ASSERT_EQ(r.status, 0) << r.out;
    session.EditUndo1Execute();
    EXPECT_EQ(session.Layer().ObjectCount(), 4);

    session.GotoPage(2);
    ChildProcess mover(FOLIVO_SESSIONTOOL, {albumFile});
    mover.send("layout 1");
    ASSERT_EQ(mover.readLine(30000), "started");
    ASSERT_EQ(mover.readLine(30000), "done 0");
    mover.kill();
    mover.wait();
    session.GotoPage(1);
    const std::vector<StoredRecord> stored = objectRecords(1);
    ASSERT_EQ(session.Layer().ObjectCount(), 4);
    for (int z = 0; z < 4; ++z)
        EXPECT_EQ(session.Layer().GetObjectLeft(session.Layer().ObjectAt(z)),
                  data.Geometry.MMToPixelsX(stored[size_t(z)].left))
            << "object " << z << " where the other process put it";
}

TEST_F(SafetyTest, ALockedPageRecordIsReportedNotWaitedFor)
{
    data.tb_Images.Close();
    ChildProcess holder(FOLIVO_SESSIONTOOL, {albumFile});
    holder.send("lock-page 1");
    ASSERT_EQ(holder.readLine(30000), "locked");
    const auto start = std::chrono::steady_clock::now();
    ToolResult r = cli("page " + shellQuote(albumFile) + " 1 --color 255");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("Record is locked by another user"), std::string::npos) << r.out;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "no hang";
    holder.send("go");
    EXPECT_EQ(holder.readLine(), "unlocked");
    r = cli("page " + shellQuote(albumFile) + " 1 --color 255");
    EXPECT_EQ(r.status, 0) << r.out;
}

// Send with one record held by another Folivo: the objects sent before it
// leave the page shown, the locked one and those after it stay, and the
// table says the same.
TEST_F(SafetyTest, SendStopsAtALockedRecordAndKeepsThePageTrue)
{
    TVectLayer& layer = session.Layer();
    std::vector<int> handles, pks;
    for (int z = 0; z < layer.ObjectCount(); ++z) {
        handles.push_back(layer.ObjectAt(z));
        pks.push_back(session.MoreInfo(handles.back())->PK);
    }
    ChildProcess holder(FOLIVO_SESSIONTOOL, {albumFile});
    holder.send("lock-record " + std::to_string(pks[1]));
    ASSERT_EQ(holder.readLine(30000), "locked");
    for (int h : handles)
        layer.SelectObject(h);
    try {
        session.SendToPage(2);
        ADD_FAILURE() << "the locked record was not reported";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("locked"), std::string::npos) << e.what();
    }
    holder.send("go");
    EXPECT_EQ(holder.readLine(), "unlocked");
    EXPECT_FALSE(layer.IsObject(handles[0])) << "sent: its record names page 2";
    EXPECT_TRUE(layer.IsObject(handles[1]));
    EXPECT_TRUE(layer.IsObject(handles[2]));
    EXPECT_EQ(layer.GetObjectName(handles[1]), "");
    EXPECT_EQ(layer.SelectedCount(), 0);
    EXPECT_EQ(recordOf(pks[0]).page, 2);
    EXPECT_EQ(recordOf(pks[1]).page, 1);
    EXPECT_EQ(recordOf(pks[2]).page, 1);
}

} // namespace
