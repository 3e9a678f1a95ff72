/*
 * Tests TArchiver, which keeps numbered places (folders), hands out numbers from 4-byte counter
 * files kept in a place, and copies files into a place under those numbers. A stored name is eight
 * digits plus a short extension. It lies in a bucket folder named after its number with the last
 * two digits as xx, so 00000100 lies in 000001xx. The tests cover counter damage, locking between
 * processes, names beyond eight digits, extension shortening, lookup regardless of case, names
 * that would leave the place, and places on volumes that are not mounted. Each test registers its
 * own Images and Thumbs folders as places 1 and 2.
 */
#include "album/archiver.h"
#include "imaging/rasterio.h"
#include "platform/dialogs.h"
#include "platform/osfile.h"
#include "platform/paths.h"
#include "tests/support/childprocess.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace {

class ArchiverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The paths keep their trailing slash, which the place list and the FullPath results
        // include.
        images = dir.path() + "/Holiday/Images/";
        thumbs = dir.path() + "/Holiday/Thumbs/";
        makeDirectories(images);
        makeDirectories(thumbs);
        store.AddPlace(1, images);
        store.AddPlace(2, thumbs);
    }

    int32_t counterValue(const std::string& file)
    {
        const std::string b = readFileBytes(file);
        EXPECT_EQ(b.size(), 4u) << "a counter file is exactly 4 bytes";
        if (b.size() != 4)
            return -1;
        // The counter is a little-endian 32-bit integer. The top byte is widened to uint32_t
        // before the 24-bit shift so that it cannot shift into the sign bit of int. Example: 02 00
        // 00 00 gives 2.
        return int32_t(uint8_t(b[0]) | uint8_t(b[1]) << 8 | uint8_t(b[2]) << 16 | uint32_t(uint8_t(b[3])) << 24);
    }

    TempDir dir;
    std::string images, thumbs;
    TArchiver store;
    ScopedScriptedDialogs dialogs;
};

TEST_F(ArchiverTest, PlacesResolveBackToTheirFolders)
{
    // Each place is listed as a two-digit number, '=', and its folder.
    EXPECT_EQ(store.PlaceList, (std::vector<std::string>{"01=" + images, "02=" + thumbs}));
    std::string drive, sub;
    // GetPlace splits the folder into two parts that join back into the registered folder.
    store.GetPlace(1, drive, sub);
    EXPECT_EQ(drive + sub, images);

    // Any absolute path: blanks, colons, non-ASCII, "C:"-like beginnings.
    for (const std::string& odd : {dir.path() + "/My Albums: 2026/Caf\xc3\xa9/Images/", dir.path() + "/C:/x/"}) {
        store.AddPlace(3, odd);
        store.GetPlace(3, drive, sub);
        EXPECT_EQ(drive + sub, odd);
    }
    store.AddPlace(3, dir.path() + "/other/");
    EXPECT_EQ(store.PlaceList.size(), 3u) << "a place registered again replaces its entry";

    // An unknown place gives empty parts, and FullPath and StoreFile give empty strings instead of
    // throwing.
    store.GetPlace(9, drive, sub);
    EXPECT_TRUE(drive.empty() && sub.empty());
    EXPECT_EQ(store.FullPath(9, "00000001.jpg"), "");
    EXPECT_EQ(store.StoreFile(9, ""), "");
}

TEST_F(ArchiverTest, CounterStartsAtOneAndKeepsTheNextNumber)
{
    // The file holds the next number to hand out, not the last one given: after 00000001 it holds
    // 2.
    EXPECT_EQ(store.NextNumber(1, "ImagePK.cnt"), "00000001");
    EXPECT_EQ(counterValue(images + "ImagePK.cnt"), 2);
    EXPECT_EQ(store.NextNumber(1, "ImagePK.cnt"), "00000002");
    EXPECT_EQ(counterValue(images + "ImagePK.cnt"), 3);
    EXPECT_EQ(store.NextNumber(2, "Archiver.cnt"), "00000001") << "each place and file counts on its own";
}

TEST_F(ArchiverTest, CounterFilesAreFoundWithoutRegardToCase)
{
    // A counter named IMAGEPK.CNT holding 42 serves for ImagePK.cnt and is updated under its own
    // name.
    dir.write("Holiday/Images/IMAGEPK.CNT", std::string("\x2a\0\0\0", 4));
    EXPECT_EQ(store.NextNumber(1, "ImagePK.cnt"), "00000042");
    EXPECT_EQ(counterValue(images + "IMAGEPK.CNT"), 43);
}

