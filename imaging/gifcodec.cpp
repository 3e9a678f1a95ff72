// GIF through giflib. Reading takes the first picture of the file and places
// it on the logical screen, which is filled with the background colour where
// the picture does not reach or is transparent. A black-and-white picture that
// covers the screen without transparency stays 1-bit.
//
// Writing: a 1-bit bitmap gets a black/white palette; a 24-bit one its exact
// colours when it has at most 256, else a median-cut palette of 256 colours
// built over a 32 x 32 x 32 histogram (each histogram cell is mapped to the
// colour of the box it falls in).
#include "imaging/rastercodecs.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include <gif_lib.h>

namespace {

// A memory source handed to giflib through UserData; pos counts the bytes already handed out and
// never exceeds size.
struct Input
{
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// Copies up to n bytes from the current position. Near the end it returns fewer, and 0 once every
// byte is used, which giflib takes as the data running out.
int readInput(GifFileType* gif, GifByteType* buf, int n)
{
    auto* in = static_cast<Input*>(gif->UserData);
    if (n <= 0)
        return 0;
    const size_t take = std::min<size_t>(size_t(n), in->size - in->pos);
    std::memcpy(buf, in->data + in->pos, take);
    in->pos += take;
    return int(take);
}

// Deleter that makes every early return from decodeGIF close the giflib reader; the close error is
// ignored.
struct GifCloser {
    void operator()(GifFileType* g) const
    {
        int err = 0;
        DGifCloseFile(g, &err);
    }
};

std::string gifError(int code)
{
    const char* text = GifErrorString(code);
    return text ? text : "unknown error";
}

// Interlaced GIF rows arrive in four passes: every 8th row from 0, every 8th from 4, every 4th
// from 2, then every 2nd from 1.
const int InterlaceStart[4] = {0, 4, 2, 1};
const int InterlaceStep[4] = {8, 8, 4, 2};

} // namespace

bool decodeGIF(const uint8_t* data, size_t size, TRasterBitmap& out, CodecContext& ctx)
{
    // Only the "GIF" part of the six-byte signature is checked here; the version is left to
    // giflib.
    if (size < 6 || std::memcmp(data, "GIF", 3) != 0)
        return ctx.fail("Not a GIF file (bad signature)");
    Input in{data, size, 0};
    int err = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&in, readInput, &err));
    if (!gif)
        return ctx.fail("Damaged GIF file: " + gifError(err));
    GifFileType* g = gif.get();
    // Set from a Graphic Control Extension that comes before the first picture; -1 means no index
    // is transparent.
    int transparent = -1;
    // Records are read until the first image descriptor. Extensions are consumed and other record
    // kinds skipped, and reaching the end of the file first is an error.
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(g, &type) == GIF_ERROR)
            return ctx.fail("Damaged GIF file: " + gifError(g->Error));
        if (type == TERMINATE_RECORD_TYPE)
            return ctx.fail("The GIF file holds no picture");
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(g, &code, &ext) == GIF_ERROR)
                return ctx.fail("Damaged GIF file: " + gifError(g->Error));
            // ext[0] is the length of the first sub-block, and a graphics control block needs at
            // least 4 bytes.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK)
                    transparent = gcb.TransparentColor;
            }
            // The remaining sub-blocks must be read off even when unused, so the reader stands at
            // the next record.
            while (ext) {
                if (DGifGetExtensionNext(g, &ext) == GIF_ERROR)
                    return ctx.fail("Damaged GIF file: " + gifError(g->Error));
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(g) == GIF_ERROR)
            return ctx.fail("Damaged GIF file: " + gifError(g->Error));
        break;
    }
    const GifImageDesc& desc = g->Image;
    // A local colour table takes precedence over the global one; without either the indexes cannot
    // be turned into colours.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : g->SColorMap;
    if (!map || map->ColorCount <= 0 || map->ColorCount > 256)
        return ctx.fail("Damaged GIF file: no colour table");
    if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0)
        return ctx.fail("Damaged GIF file: bad picture size");
    // The screen grows to hold a picture that reaches past the declared screen. For example, a 100
    // x 50 screen with a 40-wide picture at left 80 becomes 120 x 50. The sum is done in 64 bits
    // so Left + Width cannot overflow.
    const int64_t screenW = std::max<int64_t>(g->SWidth, int64_t(desc.Left) + desc.Width);
    const int64_t screenH = std::max<int64_t>(g->SHeight, int64_t(desc.Top) + desc.Height);
    if (!TRasterBitmap::sizeAllowed(screenW, screenH))
        return ctx.fail("The picture is too large (" + std::to_string(screenW) + " x " + std::to_string(screenH) + " pixels)");

    codec::Palette pal;
    pal.count = map->ColorCount;
    for (int i = 0; i < pal.count; ++i) {
        pal.r[i] = map->Colors[i].Red;
        pal.g[i] = map->Colors[i].Green;
        pal.b[i] = map->Colors[i].Blue;
    }
    bool inverted = false;
    // 1-bit output is chosen only when no background can show: no transparent index, and the
    // picture covers the whole screen from 0,0.
    const bool oneBit = transparent < 0 && desc.Left == 0 && desc.Top == 0 && desc.Width == screenW
        && desc.Height == screenH && pal.isBlackWhite(inverted);
    if (!codec::plausibleSize(screenW, screenH, size, ctx)
        || !codec::allocate(out, screenW, screenH, oneBit ? TPixelFormat::pf1bit : TPixelFormat::pf24bit, ctx))
        return false;
    // Pixels the picture leaves uncovered, or marks transparent, keep this background colour.
    if (!oneBit)
        out.fill(ctx.background);

    std::vector<GifPixelType> line(static_cast<size_t>(desc.Width));
    const int passes = desc.Interlace ? 4 : 1;
    int done = 0;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = desc.Interlace ? InterlaceStart[pass] : 0;
        const int step = desc.Interlace ? InterlaceStep[pass] : 1;
        for (int y = start; y < desc.Height; y += step) {
            if (DGifGetLine(g, line.data(), desc.Width) == GIF_ERROR)
                return ctx.fail("Damaged GIF file: " + gifError(g->Error));
            // Picture rows are shifted down by Top on the screen; in 1-bit mode Left is 0, so x
            // needs no shift there.
            uint8_t* row = out.scanLine(desc.Top + y);
            for (int x = 0; x < desc.Width; ++x) {
                const int index = line[size_t(x)];
                if (oneBit) {
                    // Index 1 gives a set bit and index 0 a clear one, and inverted, as
                    // isBlackWhite reported it, swaps the two.
                    codec::setBit(row, x, (index == 1) != inverted);
                    continue;
                }
                // Transparent pixels and indexes past the colour table leave the background
                // showing.
                if (index == transparent || index >= pal.count)
                    continue;
                uint8_t* d = row + (desc.Left + x) * 3;
                // Bitmap pixels are stored blue, green, red.
                d[0] = pal.b[index];
                d[1] = pal.g[index];
                d[2] = pal.r[index];
            }
            // done counts rows over all passes, so progress reaches 100 only with the last row
            // read, interlaced or not. For example, a height of 10 reports 10, 20, ... 100.
            ctx.report(int(int64_t(++done) * 100 / desc.Height));
        }
    }
    ctx.info.Format = "GIF";
    ctx.info.Width = int(screenW);
    ctx.info.Height = int(screenH);
    // This is the depth of the GIF's colour table, not of the bitmap produced.
    ctx.info.BitsPerPixel = map->BitsPerPixel;
    ctx.info.ColorSpace = "Palette";
    ctx.info.Progressive = desc.Interlace;
    return true;
}

