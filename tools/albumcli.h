#pragma once
// What the album commands of folivo-cli share: a dialog service that
// answers and prints, and an album opened as the program opens it.

#include "album/albumdef.h"
#include "album/albumtable.h"
#include "album/session.h"
#include "platform/dialogs.h"

#include <iostream>
#include <string>

// Every question the library would ask is answered with its first button
// (Cancel where one is offered) and its text printed, so nothing waits.
class PrintingDialogs : public ScriptedDialogs
{
public:
    DialogResult message(MessageType type, const std::string& text, DialogButtons buttons) override
    {
        std::cerr << text << "\n";
        return ScriptedDialogs::message(type, text, buttons);
    }
};

// PrintingDialogs installed for the lifetime of the object.
class ScopedPrintingDialogs : public PrintingDialogs
{
public:
    ScopedPrintingDialogs() : m_previous(Dialogs::install(this)) {}
    ~ScopedPrintingDialogs() override { Dialogs::install(m_previous); }

private:
    Dialogs* m_previous;
};

// Opens the album of an album file: its table (shared) and its two places.
struct OpenedAlbum
{
    TAlbum album;
    TAlbumData data;

    explicit OpenedAlbum(const std::string& file)
    {
        album.ReadAlbumFile(file);
        data.OpenAlbumTable(album.GetPath(apDataBase));
        data.Archiver.AddPlace(1, album.GetPath(apImages));
        data.Archiver.AddPlace(2, album.GetPath(apThumbs));
    }

    // The highest page number with a page record; 1 when there is none.
    int lastPage()
    {
        TPageData PD;
        for (int p = MaxAlbumPage; p > 1; --p)
            if (data.ReadPageData(p, PD))
                return p;
        return 1;
    }
};
