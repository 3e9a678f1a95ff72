// Showing a page from the table, placing photos and captions, and writing
// the layout back.
#include "album/pagecopy.h"
#include "caption/rendercaption.h"
#include "imaging/resample.h"
#include "album/session.h"

#include "platform/dialogs.h"
#include "platform/paths.h"

#include <algorithm>

// Restricts tb_Images to the page shown; the Locate calls in the editing and layout code rely on
// this filter.
void TAlbumSession::FilterCurrentPage()
{
    filterPage(CurrentPage);
}

void TAlbumSession::filterPage(int Page)
{
    Data().FilterPage(Page);
}

void TAlbumSession::ApplyPageData(const TPageData& PD)
{
    // Stored first, so WriteLayoutExecute can later write these values back for CurrentPage.
    PageData = PD;
    const TPageGeometry& g = Data().Geometry;
    TRasterBitmap& page = Surface.PageBitmap();
    // Millimetres become pixels through the geometry: 297 x 210 mm at 3 pixels per millimetre
    // gives 891 x 630. Each side is at least 1.
    page.allocate(std::max(1, g.MMToPixelsX(PD.Width)), std::max(1, g.MMToPixelsY(PD.Height)),
                  TPixelFormat::pf24bit, false);
    // Only the low 24 bits of the colour are used.
    page.fill(PD.Color & 0xFFFFFF);
    Surface.PageBitmapChanged();
    if (OnPageDataApplied)
        OnPageDataApplied(PD);
}

// Null when the object has no user data or its data is not a TfvMoreInfo.
TfvMoreInfo* TAlbumSession::MoreInfo(int Handle)
{
    return dynamic_cast<TfvMoreInfo*>(Layer().GetObjectData(Handle));
}

void TAlbumSession::discardObject(int Handle)
{
    TfvMoreInfo* M = MoreInfo(Handle);
    // The layer's pointer is cleared before the record is freed from m_infos, so the layer is
    // never left pointing at a freed record.
    Layer().SetObjectData(Handle, nullptr);
    Layer().DiscardObject(Handle);
    if (M)
        std::erase_if(m_infos, [M](const std::unique_ptr<TfvMoreInfo>& p) { return p.get() == M; });
}

void TAlbumSession::ClearObjects()
{
    TVectLayer& layer = Layer();
    // Every object's data pointer is cleared before m_infos, which owns the records, frees them.
    for (int z = 0; z < layer.ObjectCount(); ++z)
        layer.SetObjectData(layer.ObjectAt(z), nullptr);
    m_infos.clear();
    layer.DiscardAllObjects();
}

std::vector<int> TAlbumSession::HandlesInCreationOrder()
{
    std::vector<int> handles;
    TVectLayer& layer = Layer();
    for (int z = 0; z < layer.ObjectCount(); ++z)
        handles.push_back(layer.ObjectAt(z));
    // Sorting by handle value drops the z-order that ObjectAt gave.
    std::sort(handles.begin(), handles.end());
    return handles;
}

void TAlbumSession::ShowPageRecord(int Page)
{
    TPageData PD;
    // A page without a record gets one written with default values, and those defaults are shown.
    if (!Data().ReadPageData(Page, PD))
        Data().WritePageData(Page, PD);
    ApplyPageData(PD);
}

void TAlbumSession::LoadPage(int Page)
{
    ClearObjects();
    ShowPageRecord(Page);

    const TPageGeometry& g = Data().Geometry;
    TLedgerDataSet& t = Data().tb_Images;
    filterPage(Page);
    // The records are read first: placing may take a while, and nothing of
    // it touches the table.
    struct Record
    {
        std::string image, thumb;
        TPageRect rect;
        int owidth, oheight, pk;
    };
    std::vector<Record> records;
    for (t.First(); !t.Eof(); t.Next()) {
        Record r;
        r.image = t.FieldByName("IMAGE").AsString();
        r.thumb = t.FieldByName("THUMB").AsString();
        // Stored millimetres become canvas pixels: LEFT 10 mm at 3 pixels per millimetre gives 30.
        r.rect = {g.MMToPixelsX(t.FieldByName("LEFT").AsFloat()), g.MMToPixelsY(t.FieldByName("TOP").AsFloat()),
                  g.MMToPixelsX(t.FieldByName("WIDTH").AsFloat()), g.MMToPixelsY(t.FieldByName("HEIGHT").AsFloat())};
        r.owidth = static_cast<int>(t.FieldByName("OWIDTH").AsInteger());
        r.oheight = static_cast<int>(t.FieldByName("OHEIGHT").AsInteger());
        r.pk = static_cast<int>(t.FieldByName("PK").AsInteger());
        records.push_back(std::move(r));
    }
    // An object that cannot be placed returns -1 after its dialog and is skipped, and the rest of
    // the page still loads.
    for (const Record& r : records)
        PlaceObject(r.image, r.thumb, r.rect, r.owidth, r.oheight, r.pk);
    if (OnEnableActions)
        OnEnableActions();
}

