#pragma once
// Rendering a caption: its lines one below the other in the caption's font on
// its background colour, at a scale of pixels per millimetre.
//
// Geometry, all in the target's pixels:
//   cell height h = Round(Size x Scale), halves to even: the whole height of a
//                   line (ascent plus descent), not the font's em size, so a
//                   size-10 caption has 30-pixel lines at the page scale 3.0
//                   whatever its face; the em size is chosen to give exactly h
//                   (h x units per em / (ascent + descent) of the face, with
//                   the Windows line metrics of the face where it has them);
//   width W        = Round of the largest advance width of a line with one
//                   capital "W" appended (a right margin one W wide);
//   height H       = h x the number of lines (an empty line is h high too).
// The caption covers (Left, Top) to (Left + W, Top + H), exclusive: the whole
// rectangle is filled with the background colour, then the lines are drawn
// clipped to it, the first one's cell starting at Top, with no left or top
// margin. A caption does not wrap.
//
// Glyphs are drawn as their outlines, unhinted and without kerning, with the
// painter's antialiasing: the pixels depend only on the font files and Qt's
// rasteriser, never on the screen's hinting or subpixel settings, so a
// caption renders the same on every machine with the same fonts. Characters
// the caption's face lacks come from other installed faces, as Qt chooses
// them. The faces are those of captionfont.h.
//
// A size below 1 renders as the default size 10. Rendering needs a
// QGuiApplication (the offscreen platform will do).

#include "caption/captionfile.h"
#include "imaging/rasterbitmap.h"

#include <QRect>
#include <QSize>

#include <string>

class QPainter;

// Sizes Bitmap to the caption (24 bits) and renders it at (0, 0). Throws
// std::runtime_error when the caption is larger than a bitmap may be.
void RenderCaption(const std::string& FileName, TRasterBitmap& Bitmap, double Scale);

// Draws onto any painter (an image's, a printer's, a PDF's) at Scale with the
// top-left corner at (Left, Top) in the painter's device pixels; returns the
// rectangle drawn.
QRect RenderCaption(const std::string& FileName, QPainter& Canvas, double Scale, int Top, int Left);

// The same for a caption already read.
void RenderCaption(const TCaption& Caption, TRasterBitmap& Bitmap, double Scale);
QRect RenderCaption(const TCaption& Caption, QPainter& Canvas, double Scale, int Top, int Left);

// The size RenderCaption gives the caption at Scale, without drawing.
QSize CaptionSize(const TCaption& Caption, double Scale);

// Round(Size x Scale): the height of each line in pixels.
int CaptionCellHeight(const TCaptionFont& Font, double Scale);
