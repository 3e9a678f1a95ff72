// Photo files dragged from a file manager onto the page canvas, offscreen
// with real drop events carrying file addresses: the photos are stored and
// placed cascading from the drop point, each with its record; what is not a
// photo or cannot be read is left out and named in the status line.
#include "app/forms.h"
#include "app/main.h"
#include "browser/photodrop.h"
#include "canvas/fvrsvect.h"
#include "platform/paths.h"
#include "tests/app/formstest.h"
#include "tests/support/runtool.h"
#include "tests/support/tempdir.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QStatusBar>
#include <QTest>
#include <QUrl>

#include <dirent.h>
#include <unistd.h>

#include <array>
#include <map>
#include <gtest/gtest.h>

namespace {

std::string dataFile(const std::string& name)
{
    return testDataDir() + "/" + name;
}

class CanvasDropTest : public AlbumFormsTest
{
protected:
    void SetUp() override
    {
        AlbumFormsTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(canvas->Bitmap().width(), 891) << "page 1 of 297 x 210 mm, 3 pixels a millimetre";
    }

    // Sends a drag that enters the canvas and drops there, as a file manager
    // does, at a point of the page (canvas pixels); returns whether the
    // canvas took the drag. The files are handled once the drop has ended.
    bool drop(const std::vector<std::string>& files, int x, int y)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& f : files)
            urls.append(QUrl::fromLocalFile(QString::fromStdString(f)));
        data.setUrls(urls);
        const QPointF at(canvas->BitmapToScreenX(x), canvas->BitmapToScreenY(y));
        QWidget* vp = canvas->viewport();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &dropped);
        QCoreApplication::processEvents();
        return dropped.isAccepted();
    }

    // The files in one of the album's stores (photos or page copies), counters left out.
    std::vector<std::string> storedFiles(TAlbumPath place = apImages)
    {
        std::vector<std::string> names;
        const std::string root = main->Album->GetPath(place);
        std::vector<std::string> folders{root};
        while (!folders.empty()) {
            const std::string dir = folders.back();
            folders.pop_back();
            DIR* d = ::opendir(dir.c_str());
            if (!d)
                continue;
            while (dirent* e = ::readdir(d)) {
                const std::string name = e->d_name;
                if (name == "." || name == "..")
                    continue;
                if (e->d_type == DT_DIR)
                    folders.push_back(dir + "/" + name);
                else if (name.find(".cnt") == std::string::npos)
                    names.push_back(name);
            }
            ::closedir(d);
        }
        return names;
    }

    QString status() { return main->statusBar()->currentMessage(); }

    TempDir files;
};