// A nine-digit store name no longer fits the table's twelve characters: it
// is refused with nothing copied, for photos and for allocated names alike.
TEST_F(ArchiverTest, NumbersBeyondEightDigits)
{
    dir.write("Holiday/Images/Archiver.cnt", std::string("\xff\xe0\xf5\x05", 4)); // 99999999
    const std::string photo = dir.write("photos/last.jpg", "jpeg bytes");
    // 99999999 is the last eight-digit number, and after it the counter holds 100000000.
    EXPECT_EQ(store.StoreFile(1, photo), "99999999.jpg") << "the last number that fits";
    // A photo and an allocation-only request with an empty source are both refused once a ninth
    // digit is needed.
    for (const std::string& source : {photo, std::string()}) {
        try {
            store.StoreFile(1, source);
            ADD_FAILURE() << "a nine-digit name was handed out for \"" << source << "\"";
        } catch (const EArchiverError& e) {
            EXPECT_NE(std::string(e.what()).find("has used up its numbers"), std::string::npos) << e.what();
        }
    }
    EXPECT_FALSE(directoryExists(images + "100000xx")) << "nothing made for the refused numbers";
    // The refusal is an exception, not a message box.
    EXPECT_EQ(dialogs.messages().size(), 0u);
    // The record-key counter has no names to fit and goes on.
    dir.write("Holiday/Images/ImagePK.cnt", std::string("\x00\xe1\xf5\x05", 4)); // 100000000
    EXPECT_EQ(store.NextNumber(1, "ImagePK.cnt"), "100000000");
}

// Long extensions get a short form, so that the name fits the table; the
// letter case follows the source's.
TEST_F(ArchiverTest, StoredExtensionsFitTheTable)
{
    // Known extensions of four letters or more take a three-letter form. An all-capital source
    // gives a capital one, and any other case gives a lower-case one. Three letters or fewer are
    // kept as they are, and a dot in a folder name is no extension.
    const std::pair<const char*, const char*> rows[] = {
        {"a.jpeg", ".jpg"}, {"A.JPEG", ".JPG"}, {"a.Jpeg", ".jpg"},  {"b.tiff", ".tif"}, {"B.TIFF", ".TIF"},
        {"c.webp", ".wbp"}, {"C.WEBP", ".WBP"}, {"d.heic", ".hif"},  {"D.HEIC", ".HIF"}, {"e.heif", ".hif"},
        {"f.targa", ".tga"}, {"g.JPG", ".JPG"}, {"h.jpe", ".jpe"},   {"i.txt", ".txt"},  {"noextension", ""},
        {"dir.d/noextension", ""}, {"j.x", ".x"},
    };
    for (const auto& [source, ext] : rows)
        EXPECT_EQ(TArchiver::StoreExtension("/photos/" + std::string(source)), ext) << source;
    // Longer extensions with no short form are refused.
    for (const char* unknown : {"k.jfif", "l.jpeg2", "m.photo"})
        EXPECT_THROW(TArchiver::StoreExtension(unknown), EArchiverError) << unknown;

    // The copy lies under the name the record gets, and the image readers
    // know every short form.
    const std::string photo = dir.write("photos/IMG_0002.JPEG", "jpeg bytes");
    // The copy's name has the short extension and lies in the bucket of number 1.
    EXPECT_EQ(store.StoreFile(1, photo), "00000001.JPG");
    EXPECT_EQ(readFileBytes(images + "000000xx/00000001.JPG"), "jpeg bytes");
    // Each short form maps back to its format when a stored file is read.
    const std::pair<const char*, TRasterFileFormat> readers[] = {
        {"1.JPG", TRasterFileFormat::JPEG}, {"1.tif", TRasterFileFormat::TIFF}, {"1.WBP", TRasterFileFormat::WebP},
        {"1.hif", TRasterFileFormat::HEIF}, {"1.tga", TRasterFileFormat::Targa},
    };
    for (const auto& [name, format] : readers)
        EXPECT_EQ(readerForFile(name), format) << name;
    EXPECT_EQ(writerForFile("1.wbp"), TRasterFileFormat::WebP);

    // A file that cannot be stored uses up no number.
    EXPECT_THROW(store.StoreFile(1, dir.write("photos/x.jfif", "?")), EArchiverError);
    // The refused .jfif took no number from place 1's counter: the next allocation there still
    // gets 00000002.
    EXPECT_EQ(store.StoreFile(2, ""), "00000001");
    EXPECT_EQ(store.StoreFile(1, ""), "00000002");
}