// ---------------------------------------------------------------- writing

namespace {

// Appends giflib's output to the buffer. A failed allocation returns 0, which giflib treats as a
// short write.
int writeOutput(GifFileType* gif, const GifByteType* buf, int n)
{
    auto* sink = static_cast<ByteBuffer*>(gif->UserData);
    try {
        sink->insert(sink->end(), buf, buf + n);
    } catch (...) {
        return 0;
    }
    return n;
}

// A box of histogram cells, with count the number of pixels in its cells.
struct Box
{
    int lo[3], hi[3]; // inclusive histogram cell ranges (r, g, b)
    uint64_t count;
};

// Packs 5-bit r, g, b into a 15-bit histogram index; for example, (1, 2, 3) gives 1024 + 64 + 3 =
// 1091.
inline int cellOf(int r, int g, int b) { return (r << 10) | (g << 5) | b; }

// Median cut over a 5-bit-per-channel histogram. Fills palette and the cell
// to palette-index table.
void medianCut(const std::vector<uint32_t>& hist, const std::vector<uint64_t>& sums, codec::Palette& pal,
               std::vector<uint8_t>& lut)
{
    // Recounts the box's pixels and narrows its bounds to the occupied cells; an empty box keeps
    // its bounds with count 0.
    auto shrink = [&](Box& box) {
        int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
        box.count = 0;
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    const uint32_t n = hist[size_t(cellOf(r, g, b))];
                    if (!n)
                        continue;
                    box.count += n;
                    const int v[3] = {r, g, b};
                    for (int k = 0; k < 3; ++k) {
                        lo[k] = std::min(lo[k], v[k]);
                        hi[k] = std::max(hi[k], v[k]);
                    }
                }
        if (box.count)
            for (int k = 0; k < 3; ++k) {
                box.lo[k] = lo[k];
                box.hi[k] = hi[k];
            }
    };
    std::vector<Box> boxes;
    Box all{{0, 0, 0}, {31, 31, 31}, 0};
    shrink(all);
    boxes.push_back(all);
    // Splitting stops at 256 boxes or when no box spans more than one cell, so pal.count can end
    // below 256.
    while (boxes.size() < 256) {
        // Split the most populated box that still spans more than one cell.
        int pick = -1;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            const bool splittable = b.hi[0] > b.lo[0] || b.hi[1] > b.lo[1] || b.hi[2] > b.lo[2];
            if (splittable && (pick < 0 || b.count > boxes[size_t(pick)].count))
                pick = int(i);
        }
        if (pick < 0)
            break;
        Box box = boxes[size_t(pick)];
        // The split runs along the side spanning the most cells.
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (box.hi[k] - box.lo[k] > box.hi[axis] - box.lo[axis])
                axis = k;
        // Median along the axis.
        std::vector<uint64_t> slab(32, 0);
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    const int v[3] = {r, g, b};
                    slab[size_t(v[axis])] += hist[size_t(cellOf(r, g, b))];
                }
        uint64_t acc = 0;
        int cut = box.lo[axis];
        // cut is the last value of the lower half and stops at hi - 1, so the upper half's range
        // is never empty. Example: slabs 5, 1, 1, 5 over 0..3 with count 12. At v=0, acc is 5,
        // under half; at v=1, acc is 6, which reaches half. So cut is 1 and the halves are 0..1
        // and 2..3.
        for (int v = box.lo[axis]; v < box.hi[axis]; ++v) {
            acc += slab[size_t(v)];
            cut = v;
            if (acc * 2 >= box.count)
                break;
        }
        // The halves share no cell and shrinking only narrows them, so each cell lies in at most
        // one box and gets one lut index.
        Box a = box, b = box;
        a.hi[axis] = cut;
        b.lo[axis] = cut + 1;
        shrink(a);
        shrink(b);
        boxes[size_t(pick)] = a;
        boxes.push_back(b);
    }
    pal.count = int(boxes.size());
    // Every occupied cell stays inside some box, so every pixel's cell gets a palette index; only
    // unoccupied cells outside all boxes keep index 0.
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& box = boxes[i];
        uint64_t sr = 0, sg = 0, sb = 0, n = 0;
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    const size_t c = size_t(cellOf(r, g, b));
                    lut[c] = uint8_t(i);
                    n += hist[c];
                    sr += sums[c * 3];
                    sg += sums[c * 3 + 1];
                    sb += sums[c * 3 + 2];
                }
        // A palette colour is the rounded mean of the full 8-bit values of the box's pixels, not
        // the cell centre; an empty box leaves its entry as it was.
        if (n) {
            pal.r[i] = uint8_t((sr + n / 2) / n);
            pal.g[i] = uint8_t((sg + n / 2) / n);
            pal.b[i] = uint8_t((sb + n / 2) / n);
        }
    }
}

} // namespace