TEST_F(CanvasDropTest, PhotosAreStoredAndPlacedCascadingFromTheDropPoint)
{
    // A real photo of 227 x 149, and a phone photo of 80 x 40 whose EXIF
    // orientation (6) says it shows upright as 40 x 80.
    const std::string photo = files.file("harbour.jpg"), phone = files.file("phone.JPG");
    files.write(fileNameOf(photo), readFileBytes(dataFile("exif/ljt_testorig.jpg")));
    files.write(fileNameOf(phone), readFileBytes(dataFile("exif/goexif_f6-exif.jpg")));

    EXPECT_TRUE(drop({photo, phone}, 300, 200));
    // Top left corner at the drop point, the next 10 mm (30 pixels) down and
    // right, each 80 mm (240 pixels) wide with its picture's proportions
    // (the rectangles' right and bottom are their last pixels). The records
    // hold millimetres to two places.
    EXPECT_EQ(objectRects(), (std::vector<TPixelRect>{{300, 200, 539, 357}, {330, 230, 569, 709}}));
    const auto recs = storedObjects(1);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_NEAR(recs[0].rect[0], 100.0, 0.005);
    EXPECT_NEAR(recs[0].rect[1], 200.0 / 3, 0.005);
    EXPECT_NEAR(recs[0].rect[2], 80.0, 0.005);
    EXPECT_NEAR(recs[0].rect[3], 158.0 / 3, 0.005);
    EXPECT_NEAR(recs[1].rect[0], 110.0, 0.005);
    EXPECT_NEAR(recs[1].rect[3], 160.0, 0.005);
    // The plain photo is copied as it is; the turned one is stored upright.
    const std::string stored0 = main->Session.Data().Archiver.FullPath(1, recs[0].image);
    EXPECT_EQ(readFileBytes(stored0), readFileBytes(photo));
    const std::string stored1 = main->Session.Data().Archiver.FullPath(1, recs[1].image);
    EXPECT_EQ(runTool("identify -format '%w %h' " + shellQuote(stored1)).out, "40 80");
    EXPECT_EQ(runTool("exiftool -s3 -n -Orientation " + shellQuote(stored1)).out, "1\n");
    EXPECT_EQ(status(), "Added 2 photos");

    // A second drop on the margin left of and below the page starts its own
    // cascade at the page's edge.
    EXPECT_TRUE(drop({photo}, -40, 900));
    ASSERT_EQ(objectRects().size(), 3u);
    EXPECT_EQ(objectRects()[2], (TPixelRect{0, 629, 239, 786}));
    EXPECT_EQ(status(), "Added 1 photo");
    EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(CanvasDropTest, FilesThatAreNoPhotosOrCannotBeReadAreLeftOutAndTheRestPlaced)
{
    const std::string photo = files.file("harbour.jpg");
    files.write(fileNameOf(photo), readFileBytes(dataFile("exif/ljt_testorig.jpg")));
    files.write("notes.txt", "not a photo");
    files.write("broken.jpg", "this text only looks like a photo by its name");
    files.write("archive.tar", "a name the photo mask lets through, no picture");
    // A JPEG cut off after its first 600 bytes.
    files.write("cut.jpg", readFileBytes(photo).substr(0, 600));
    makeDirectories(files.file("folder.jpg"));

    EXPECT_TRUE(drop({files.file("notes.txt"), files.file("broken.jpg"), photo, files.file("archive.tar"),
                      files.file("missing.jpg"), files.file("folder.jpg"), photo},
                     90, 60));
    // The two photos cascade as if nothing had come between them.
    EXPECT_EQ(objectRects(), (std::vector<TPixelRect>{{90, 60, 329, 217}, {120, 90, 359, 247}}));
    EXPECT_EQ(storedObjects(1).size(), 2u);
    EXPECT_EQ(storedFiles().size(), 2u) << "nothing of the files left out reaches the store";
    EXPECT_EQ(storedFiles(apThumbs).size(), 2u);
    const std::string text = status().toStdString();
    EXPECT_EQ(text.rfind("Added 2 photos; left out: notes.txt: not a photo file; broken.jpg: cannot be read", 0), 0u)
        << text;
    for (const char* name : {"archive.tar: cannot be read", "missing.jpg: cannot be read", "folder.jpg: not a photo"})
        EXPECT_NE(text.find(name), std::string::npos) << name << " in " << text;
    EXPECT_TRUE(dialogs.messages().empty()) << "the status line tells it, no message box";

    // A cut JPEG: decoded as far as it goes, like any other viewer shows it,
    // or left out; never a crash, never a record without its picture.
    const size_t before = storedObjects(1).size();
    drop({files.file("cut.jpg")}, 10, 10);
    EXPECT_EQ(storedObjects(1).size(), storedFiles().size());
    EXPECT_LE(storedObjects(1).size(), before + 1);
}

TEST_F(CanvasDropTest, WithoutAnAlbumTheDropIsRefusedWithAStatusMessage)
{
    const std::string photo = files.file("harbour.jpg");
    files.write(fileNameOf(photo), readFileBytes(dataFile("exif/ljt_testorig.jpg")));
    main->action("CloseAlbum")->trigger();
    ASSERT_FALSE(main->AlbumOpen);

    drop({photo}, 100, 100);
    EXPECT_EQ(canvas->Layer().ObjectCount(), 0);
    EXPECT_TRUE(storedObjects(1).empty());
    EXPECT_TRUE(storedFiles().empty());
    EXPECT_EQ(status(), "There is no album to add the photos to: open or make one first");

    // A drag that carries no files is not taken at all.
    QMimeData text;
    text.setText("harbour.jpg");
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(CanvasDropTest, AStoreErrorIsReportedAndLeavesNothingBehind)
{
    const std::string photo = files.file("harbour.jpg");
    files.write(fileNameOf(photo), readFileBytes(dataFile("exif/ljt_testorig.jpg")));
    // The counter of record keys cannot be read: a folder stands in its place.
    const std::string counter = main->Album->GetPath(apImages) + "ImagePK.cnt";
    ::unlink(counter.c_str());
    ASSERT_TRUE(makeDirectories(counter));

    drop({photo, photo}, 100, 100);
    ASSERT_EQ(dialogs.messages().size(), 1u) << "the error is shown once, the drop stops there";
    EXPECT_EQ(canvas->Layer().ObjectCount(), 0);
    EXPECT_TRUE(storedObjects(1).empty());
    EXPECT_TRUE(storedFiles().empty()) << "the photo does not stay in the store";
    EXPECT_TRUE(storedFiles(apThumbs).empty()) << "nor its page copy";
}

// Photos with long extensions are stored under names that fit the table
// and show; a store whose numbers are used up stops the drop with its error.
TEST_F(CanvasDropTest, LongExtensionsAreStoredUnderNamesThatFit)
{
    const std::string sources[] = {files.file("harbour.jpeg"), files.file("phone.HEIC"), files.file("web.webp")};
    for (const std::string& f : sources)
        ASSERT_EQ(runTool("convert " + shellQuote(dataFile("exif/ljt_testorig.jpg")) + " " + shellQuote(f)).status, 0);
    EXPECT_TRUE(drop({sources[0], sources[1], sources[2]}, 30, 30));
    EXPECT_EQ(status(), "Added 3 photos");
    const auto recs = storedObjects(1);
    ASSERT_EQ(recs.size(), 3u);
    const std::string names[] = {"00000001.jpg", "00000002.HIF", "00000003.wbp"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(recs[i].image, names[i]);
        const std::string stored = main->Session.Data().Archiver.FullPath(1, recs[i].image);
        EXPECT_EQ(runTool("identify -format '%w %h' " + shellQuote(stored)).out, "227 149") << names[i];
    }

    files.write("last/Archiver.cnt", std::string("\xff\xe0\xf5\x05", 4)); // 99999999
    ASSERT_EQ(runTool("cp " + shellQuote(files.file("last/Archiver.cnt")) + " " +
                      shellQuote(main->Album->GetPath(apImages) + "Archiver.cnt"))
                  .status,
              0);
    drop({sources[0], sources[0]}, 60, 60);
    EXPECT_EQ(storedObjects(1).size(), 4u);
    EXPECT_EQ(storedObjects(1)[3].image, "99999999.jpg") << "the last number that fits";
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_NE(dialogs.messages()[0].find("has used up its numbers"), std::string::npos) << dialogs.messages()[0];
    EXPECT_EQ(storedFiles().size(), 4u) << "nothing stored for the refused photo";
}

TEST(DroppedPhotosMessage, TellsWhatWasAddedAndNamesAFewOfTheFilesLeftOut)
{
    struct Row { TDroppedPhotos result; const char* text; };
    const std::vector<std::string> seven{"a.txt: not a photo file", "b.txt: not a photo file", "c.txt: not a photo file",
                                         "d.txt: not a photo file", "e.txt: not a photo file", "f.txt: not a photo file",
                                         "g.txt: not a photo file"};
    const Row rows[] = {
        {{true, 0, {}}, "There is no album to add the photos to: open or make one first"},
        {{false, 1, {}}, "Added 1 photo"},
        {{false, 0, {"x.jpg: cannot be read (Not a JPEG file)"}}, "No photo was added; left out: x.jpg: cannot be read (Not a JPEG file)"},
        {{false, 3, seven},
         "Added 3 photos; left out: a.txt: not a photo file; b.txt: not a photo file; c.txt: not a photo file; "
         "d.txt: not a photo file; e.txt: not a photo file; and 2 more"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.result.Message(), r.text);
}

} // namespace