TEST_F(ArchiverTest, DamagedCountersAreRefusedNotRestarted)
{
    // Read as little-endian integers, these are a file of the wrong size, zero, -1 and the largest
    // 32-bit value; each one is refused.
    const std::string damaged[] = {std::string("\x05\0", 2), std::string("\0\0\0\0", 4),
                                   std::string("\xff\xff\xff\xff", 4), std::string("\xff\xff\xff\x7f", 4)};
    for (const std::string& bytes : damaged) {
        dir.write("Holiday/Images/Archiver.cnt", bytes);
        EXPECT_THROW(store.NextNumber(1, "Archiver.cnt"), EArchiverError);
        EXPECT_EQ(readFileBytes(images + "Archiver.cnt"), bytes) << "left as it was";
    }
}

TEST_F(ArchiverTest, CounterHeldByAnotherProcessForASecondFails)
{
    // The first call creates the counter, so the holder's OpenExisting succeeds.
    store.NextNumber(1, "Archiver.cnt");
    OsFile holder; // another process's open: deny-write counts across opens
    ASSERT_TRUE(holder.open(images + "Archiver.cnt", OsFile::ReadWrite, OsFile::DenyWrite, OsFile::OpenExisting));
    // While the file is held with writes denied, NextNumber cannot open it and throws.
    try {
        store.NextNumber(1, "Archiver.cnt");
        FAIL() << "no error";
    } catch (const EArchiverError& e) {
        EXPECT_STREQ(e.what(), "Could not open/create file.");
    }
    holder.close();
    // Once the file is released, counting goes on from 2: the failed call took no number.
    EXPECT_EQ(store.NextNumber(1, "Archiver.cnt"), "00000002");
}

TEST_F(ArchiverTest, TwoProcessesNeverGetTheSameNumber)
{
    // Two instances of the counter tool each take 1000 numbers from the same counter file.
    ChildProcess a(FOLIVO_COUNTERTOOL, {images, "Archiver.cnt", "1000"});
    ChildProcess b(FOLIVO_COUNTERTOOL, {images, "Archiver.cnt", "1000"});
    // Both report ready before either is told to go, so their allocations overlap in time.
    ASSERT_EQ(a.readLine(), "ready");
    ASSERT_EQ(b.readLine(), "ready");
    a.send("go");
    b.send("go");
    std::set<std::string> seen;
    for (ChildProcess* p : {&a, &b}) {
        for (int i = 0; i < 1000; ++i) {
            const std::string n = p->readLine(30000);
            ASSERT_EQ(n.size(), 8u) << n;
            EXPECT_TRUE(seen.insert(n).second) << "number " << n << " handed out twice";
        }
        EXPECT_EQ(p->readLine(), "done");
        EXPECT_EQ(p->wait(), 0);
    }
    // 2000 distinct numbers from 1 to 2000 mean that no number was lost or handed out twice, and
    // the counter ends one past the last.
    EXPECT_EQ(seen.size(), 2000u);
    EXPECT_EQ(*seen.begin(), "00000001");
    EXPECT_EQ(*seen.rbegin(), "00002000");
    EXPECT_EQ(counterValue(images + "Archiver.cnt"), 2001);
}

TEST_F(ArchiverTest, StoreFileCopiesIntoItsBucketKeepingTheExtension)
{
    const std::string photo = dir.write("photos/IMG_0001.JPG", "jpeg bytes");
    EXPECT_EQ(store.StoreFile(1, photo), "00000001.JPG");
    // Number 1 lies in bucket 000000xx, and FullPath finds it there from the name alone.
    EXPECT_EQ(readFileBytes(images + "000000xx/00000001.JPG"), "jpeg bytes");
    EXPECT_EQ(store.FullPath(1, "00000001.JPG"), images + "000000xx/00000001.JPG");
    EXPECT_TRUE(fileExists(photo)) << "the source stays";

    // An empty source gives the number with no extension and makes the bucket folder, but no file.
    EXPECT_EQ(store.StoreFile(2, ""), "00000001") << "an empty source only allocates";
    EXPECT_TRUE(directoryExists(thumbs + "000000xx"));
    EXPECT_FALSE(fileExists(thumbs + "000000xx/00000001"));
}

TEST_F(ArchiverTest, BucketsHoldAHundredNumbers)
{
    // Starting from 99 shows the bucket change between 00000099 and 00000100.
    dir.write("Holiday/Thumbs/Archiver.cnt", std::string("\x63\0\0\0", 4)); // 99
    EXPECT_EQ(store.StoreFile(2, ""), "00000099");
    EXPECT_EQ(store.StoreFile(2, ""), "00000100");
    EXPECT_TRUE(directoryExists(thumbs + "000000xx"));
    EXPECT_TRUE(directoryExists(thumbs + "000001xx"));
    // FullPath derives the bucket from the name even though no file of that name exists.
    EXPECT_EQ(store.FullPath(2, "00000099.bmp"), thumbs + "000000xx/00000099.bmp");
    EXPECT_EQ(store.FullPath(2, "00000100.bmp"), thumbs + "000001xx/00000100.bmp");
}