int TAlbumSession::PlaceObject(const std::string& Image, const std::string& Thumb, const TPageRect& Rect,
                               int OWidth, int OHeight, int PK)
{
    TPageRect rect = Rect;
    TRasterBitmap B;
    // The page copy, when it is there and can be read.
    bool loaded = false;
    try {
        // RasterIO1 is shared; it is detached after each use so it never keeps pointing at the
        // local bitmap B.
        RasterIO1.SetAttachedBitmap(&B);
        RasterIO1.LoadFromFile(Data().Archiver.FullPath(2, Thumb));
        loaded = !RasterIO1.Failed() && !B.empty();
    } catch (const std::exception&) {
        loaded = false;
    }
    RasterIO1.SetAttachedBitmap(nullptr);

    auto M = std::make_unique<TfvMoreInfo>();
    M->IsText = TfvMoreInfo::IsCaptionName(Image);
    // The stored sizes are used only when the copy loaded and the record has a key. AddToPageAt
    // passes -1 for PK and sizes, so a new object always gets a fresh copy.
    if (loaded && PK != -1 && OWidth != 0 && OHeight != 0) {
        M->OWidth = OWidth;
        M->OHeight = OHeight;
    } else {
        // Made anew from the stored file.
        try {
            const std::string file = Data().Archiver.FullPath(1, Image);
            if (M->IsText) {
                renderCaptionCopy(file, B);
                // A caption keeps the size it renders at, not the rectangle it was asked for.
                rect.Width = B.width();
                rect.Height = B.height();
                M->OWidth = B.width();
                M->OHeight = B.height();
            } else {
                // The photo copy is the rectangle's width. Its height follows the photo's
                // proportions and replaces the rectangle's height, which the default positions
                // leave at -1.
                MakePhotoCopy(RasterIO1, file, std::max(1, rect.Width), B, M->OWidth, M->OHeight);
                rect.Width = B.width();
                rect.Height = B.height();
            }
            RasterIO1.SetAttachedBitmap(&B);
            // Written to place 2 under Thumb, so the next load can read it instead of the
            // full-size file.
            RasterIO1.SaveToFileBMP(Data().Archiver.FullPath(2, Thumb));
            RasterIO1.SetAttachedBitmap(nullptr);
        } catch (const std::exception& e) {
            RasterIO1.SetAttachedBitmap(nullptr);
            // Any failure is shown to the user and no object is placed; the caller sees -1.
            Dialogs::instance().plain(e.what());
            return -1;
        }
    }
    // The size the copy was made at; WriteLayoutExecute remakes the copy when the object's size no
    // longer matches.
    M->ThumbWidth = rect.Width;
    M->ThumbHeight = rect.Height;
    M->Thumb = Thumb;
    M->Image = Image;
    M->PK = PK;
    return addObject(rect, std::move(M), B);
}

int TAlbumSession::addObject(const TPageRect& Rect, std::unique_ptr<TfvMoreInfo> M, const TRasterBitmap& B)
{
    TVectLayer& layer = Layer();
    const uint8_t style = M->IsText ? CaptionObjectStyle : PhotoObjectStyle;
    layer.SetInteraction(viSelectObjects);
    const int h = layer.AddObject();
    layer.SetObjectKind(h, okBitmap);
    layer.SetObjectLeft(h, Rect.Left);
    layer.SetObjectTop(h, Rect.Top);
    layer.SetObjectWidth(h, Rect.Width);
    layer.SetObjectHeight(h, Rect.Height);
    // The layer holds only a raw pointer. Ownership moves to m_infos below, and discardObject and
    // ClearObjects keep the two in step.
    layer.SetObjectData(h, M.get());
    // The names "DEL" and "CHG" are read as marks elsewhere; an empty name carries neither.
    layer.SetObjectName(h, "");
    layer.SetObjectBitmap(h, &B);
    layer.SetObjectStyle(h, style);
    m_infos.push_back(std::move(M));
    return h;
}

