// Captions under a real display, for looking at them (not a test):
//   caption_demo editor          the caption editor on a styled, coloured caption
//   caption_demo page OUT PHOTO  a page of the default size with PHOTO at the first
//                                cascade place and a caption below it, as a picture
#include "album/archiver.h"
#include "caption/rendercaption.h"
#include "canvas/textedit.h"
#include "imaging/rasterio.h"
#include "platform/paths.h"
#include "platform/qt/qtdialogs.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <iostream>

namespace {

TCaption demoCaption()
{
    TCaption c;
    c.Font.Name = "Times New Roman";
    c.Font.Size = 9;
    c.Font.Color = 0x000080; // maroon
    c.Font.Bold = true;
    c.Font.Italic = true;
    c.BackColor = 0xE0FFFF; // light yellow
    c.Lines = {"Crete, summer 2004", "The harbour at Chania", "\xce\x9a\xce\xb1\xce\xbb\xce\xb7\xce\xbc\xce\xad\xcf\x81\xce\xb1!"};
    return c;
}

int showEditor(const QString& store)
{
    TArchiver archiver;
    archiver.AddPlace(1, store.toStdString() + "/");
    const std::string name = archiver.StoreFile(1, "") + ".txt";
    WriteCaptionFile(demoCaption(), archiver.FullPath(1, name));
    QtDialogs dialogs;
    Dialogs::install(&dialogs);
    TfrmTextEdit editor;
    editor.Archiver = &archiver;
    editor.AddToPage = [](const std::string& image, int) { std::cout << "placed " << image << "\n"; };
    editor.EditCaption(name);
    return 0;
}

int makePage(const QString& store, const std::string& out, const std::string& photo)
{
    // Page pixels at the page scale of 3 per millimetre: 297 x 210 mm.
    const double scale = 3.0;
    QImage page(891, 630, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    TRasterBitmap picture;
    TRasterIO io;
    io.SetAttachedBitmap(&picture);
    io.LoadFromFile(photo);
    if (io.Failed()) {
        std::cerr << photo << ": " << io.FailReason() << "\n";
        return 1;
    }
    // The first cascade place: 10 mm from the corner, 80 mm wide.
    const QImage wrapped(picture.bits(), picture.width(), picture.height(), qsizetype(picture.stride()),
                         QImage::Format_BGR888);
    const int w = 240, h = w * picture.height() / picture.width();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(30, 30, w, h), wrapped);
    const std::string file = store.toStdString() + "/caption.txt";
    WriteCaptionFile(demoCaption(), file);
    RenderCaption(file, p, scale, 30 + h + 15, 30);
    p.end();
    if (!page.save(QString::fromStdString(out))) {
        std::cerr << out << ": cannot be written\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir store;
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "editor")
            return showEditor(store.path());
        if (mode == "page" && argc == 4)
            return makePage(store.path(), argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    std::cerr << "usage: caption_demo editor | caption_demo page OUT.png PHOTO\n";
    return 2;
}