bool encodeGIF(const TRasterBitmap& bmp, ByteBuffer& out, CodecContext& ctx)
{
    const int w = bmp.width(), h = bmp.height();
    codec::Palette pal;
    // One palette index per pixel, row after row, with w bytes per row.
    std::vector<uint8_t> indexes(size_t(w) * h);
    if (bmp.is1()) {
        pal.count = 2;
        // Set bits become index 1, which is white.
        pal.r[1] = pal.g[1] = pal.b[1] = 255;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                indexes[size_t(y) * w + x] = codec::getBit(bmp.scanLine(y), x) ? 1 : 0;
    } else {
        // Exact colours when there are few enough.
        std::unordered_map<uint32_t, uint8_t> exact;
        bool fits = true;
        for (int y = 0; y < h && fits; ++y) {
            const uint8_t* s = bmp.scanLine(y);
            for (int x = 0; x < w; ++x) {
                // The key packs the stored blue, green and red bytes.
                const uint32_t key = uint32_t(s[x * 3]) | (uint32_t(s[x * 3 + 1]) << 8) | (uint32_t(s[x * 3 + 2]) << 16);
                auto it = exact.find(key);
                if (it == exact.end()) {
                    // A 257th distinct colour ends the exact attempt; the indexes filled so far
                    // are all rewritten by the median-cut pass.
                    if (exact.size() == 256) {
                        fits = false;
                        break;
                    }
                    const int i = int(exact.size());
                    it = exact.emplace(key, uint8_t(i)).first;
                    pal.b[i] = s[x * 3];
                    pal.g[i] = s[x * 3 + 1];
                    pal.r[i] = s[x * 3 + 2];
                }
                indexes[size_t(y) * w + x] = it->second;
            }
        }
        if (fits) {
            // A one-colour picture still gets a two-entry palette.
            pal.count = std::max<int>(2, int(exact.size()));
        } else {
            std::vector<uint32_t> hist(32768, 0);
            std::vector<uint64_t> sums(32768 * 3, 0);
            for (int y = 0; y < h; ++y) {
                const uint8_t* s = bmp.scanLine(y);
                for (int x = 0; x < w; ++x) {
                    // Cells are indexed by the top 5 bits of red, green and blue, while sums keep
                    // the full values in r, g, b order for averaging.
                    const size_t c = size_t(cellOf(s[x * 3 + 2] >> 3, s[x * 3 + 1] >> 3, s[x * 3] >> 3));
                    hist[c]++;
                    sums[c * 3] += s[x * 3 + 2];
                    sums[c * 3 + 1] += s[x * 3 + 1];
                    sums[c * 3 + 2] += s[x * 3];
                }
            }
            std::vector<uint8_t> lut(32768, 0);
            medianCut(hist, sums, pal, lut);
            for (int y = 0; y < h; ++y) {
                const uint8_t* s = bmp.scanLine(y);
                for (int x = 0; x < w; ++x)
                    indexes[size_t(y) * w + x] = lut[size_t(cellOf(s[x * 3 + 2] >> 3, s[x * 3 + 1] >> 3, s[x * 3] >> 3))];
            }
        }
    }
    // A GIF colour table holds a power of two entries: 5 colours make an 8-entry table, and 256
    // stay 256.
    int mapSize = 2;
    while (mapSize < pal.count)
        mapSize *= 2;
    std::vector<GifColorType> colors(static_cast<size_t>(mapSize));
    for (int i = 0; i < mapSize; ++i)
        colors[size_t(i)] = GifColorType{pal.r[i], pal.g[i], pal.b[i]};

    int err = 0;
    out.clear();
    GifFileType* g = EGifOpen(&out, writeOutput, &err);
    if (!g)
        return ctx.fail("GIF writer could not start: " + gifError(err));
    ColorMapObject* map = GifMakeMapObject(mapSize, colors.data());
    // Declares a screen of the bitmap's size with colour resolution 8 and background index 0. One
    // non-interlaced picture at 0,0 follows, using the global table.
    bool ok = map && EGifPutScreenDesc(g, w, h, 8, 0, map) != GIF_ERROR
        && EGifPutImageDesc(g, 0, 0, w, h, false, nullptr) != GIF_ERROR;
    // Lines stop at the first failure, and its giflib error is kept before closing.
    for (int y = 0; ok && y < h; ++y) {
        ok = EGifPutLine(g, indexes.data() + size_t(y) * w, w) != GIF_ERROR;
        ctx.report(int(int64_t(y + 1) * 100 / h));
    }
    if (!ok)
        err = g->Error;
    GifFreeMapObject(map);
    int closeErr = 0;
    // The writer is closed on every path after opening. A close error is reported only when
    // nothing failed earlier, so the first error is the one given.
    if (EGifCloseFile(g, &closeErr) == GIF_ERROR && ok) {
        ok = false;
        err = closeErr;
    }
    if (!ok)
        return ctx.fail("GIF writing failed: " + gifError(err));
    return true;
}
