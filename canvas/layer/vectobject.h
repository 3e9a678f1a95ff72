#pragma once
// TVectObject: one object over the page bitmap (a photo, a caption, or one of
// the drawing kinds), in page-bitmap pixels. A new layer's template record
// holds the defaults below; AddObject copies it.
//
// Coordinates are inclusive: width = X2 - X1 + 1. Objects may lie partly or
// wholly outside the bitmap. Lines and rulers keep their rectangle as drawn
// (X1, Y1 is the start point); every other kind is kept normalised.

#include "imaging/rasterbitmap.h"

#include <cstdint>
#include <optional>
#include <string>

enum TVectObjectKind : uint8_t {
    okNone = 0,   // nothing is drawn; never hit
    okLine = 1,   // from (X1, Y1) to (X2, Y2) with optional end shapes
    okBox = 2,    // a rectangle
    okEllipse = 3,
    okArc = 4,    // an elliptic arc from StartAngle to EndAngle
    okBitmap = 5, // a pool bitmap stretched to the rectangle (photos and captions)
    okText = 6,   // Text in Font, clipped to the rectangle
    okRuler = 7,  // a measuring ruler from (X1, Y1) to (X2, Y2)
};

// Style is a set of these bits.
enum TVectObjectStyle : uint8_t {
    osSelectable = 1, // found by a click; clearing it also deselects the object
    osMoveable = 2,   // a move drag moves it
    osSizeable = 4,   // a grip drag resizes it
    osVisible = 8,    // drawn; an invisible object can still be selected and moved
};
// What the application gives its objects: photos all four, captions all but osSizeable.
constexpr uint8_t PhotoStyle = osSelectable | osMoveable | osSizeable | osVisible; // 15
constexpr uint8_t CaptionStyle = osSelectable | osMoveable | osVisible;            // 11

// Units of the measuring tools and rulers.
enum TRSUnits : uint8_t {
    rsuPIXELS,
    rsuINCHES,
    rsuKM,
    rsuMETERS,
    rsuCENTIMETERS,
    rsuMILLIMETERS,
    rsuMICRONS,
    rsuNANOMETERS
};
// The label of a unit: "pixels", "inches", "km", "mt", "cm", "mm", "microns", "nanometers".
const char* unitLabel(TRSUnits unit);

// Pen and brush styles as the drawing code understands them.
enum TVectPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TVectBrushStyle : uint8_t {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};

// A logical font as text objects keep it: 60 bytes laid out as the platform
// record that caption and album files written elsewhere know.
//   offset size field
//   0      4    Height      character height in pixels; negative: em height
//   4      4    Width       average width, 0 for the face's own
//   8      4    Escapement  tenths of a degree
//   12     4    Orientation tenths of a degree
//   16     4    Weight      400 normal, 700 bold
//   20     1    Italic, 21 Underline, 22 StrikeOut, 23 CharSet,
//   24     1    OutPrecision, 25 ClipPrecision, 26 Quality, 27 PitchAndFamily
//   28     32   FaceName    zero-terminated
struct TVectFont
{
    int32_t Height = -11;
    int32_t Width = 0;
    int32_t Escapement = 0;
    int32_t Orientation = 0;
    int32_t Weight = 400;
    uint8_t Italic = 0, Underline = 0, StrikeOut = 0, CharSet = 1;
    uint8_t OutPrecision = 0, ClipPrecision = 0, Quality = 0, PitchAndFamily = 0;
    char FaceName[32] = "Arial";

    bool operator==(const TVectFont&) const = default;
};
static_assert(sizeof(TVectFont) == 60, "the font record is 60 bytes");

// The caller's data carried by an object; the layer never owns or frees it.
// Resizing a bitmap object with its proportions kept asks it for the size of
// the object's source picture.
class TVectUserData
{
public:
    virtual ~TVectUserData() = default;
    // The source picture's width and height; false when unknown.
    virtual bool sourceSize(int& width, int& height) const
    {
        (void)width;
        (void)height;
        return false;
    }
};

struct TVectObject
{
    int32_t X1 = 0;
    int32_t Y1 = 0;
    int32_t X2 = 63;
    int32_t Y2 = 63;
    uint8_t Kind = okNone;
    uint8_t StartShape = 0; // lines: 0 none, 1 and 2 two arrow forms
    uint8_t EndShape = 0;
    int32_t ShapeWidth = 10;  // lines: width of the end shapes
    int32_t ShapeHeight = 20; // lines: length of the end shapes
    TColor PenColor = 0;      // outline and text colour; the canvas font's black
    uint8_t PenStyle = psSolid;
    int32_t PenWidth = 1; // bitmap pixels
    TColor BrushColor = 0xFFFFFF;
    uint8_t BrushStyle = bsClear;
    double StartAngle = 0;                 // arcs, radians
    double EndAngle = 6.283185307179586;   // 2 pi
    int32_t BitmapIndex = -1;              // into the bitmap pool, -1 for none
    std::optional<std::string> Text;       // text objects
    std::optional<TVectFont> Font;         // text objects
    uint8_t TextAlign = 0;
    std::string Name;                      // the caller's free text ("CHG", "DEL")
    TVectUserData* UserData = nullptr;     // not owned
    uint8_t Style = PhotoStyle;
    uint8_t RulerUnit = rsuPIXELS;
    uint8_t RulerDigits = 2;

    int Width() const { return X2 - X1 + 1; }
    int Height() const { return Y2 - Y1 + 1; }
    // Lines and rulers keep their direction; their rectangle is not normalised.
    bool keepsDirection() const { return Kind == okLine || Kind == okRuler; }
    bool has(uint8_t styleBit) const { return (Style & styleBit) != 0; }
};
