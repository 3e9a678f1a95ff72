#pragma once
// A test with the program's nine windows: its own settings folder, a scripted
// dialog service, and a modal handler that records the windows shown modally
// and answers them through onModal (closing them when it is not set).
#include "app/forms.h"
#include "app/global.h"
#include "app/main.h"
#include "canvas/fvrsvect.h"
#include "platform/dialogs.h"
#include "platform/qt/modal.h"
#include "tests/support/tempdir.h"

#include <QAction>
#include <QDialog>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The rectangles of a canvas layer's objects, bottom first.
inline std::vector<TPixelRect> objectRects(TVectLayer& layer)
{
    std::vector<TPixelRect> out;
    for (int z = 0; z < layer.ObjectCount(); ++z)
        out.push_back(layer.GetObjectRect(layer.ObjectAt(z)));
    return out;
}

class FormsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global = TGlobal();
        modal = std::make_unique<ScopedModalHandler>([this](QDialog* d) {
            shownModally.append(d->objectName());
            return onModal ? onModal(d) : int(QDialog::Rejected);
        });
        CreateForms();
        main = frmMain;
    }

    void TearDown() override
    {
        DestroyForms();
        modal.reset();
    }

    TempDir config;
    ScopedEnv xdg{"XDG_CONFIG_HOME", config.path()};
    ScopedScriptedDialogs dialogs;
    std::unique_ptr<ScopedModalHandler> modal;
    std::function<int(QDialog*)> onModal;
    QStringList shownModally;
    TfrmMain* main = nullptr;
};

// An object record of the album table as another program reads it.
struct StoredObject
{
    long long pk = 0;
    std::array<double, 4> rect{}; // left, top, width, height in mm
    std::string image;
};

// The main window shown offscreen with a new album "Holiday" open on page 1
// (no welcome chooser), and ways to look at its canvas and its table.
class AlbumFormsTest : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        main->FirstActivation = false;
        canvas = main->RasterVect1;
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
        dialogs.answerFile(albums.file("Holiday.fvb"));
        main->action("NewAlbum")->trigger();
        ASSERT_TRUE(main->AlbumOpen) << (dialogs.messages().empty() ? "" : dialogs.messages()[0]);
    }

    // A point of the page (canvas pixels) on the canvas's viewport.
    QPoint at(int x, int y) const { return QPoint(canvas->BitmapToScreenX(x), canvas->BitmapToScreenY(y)); }

    std::vector<TPixelRect> objectRects() { return ::objectRects(canvas->Layer()); }

    // The object records of a page in record order, read by a data set of
    // its own rather than the window's.
    std::vector<StoredObject> storedObjects(int page)
    {
        TAlbumData reader;
        reader.OpenAlbumTable(main->Album->GetPath(apDataBase));
        TLedgerDataSet& t = reader.tb_Images;
        std::vector<StoredObject> out;
        for (t.First(); !t.Eof(); t.Next())
            if (t.FieldByName("PAGE").AsInteger() == page)
                out.push_back({t.FieldByName("PK").AsInteger(),
                               {t.FieldByName("LEFT").AsFloat(), t.FieldByName("TOP").AsFloat(),
                                t.FieldByName("WIDTH").AsFloat(), t.FieldByName("HEIGHT").AsFloat()},
                               t.FieldByName("IMAGE").AsString()});
        return out;
    }

    // The same by key: key to (left, top, width, height) in mm.
    std::map<long long, std::array<double, 4>> objectRecords(int page)
    {
        std::map<long long, std::array<double, 4>> out;
        for (const StoredObject& o : storedObjects(page))
            out[o.pk] = o.rect;
        return out;
    }

    TempDir albums;
    TfvRSVect* canvas = nullptr;
};
