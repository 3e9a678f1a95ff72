// The page and editing commands of the session: inserting and deleting
// pages, deleting, duplicating and stacking objects, and undo.
#include "album/session.h"

#include "platform/dialogs.h"

#include <stdexcept>

void TAlbumSession::InsertPageExecute()
{
    Data().InsertPageRecords(CurrentPage);
    ClearObjects();
    // The page shown keeps its size and colour for the new page; its
    // bookmark named the page that moved on, and goes with it.
    PageData.Bookmark.clear();
    Data().LoadBookmarks();
    if (OnEnableActions)
        OnEnableActions();
}

void TAlbumSession::DeletePageExecute()
{
    if (Layer().ObjectCount() > 0
        && Dialogs::instance().message(MessageType::Confirmation,
                                       "This page still contains photos. Do you want to delete it anyway ?",
                                       ButtonYes | ButtonCancel)
               != DialogResult::Yes)
        return;
    Data().DeletePageRecords(CurrentPage);
    ClearObjects();
    Data().LoadBookmarks();
    LoadPage(CurrentPage);
}

void TAlbumSession::EditDelete1Execute()
{
    TVectLayer& layer = Layer();
    for (int i = 0; i < layer.SelectedCount(); ++i)
        layer.SetObjectName(layer.SelectedObject(i), "DEL");
    layer.DeselectAll();

    std::vector<int> handles = HandlesInCreationOrder();
    TLedgerDataSet& t = Data().tb_Images;
    FilterCurrentPage();
    for (auto it = handles.rbegin(); it != handles.rend(); ++it) {
        const int h = *it;
        TfvMoreInfo* M = MoreInfo(h);
        if (layer.GetObjectName(h) != "DEL" || !M || !t.Locate("PK", std::to_string(M->PK)))
            continue;
        // The record goes first: when it cannot be deleted (locked by
        // another Folivo) the object stays on the page with its copy.
        const std::string thumb = t.FieldByName("THUMB").AsString();
        t.Delete();
        Data().Archiver.DeleteStoredFile(2, thumb);
        discardObject(h);
    }
}

bool TAlbumSession::RestackFirstSelected(int Ref, bool Above)
{
    TVectLayer& layer = Layer();
    if (layer.SelectedCount() == 0 || !layer.IsObject(Ref))
        return false;
    const int h = layer.SelectedObject(0);
    if (h == Ref)
        return false;
    if (Above)
        layer.BringAbove(h, Ref);
    else
        layer.SendBelow(h, Ref);
    return true;
}

void TAlbumSession::SendToPage(int Page)
{
    if (Page < 1 || Page > MaxAlbumPage)
        throw std::runtime_error("Page " + std::to_string(Page) + " cannot be shown: objects can be sent to pages 1 to " +
                                 std::to_string(MaxAlbumPage) + ".");
    TVectLayer& layer = Layer();
    std::vector<int> selected;
    for (int i = 0; i < layer.SelectedCount(); ++i)
        selected.push_back(layer.SelectedObject(i));
    // The objects leave the page whatever happens to a later record: an
    // object whose record already names the other page must not stay here.
    auto removeSent = [&] {
        layer.DeselectAll();
        for (int h = layer.RecordCount() - 1; h >= 0; --h)
            if (layer.IsObject(h) && layer.GetObjectName(h) == "DEL")
                discardObject(h);
        if (OnEnableActions)
            OnEnableActions();
    };
    try {
        for (int h : selected) {
            if (TfvMoreInfo* M = MoreInfo(h)) {
                Data().MoveToPage(M->PK, Page);
                layer.SetObjectName(h, "DEL");
            }
        }
    } catch (...) {
        removeSent();
        throw;
    }
    removeSent();
}

void TAlbumSession::EditSelectAll1Execute()
{
    Layer().SelectAll();
}

void TAlbumSession::DuplicateObjectsExecute()
{
    TVectLayer& layer = Layer();
    std::vector<std::string> images;
    for (int i = 0; i < layer.SelectedCount(); ++i)
        if (const TfvMoreInfo* M = MoreInfo(layer.SelectedObject(i)))
            images.push_back(M->Image);
    for (const std::string& image : images)
        AddToPage(image, 0);
}

void TAlbumSession::EditUndo1Execute()
{
    LoadPage(CurrentPage);
}

TfvMoreInfo* TAlbumSession::FirstSelectedInfo()
{
    TVectLayer& layer = Layer();
    return layer.SelectedCount() > 0 ? MoreInfo(layer.SelectedObject(0)) : nullptr;
}

void TAlbumSession::ToFront1Click()
{
    if (Layer().SelectedCount() == 1)
        Layer().BringAbove(Layer().SelectedObject(0), -1);
}

void TAlbumSession::ToBack1Click()
{
    if (Layer().SelectedCount() == 1)
        Layer().SendBelow(Layer().SelectedObject(0), -1);
}

void TAlbumSession::ForwardOne1Click()
{
    if (Layer().SelectedCount() > 0)
        Layer().ShiftInZOrder(Layer().SelectedObject(0), +1);
}

void TAlbumSession::BackOne1Click()
{
    if (Layer().SelectedCount() > 0)
        Layer().ShiftInZOrder(Layer().SelectedObject(0), -1);
}