TEST_F(ArchiverTest, NamesOutsideABucketAndInAnotherCase)
{
    // A file lying directly in the place, with no bucket folder, is found there.
    dir.write("Holiday/Images/00000007.jpg", "x");
    EXPECT_EQ(store.FullPath(1, "00000007.jpg"), images + "00000007.jpg") << "no bucket: the place itself";
    dir.write("Holiday/Images/000002XX/00000201.JPG", "y");
    // Bucket folder and file are matched without regard to case.
    EXPECT_EQ(store.FullPath(1, "00000201.jpg"), images + "000002XX/00000201.JPG");
}

TEST_F(ArchiverTest, FailedCopyIsReportedAndTheNameStillReturned)
{
    // The source does not exist, so the copy fails after the number has been taken.
    const std::string name = store.StoreFile(1, dir.file("photos/missing.jpg"));
    EXPECT_EQ(name, "00000001.jpg");
    ASSERT_EQ(dialogs.messages().size(), 1u);
    // The failure is shown as a message naming source and target, instead of being thrown.
    EXPECT_EQ(dialogs.messages()[0],
              "Copy " + dir.file("photos/missing.jpg") + " to " + images + "000000xx/00000001.jpg failed!");
}

TEST_F(ArchiverTest, StoredNamesCannotLeaveTheStore)
{
    const std::string outside = dir.write("Holiday/secret.txt", "keep me");
    // Relative climbs, absolute paths, slashes, backslashes and an embedded NUL are all refused:
    // FullPath throws and DeleteStoredFile returns false.
    for (const std::string& bad : {std::string("../secret.txt"), std::string("/etc/passwd"), std::string(".."),
                                   std::string("a/b.jpg"), std::string("..\\secret.txt"), std::string("a\0b", 3)}) {
        EXPECT_THROW(store.FullPath(1, bad), EArchiverError) << bad;
        EXPECT_FALSE(store.DeleteStoredFile(1, bad)) << bad;
    }
    // The file just outside the place is untouched.
    EXPECT_EQ(readFileBytes(outside), "keep me");

    // An empty name is what a caption not stored yet or a failed page-copy
    // name carries: it resolves to the place's folder, which is no file.
    EXPECT_EQ(store.FullPath(1, ""), images);
    EXPECT_FALSE(fileExists(store.FullPath(1, "")));
    EXPECT_FALSE(store.DeleteStoredFile(1, ""));
    EXPECT_TRUE(directoryExists(images)) << "the folder is never removed";
}

TEST_F(ArchiverTest, DeleteStoredFile)
{
    const std::string name = store.StoreFile(2, dir.write("t.bmp", "bmp"));
    // The name StoreFile returned is enough to delete the copy.
    EXPECT_TRUE(store.DeleteStoredFile(2, name));
    EXPECT_FALSE(fileExists(thumbs + "000000xx/" + name));
    EXPECT_FALSE(store.DeleteStoredFile(2, name)) << "already gone";
    // Deleting a copy does not give its number back.
    EXPECT_EQ(store.NextNumber(2, "Archiver.cnt"), "00000002") << "numbers are never reused";
}

TEST_F(ArchiverTest, AnUnmountedVolumeAsksToInsertIt)
{
    // A place that begins with a label and a colon names a volume by that label.
    store.AddPlace(3, "NO-SUCH-LABEL-HERE:/store/");
    // Two answers are scripted: OK makes GetPlace search again and ask a second time, and Cancel
    // ends the search with an empty drive.
    dialogs.answer(DialogResult::Ok);
    dialogs.answer(DialogResult::Cancel);
    std::string drive, sub;
    store.GetPlace(3, drive, sub);
    EXPECT_TRUE(drive.empty());
    EXPECT_EQ(dialogs.messages(), (std::vector<std::string>{"Please insert volume NO-SUCH-LABEL-HERE into any drive.",
                                                            "Please insert volume NO-SUCH-LABEL-HERE into any drive."}))
        << "OK searches again, Cancel gives up";
    EXPECT_EQ(dialogs.asked()[0].type, MessageType::Information);
    // A further Cancel makes StoreFile on that place give an empty name.
    dialogs.answer(DialogResult::Cancel);
    EXPECT_EQ(store.StoreFile(3, ""), "");
}

} // namespace
