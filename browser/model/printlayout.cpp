/*
 * Turns a photo size in millimetres into a centred device-pixel rectangle on an A4 sheet, and
 * works out the proportional other side for the size fields as text.
 */
#include "browser/model/printlayout.h"

#include "platform/rounding.h"

#include <cstdio>

TPrintRect photoPrintRect(bool landscape, double widthMM, double heightMM, int physicalWidth, int physicalHeight,
                          int offsetX, int offsetY)
{
    const double pageW = landscape ? 297 : 210;
    const double pageH = landscape ? 210 : 297;
    const double sx = physicalWidth / pageW;
    const double sy = physicalHeight / pageH;
    TPrintRect r;
    r.leftMM = (pageW - widthMM) / 2;
    r.topMM = (pageH - heightMM) / 2;
    // Example: portrait, 100 mm wide, physical width 4960 px: sx = 4960 / 210 ≈ 23.619, leftMM =
    // 55, 1299.05 rounds to 1299, minus offsetX.
    r.left = roundEven(sx * r.leftMM) - offsetX;
    r.top = roundEven(sy * r.topMM) - offsetY;
    r.right = roundEven(sx * (r.leftMM + widthMM)) - offsetX;
    r.bottom = roundEven(sy * (r.topMM + heightMM)) - offsetY;
    return r;
}

std::string proportionalSide(double value, int pictureSide, int pictureOtherSide)
{
    char buf[64];
    // Example: value 150 for a 4000-pixel side with 3000 on the other side gives 150 × 3000 / 4000
    // = "112.5".
    std::snprintf(buf, sizeof buf, "%.15g", value * pictureOtherSide / pictureSide);
    return buf;
}
