// Print Page(s) and Export Page(s) as HTML from the main window: both write
// the page's changes to the table first, and leave the table on the page shown.
#include "album/session.h"
#include "app/main.h"
#include "canvas/fvrsvect.h"
#include "output/htmlwizard.h"
#include "platform/paths.h"
#include "tests/app/formstest.h"
#include "tests/support/runtool.h"

#include <QAction>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>

namespace {

// The fixture opens a new album "Holiday", stores a red 400 by 300 JPEG on page 1 and then changes
// the photo on the canvas, so a test can tell whether a command wrote the layout to the table
// before it ran.
class OutputCommandsTest : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        // Cleared so that showing the window skips the first-activation handling; otherwise the
        // welcome chooser would open.
        main->FirstActivation = false;
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
        // This queues the file name that the New Album command's file dialog will return.
        dialogs.answerFile(albums.file("Holiday.fvb"));
        main->action("NewAlbum")->trigger();
        ASSERT_TRUE(main->AlbumOpen);
        // A red photo on page 1, moved without saving; page 2 has a record.
        const std::string photo = albums.file("red.jpg");
        TRasterBitmap b(400, 300, TPixelFormat::pf24bit);
        b.fill(rgbColor(0xE0, 0x20, 0x20));
        TRasterIO io;
        io.SetAttachedBitmap(&b);
        io.SaveToFileJPEG(photo);
        // The handle that AddToPage returns is what the layer calls below use to find the photo.
        handle = main->Session.AddToPage(dm1->Archiver.StoreFile(1, photo), 0);
        TPageData PD;
        // Writing page 2's data back unchanged is what puts a page 2 record in the table, so the
        // export and the print each cover two pages.
        dm1->ReadPageData(2, PD);
        dm1->WritePageData(2, PD);
        // This filters the table to the shown page, "Page = 1"; both tests expect to find that
        // filter again after the command.
        main->Session.FilterCurrentPage();
        TVectLayer& layer = main->RasterVect1->Layer();
        // A left edge of 300 canvas pixels is 100 mm at the default scale of 3 pixels per mm,
        // which is the value recordLeft must read once the layout is saved.
        layer.SetObjectRect(handle, {300, 150, 539, 329});
        layer.SetObjectName(handle, "CHG");
    }

    // LEFT of the photo's record as the table holds it now.
    double recordLeft()
    {
        // A separate reader opens the table file itself, so it sees what was written and not dm1's
        // filtered view; it returns -1 if there is no page 1 record.
        TAlbumData reader;
        reader.OpenAlbumTable(main->Album->GetPath(apDataBase));
        TLedgerDataSet& t = reader.tb_Images;
        for (t.First(); !t.Eof(); t.Next())
            if (t.FieldByName("PAGE").AsInteger() == 1)
                return t.FieldByName("LEFT").AsFloat();
        return -1;
    }

    TempDir albums;
    int handle = -1;
};

TEST_F(OutputCommandsTest, ExportSavesTheLayoutFirstAndLeavesThePageFiltered)
{
    double leftWhenShown = -1;
    // onModal runs while the wizard is shown, so reading LEFT here proves the layout was saved
    // before the wizard opened.
    onModal = [&](QDialog* d) {
        EXPECT_EQ(d, frmHtmlWizard);
        leftWhenShown = recordLeft();
        frmHtmlWizard->Edit1->setText(QString::fromStdString(albums.path()));
        frmHtmlWizard->Edit6->setText("2");
        // The export runs inside the modal callback, and the callback then returns Accepted as if
        // the user had closed the wizard.
        EXPECT_TRUE(frmHtmlWizard->RunExport());
        return int(QDialog::Accepted);
    };
    main->action("SaveAsHTML")->trigger();
    EXPECT_EQ(leftWhenShown, 100.0) << "300 canvas pixels are 100 mm";
    EXPECT_EQ(dialogs.messages(), std::vector<std::string>{"Done!"});
    EXPECT_NE(readFileBytes(albums.file("page1.htm")).find("Page 1"), std::string::npos);
    EXPECT_TRUE(fileExists(albums.file("pageimage2.jpg")));
    // The export drew page 2 last; the page shown has its own records again.
    EXPECT_EQ(dm1->tb_Images.Filter(), "Page = 1");
    EXPECT_TRUE(dm1->tb_Images.Filtered());
}

TEST_F(OutputCommandsTest, PrintSavesTheLayoutFirstAndPrintsToAFile)
{
    const std::string pdf = albums.file("print.pdf");
    double leftWhenShown = -1;
    onModal = [&](QDialog* d) {
        leftWhenShown = recordLeft();
        auto* dialog = static_cast<QPrintDialog*>(d);
        // Printing to a PDF file means the test needs no printer, and the result can be inspected
        // afterwards.
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(QString::fromStdString(pdf));
        return int(QDialog::Accepted);
    };
    main->action("PrintPage")->trigger();
    EXPECT_EQ(leftWhenShown, 100.0);
    // The external pdfinfo tool reports the page count; two pages means both album pages were
    // printed.
    const ToolResult info = runTool("pdfinfo " + shellQuote(pdf) + " 2>&1");
    EXPECT_NE(info.out.find("Pages:           2"), std::string::npos) << info.out;
    EXPECT_EQ(dm1->tb_Images.Filter(), "Page = 1");
    EXPECT_TRUE(dialogs.messages().empty());
}

} // namespace
