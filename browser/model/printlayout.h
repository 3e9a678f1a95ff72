#pragma once
// Where the photo browser prints one photo: a W x H millimetre rectangle
// centred on an A4 sheet, in the printer's device pixels.
//
// The sheet is 297 x 210 mm in landscape and 210 x 297 mm in portrait. With
// the printer's physical page size and the offset of its printable area (all
// in device pixels), scale x = physical width / sheet width (pixels per mm)
// and likewise y; the rectangle's left = (sheet width - W) / 2, top =
// (sheet height - H) / 2, and each edge in device pixels is
// round(scale x edge in mm) - physical offset, halves to even.

#include <string>

struct TPrintRect
{
    int left = 0, top = 0, right = 0, bottom = 0;
    double leftMM = 0, topMM = 0;
};

TPrintRect photoPrintRect(bool landscape, double widthMM, double heightMM, int physicalWidth, int physicalHeight,
                          int offsetX, int offsetY);

// "W" and "H" kept in proportion: the other side for a value and the picture's
// size, written in general form with up to 15 significant digits.
std::string proportionalSide(double value, int pictureSide, int pictureOtherSide);