void TAlbumSession::renderCaptionCopy(const std::string& File, TRasterBitmap& B)
{
    // A caption file that is not there would render as an empty default
    // caption: that is an error here, as a missing photo is.
    if (!fileExists(File))
        throw std::runtime_error("Cannot open file " + File);
    // Rendered at ScaleY canvas pixels per millimetre.
    RenderCaption(File, B, Data().Geometry.ScaleY);
}

TPageRect TAlbumSession::DefaultPosition(int CascadeIndex) const
{
    // Index -1 is a fixed position in pixels (10, 10, 40 wide), not in millimetres. Height -1
    // leaves the height to the copy's proportions.
    if (CascadeIndex == -1)
        return {10, 10, 40, -1};
    const TPageGeometry& g = Data().Geometry;
    // Each cascade step moves 10 mm right and down. Index 2 gives 30 mm, which is 90 pixels at 3
    // pixels per millimetre, and the width is 80 mm, which is 240 pixels.
    const double x = 10.0 + 10.0 * CascadeIndex;
    return {g.MMToPixelsX(x), g.MMToPixelsY(x), g.MMToPixelsX(80), -1};
}

TPageRect TAlbumSession::DropPosition(int X, int Y, int CascadeIndex) const
{
    const TPageGeometry& g = Data().Geometry;
    // The drop point is held to the page, so a drop on the margin around it
    // still puts the photo where it can be seen and printed.
    const TRasterBitmap& page = Surface.PageBitmap();
    // On a page 891 pixels wide, X = -5 becomes 0 and X = 900 becomes 890.
    X = std::clamp(X, 0, std::max(0, page.width() - 1));
    Y = std::clamp(Y, 0, std::max(0, page.height() - 1));
    const double step = 10.0 * CascadeIndex;
    // The cascade offset is added after clamping, so a later object can still start past the page
    // edge.
    return {X + g.MMToPixelsX(step), Y + g.MMToPixelsY(step), g.MMToPixelsX(80), -1};
}

int TAlbumSession::AddToPage(const std::string& Image, int CascadeIndex)
{
    return AddToPageAt(Image, DefaultPosition(CascadeIndex));
}

int TAlbumSession::AddToPageAt(const std::string& Image, const TPageRect& Rect)
{
    // A name for the page copy; without one the copy cannot be written and
    // the placing below reports it.
    std::string Thumb;
    try {
        const std::string number = Data().Archiver.StoreFile(2, "");
        if (!number.empty())
            Thumb = number + ".bmp";
    } catch (const std::exception&) {
        Thumb.clear();
    }
    // The -1 sizes and key make PlaceObject always build a fresh copy.
    const int h = PlaceObject(Image, Thumb, Rect, -1, -1, -1);
    if (h == -1)
        return -1;
    TfvMoreInfo& M = *MoreInfo(h);
    TVectLayer& layer = Layer();
    TLedgerDataSet& t = Data().tb_Images;
    // An object whose record cannot be written is taken off the page again,
    // so the page never shows what the album does not hold.
    try {
        // The key comes from the counter file ImagePK.cnt in place 1.
        M.PK = std::stoi(Data().Archiver.NextNumber(1, "ImagePK.cnt"));
        t.Append();
        try {
            t.FieldByName("PK").SetAsInteger(M.PK);
            WriteObjectRecord(layer.GetObjectLeft(h), layer.GetObjectTop(h), layer.GetObjectWidth(h),
                              layer.GetObjectHeight(h), M, CurrentPage);
        } catch (...) {
            // Cancelling the Append leaves no half-written record in the table.
            t.Cancel();
            throw;
        }
    } catch (...) {
        // The copy's name is saved before discardObject frees M, since M is that record.
        const std::string thumb = M.Thumb;
        discardObject(h);
        Data().Archiver.DeleteStoredFile(2, thumb);
        throw;
    }
    return h;
}

void TAlbumSession::WriteObjectRecord(int Left, int Top, int Width, int Height, const TfvMoreInfo& M, int Page)
{
    const TPageGeometry& g = Data().Geometry;
    TLedgerDataSet& t = Data().tb_Images;
    // Pixels go back to millimetres by plain division: 240 pixels at 3 pixels per millimetre store
    // 80.
    t.FieldByName("LEFT").SetAsFloat(g.PixelsToMMX(Left));
    t.FieldByName("TOP").SetAsFloat(g.PixelsToMMY(Top));
    t.FieldByName("WIDTH").SetAsFloat(g.PixelsToMMX(Width));
    t.FieldByName("HEIGHT").SetAsFloat(g.PixelsToMMY(Height));
    t.FieldByName("OWIDTH").SetAsFloat(M.OWidth);
    t.FieldByName("OHEIGHT").SetAsFloat(M.OHeight);
    t.FieldByName("IMAGE").SetAsString(M.Image);
    t.FieldByName("THUMB").SetAsString(M.Thumb);
    t.FieldByName("PAGE").SetAsInteger(Page);
    // Post ends the Append or Edit that the caller started; the caller cancels it if this throws.
    t.Post();
}

