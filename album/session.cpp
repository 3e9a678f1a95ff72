// The album commands of the session: opening, creating, closing albums and
// the quick start, and the page change.
#include "album/session.h"

#include "platform/dialogs.h"
#include "platform/paths.h"

#include <stdexcept>

TAlbumSession::TAlbumSession(TAlbumData& data, TPageSurface& surface)
    : TAlbumSession(surface)
{
    m_data = &data;
}

TAlbumSession::TAlbumSession(TPageSurface& surface)
    : Surface(surface)
{
    PageData.Width = 0;
    PageData.Height = 0;
    PageData.Color = 0xFFFFFF;
}

TAlbumSession::~TAlbumSession()
{
    // The layer may outlive the session (a window's canvas): it keeps no
    // pointer to a record freed here.
    ClearObjects();
}

TAlbumData& TAlbumSession::Data() const
{
    if (!m_data)
        throw std::logic_error("The album session has no album data attached.");
    return *m_data;
}

void TAlbumSession::loadProgress(int percent)
{
    if (OnLoadProgress)
        OnLoadProgress(percent);
}

void TAlbumSession::OpenAlbumFile(const std::string& FileName)
{
    ClearObjects();
    Album.ReadAlbumFile(FileName);
    if (OnAlbumFileRead)
        OnAlbumFileRead(FileName);
    // An album whose table cannot be opened is not open, whatever was open
    // before: the table of the album shown before is already closed.
    AlbumOpen = false;
    try {
        AlbumOpen = Data().OpenAlbumTable(Album.GetPath(apDataBase));
    } catch (...) {
        Data().Archiver.ClearPlaces();
        if (OnEnableActions)
            OnEnableActions();
        throw;
    }
    Data().Archiver.ClearPlaces();
    if (OnEnableActions)
        OnEnableActions();
    if (!AlbumOpen)
        return;
    Data().Archiver.AddPlace(1, Album.GetPath(apImages));
    Data().Archiver.AddPlace(2, Album.GetPath(apThumbs));
    if (OnWriteSettings)
        OnWriteSettings();
    // Nothing of the album shown before is written into this one.
    PageData = TPageData();
    PageData.Width = 0;
    PageData.Height = 0;
    PageData.Color = 0xFFFFFF;
    GotoPage(1);
    Data().LoadBookmarks();
}

void TAlbumSession::OpenAlbumForScript(const std::string& FileName)
{
    ClearObjects();
    AlbumOpen = false;
    Album.ReadAlbumFile(FileName);
    Data().Archiver.ClearPlaces();
    AlbumOpen = Data().OpenAlbumTable(Album.GetPath(apDataBase));
    Data().Archiver.AddPlace(1, Album.GetPath(apImages));
    Data().Archiver.AddPlace(2, Album.GetPath(apThumbs));
}

bool TAlbumSession::NewAlbumExecute()
{
    for (;;) {
        std::string file = Dialogs::instance().saveFileName("New Album", "", "",
                                                           "Folivo Files (*.fvb)|*.fvb|html file (*.htm)|*.htm");
        if (file.empty())
            return false;
        // The dialog's default extension.
        if (extensionOf(file).empty())
            file += ".fvb";
        const uint16_t r = Album.CreateAlbum(file);
        if (r == AlbumRetry)
            continue;
        if (r != AlbumCreated)
            return false;
        Data().CreateAlbumTable(Album.GetPath(apDataBase));
        OpenAlbumFile(Album.GetPath(apAlbumFile));
        return true;
    }
}

void TAlbumSession::OpenAlbumExecute(const std::string& LastOpen)
{
    const std::string file = Dialogs::instance().openFileName(
        "Open Album", LastOpen.empty() ? std::string() : directoryOf(LastOpen), "Folivo Files (*.fvb)|*.fvb");
    if (!file.empty())
        OpenAlbumFile(file);
}

void TAlbumSession::OpenLastExecute(const std::string& LastOpen)
{
    OpenAlbumFile(LastOpen);
}

void TAlbumSession::CloseAlbumExecute()
{
    AlbumOpen = false;
    ClearObjects();
    if (OnEnableActions)
        OnEnableActions();
}

void TAlbumSession::QuickstartExecute(const std::string& ProgramDirectory)
{
    const std::string dir = withTrailingSlash(ProgramDirectory);
    // Made as "QuickStart/QuickStart.fvb", looked for in any case.
    const std::string existing = resolvePath(dir + "QuickStart/Quickstart.fvb");
    if (fileExists(existing)) {
        OpenAlbumFile(existing);
        return;
    }
    if (Album.CreateAlbum(dir + "QuickStart.fvb") == AlbumCreated) {
        Data().CreateAlbumTable(Album.GetPath(apDataBase));
        OpenAlbumFile(Album.GetPath(apAlbumFile));
    }
}

void TAlbumSession::GotoPage(int Page)
{
    if (!AlbumOpen || Page < 1 || Page > MaxAlbumPage)
        return;
    WriteLayoutExecute();
    CurrentPage = Page;
    if (OnPageChanged)
        OnPageChanged(Page);
    LoadPage(Page);
}
