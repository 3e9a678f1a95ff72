#pragma once
// Caption files: the text and look of a caption placed on a page, kept in a
// small profile (INI) file of its own in the album's Images store under a
// store name ending in ".txt".
//
//   [FONT]
//   Name=Arial                face name
//   Size=10                   size: the height of a line in millimetres on the page
//   COLOR=0                   text colour, signed decimal, red in the low byte
//   BACKCOLOR=16777215        background colour, same form
//   STYLE=fsBoldfsUnderline   "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut" run together
//   [GENERAL]
//   Lines=2                   number of text lines
//   [BODY]
//   0=first line              one key per line, numbered from 0
//   1=second line
//
// Reading follows the profile-file rules (names without regard to case,
// values trimmed, at most 2047 characters, integers as decimal, "$" hex or
// "0x" hex, anything else the default). A missing file or entry reads as
// its default. Writing replaces the entries one by one and erases nothing,
// so "BODY" keys beyond a shorter new text stay in the file unread.
//
// Text: a caption whose text all has Windows-1252 bytes (and reads back the
// same from them) is written in Windows-1252, so the file stays an 8-bit INI
// file for the programs that read it so; any other caption is written wholly
// in UTF-8, and so is every caption written into a file that starts with a
// UTF-8 byte order mark. Reading takes UTF-8 where the bytes are valid UTF-8
// and Windows-1252 elsewhere. A line with blanks at either end, or that is
// enclosed in a pair of matching quotes, is written inside double quotes,
// which the reader removes, so such lines keep their text.

#include <cstdint>
#include <string>
#include <vector>

struct TCaptionFont
{
    std::string Name = "Arial";
    int Size = 10;
    uint32_t Color = 0; // red in the low byte
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
};

struct TCaption
{
    TCaptionFont Font;
    std::vector<std::string> Lines;
    uint32_t BackColor = 0xFFFFFF;
};

// No caption can show more lines than this (each is at least one pixel
// high); a file claiming more is read as this many.
constexpr int MaxCaptionLines = 65535;

// Reads a caption file; a missing file gives the default caption (no text,
// "Arial" 10, black on white, no style).
TCaption ReadCaptionFile(const std::string& FileName);

// Writes a caption file, creating it when missing. Throws ProfileWriteError
// "Unable to write to <FileName>" when an entry cannot be written (the entries
// written before stay written), and std::runtime_error before writing anything
// when a line is longer than the 2047 characters a reader takes.
void WriteCaptionFile(const TCaption& Caption, const std::string& FileName);

// The style names of a font run together in their fixed order: bold and
// underline give "fsBoldfsUnderline", no style an empty text.
std::string CaptionStyleNames(const TCaptionFont& Font);

// The colour a stored colour value shows (red in the low byte). A value with
// the top bit set (negative in the file) names a system colour by its index
// in the low byte, as files written on Windows may hold the window text or
// window background colour, and gives that colour's usual value; any other
// top byte is ignored.
uint32_t CaptionColorRGB(uint32_t Color);
