// A window with the picture view, for looking at it under a real display:
//   imaging_view_demo PICTURE [ZOOM]
// shows PICTURE on the chessboard background with a selection and its grips.
#include "imaging/rasterio.h"
#include "imaging/view/rasterview.h"

#include <QApplication>

#include <iostream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::cerr << "usage: imaging_view_demo PICTURE [ZOOM]\n";
        return 2;
    }
    TRasterView view;
    view.setWindowTitle(QStringLiteral("Folivo picture view"));
    view.resize(900, 640);
    view.SetBackground(0xFFFFFF);
    view.SetBackgroundStyle(rsbsChessboard);
    view.SetCenter(true);
    view.SetMouseInteract(miZoom | miSelect);
    view.SetSelectionBase(rssbBitmap);
    TRasterIO io;
    io.SetAttachedRaster(&view);
    try {
        io.LoadFromFile(argv[1]);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    if (io.Failed()) {
        std::cerr << io.FailReason() << "\n";
        return 1;
    }
    view.show();
    view.SetZoom(argc > 2 ? std::atof(argv[2]) : 100);
    const TRasterBitmap& b = view.Bitmap();
    view.SetSelectionRect({b.width() / 5, b.height() / 5, b.width() * 3 / 5, b.height() * 3 / 5});
    return app.exec();
}
