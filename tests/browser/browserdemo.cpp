// The photo browser on a folder of photos, for looking at it under a real
// display (not a test):
//   browser_demo FOLDER [PHOTO] [--quickstart]
// lists FOLDER, shows PHOTO (or the first photo) in the preview, and keeps
// what "Add" stores in a temporary album store.
#include "album/archiver.h"
#include "browser/rsmview.h"
#include "browser/showimge.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/qt/qtdialogs.h"

#include <QApplication>
#include <QTemporaryDir>

#include <iostream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::string folder, photo;
    bool quickstart = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quickstart")
            quickstart = true;
        else if (folder.empty())
            folder = a;
        else
            photo = a;
    }
    if (folder.empty()) {
        std::cerr << "usage: browser_demo FOLDER [PHOTO] [--quickstart]\n";
        return 2;
    }
    QtDialogs dialogs;
    Dialogs::install(&dialogs);
    QTemporaryDir album;
    TArchiver store;
    store.AddPlace(1, withTrailingSlash(album.path().toStdString()));
    TfrmShowImage browser;
    browser.SetArchiver(&store);
    browser.AddToPage = [](const std::string& image, int cascade) {
        std::cout << "AddToPage " << image << " " << cascade << std::endl;
    };
    browser.ShowQuickStart = quickstart;
    browser.SelectFolder(folder);
    if (!photo.empty())
        browser.FilesDropped({photo});
    else if (browser.RasterMView1->EntryCount() > 0)
        browser.RasterMView1ImageSelect(0);
    browser.BrowsePhotos();
    return 0;
}