void TAlbumSession::remakePageCopy(int Handle, TfvMoreInfo& M)
{
    TVectLayer& layer = Layer();
    const int width = std::max(1, layer.GetObjectWidth(Handle));
    TRasterBitmap B;
    // Starts from the object's current bitmap; for a caption that is the only source.
    if (const TRasterBitmap* current = layer.GetObjectBitmap(Handle))
        B = *current;
    // A caption's proportions come from its current bitmap: 300 x 100 resized to width 150 becomes
    // 150 x 50.
    int ow = B.width(), oh = B.height();
    // A caption's file is no picture: its current rendering is stretched.
    if (!M.IsText)
        LoadPhotoAtLeast(RasterIO1, Data().Archiver.FullPath(1, M.Image), width, 0, B, ow, oh);
    // The height follows the proportions, not the object's height, so an object stretched out of
    // shape is drawn from a proportional copy.
    B = resampleBitmap(B, width, ProportionalHeight(ow, oh, width), TResampleFilter::rfNone);
    RasterIO1.SetAttachedBitmap(&B);
    struct Detach
    {
        TRasterIO& io;
        ~Detach() { io.SetAttachedBitmap(nullptr); }
    } detach{RasterIO1};
    RasterIO1.SaveToFileBMP(Data().Archiver.FullPath(2, M.Thumb));
    layer.SetObjectBitmap(Handle, &B);
    // The object's size is recorded, not B's, so the comparison in WriteLayoutExecute matches and
    // the same size is not remade again.
    M.ThumbWidth = layer.GetObjectWidth(Handle);
    M.ThumbHeight = layer.GetObjectHeight(Handle);
}

void TAlbumSession::WriteLayoutExecute()
{
    // A width of 0 means no page data has been applied since construction or album open, so
    // nothing is written.
    if (PageData.Width != 0)
        Data().WritePageData(CurrentPage, PageData);
    TVectLayer& layer = Layer();
    std::vector<int> changed;
    // Only objects marked "CHG" that have a record are written.
    for (int h : HandlesInCreationOrder())
        if (layer.GetObjectName(h) == "CHG" && MoreInfo(h))
            changed.push_back(h);
    if (changed.empty())
        return;

    const int n = static_cast<int>(changed.size());
    // The picture being read or written reports while the layout is written.
    RasterIO1.OnProgress = [this](TRasterComponent*, int percent) { loadProgress(percent); };
    struct StopProgress
    {
        TAlbumSession& s;
        ~StopProgress()
        {
            s.RasterIO1.OnProgress = nullptr;
            if (s.OnLayoutProgress)
                s.OnLayoutProgress(0, 0);
        }
    } stopProgress{*this};
    // Reports 0 of n first; StopProgress reports 0, 0 and drops the reader's callback on every
    // exit.
    if (OnLayoutProgress)
        OnLayoutProgress(0, n);
    TLedgerDataSet& t = Data().tb_Images;
    // Only records of the page shown are written.
    FilterCurrentPage();
    int done = 0;
    for (int h : changed) {
        TfvMoreInfo& M = *MoreInfo(h);
        // An object whose record is not on the filtered page is skipped but still counted toward
        // progress.
        if (t.Locate("PK", std::to_string(M.PK))) {
            t.Edit();
            try {
                WriteObjectRecord(layer.GetObjectLeft(h), layer.GetObjectTop(h), layer.GetObjectWidth(h),
                                  layer.GetObjectHeight(h), M, CurrentPage);
            } catch (...) {
                t.Cancel();
                throw;
            }
            // The copy is remade only when the size changed since it was last made; a move alone
            // rewrites just the record.
            if (layer.GetObjectWidth(h) != M.ThumbWidth || layer.GetObjectHeight(h) != M.ThumbHeight)
                remakePageCopy(h, M);
        }
        if (OnLayoutProgress)
            OnLayoutProgress(++done, n);
    }
}
