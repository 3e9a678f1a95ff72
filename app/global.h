#pragma once
// The handful of values that outlive a run or fix the geometry of every page,
// and the settings file "Folivo.ini" they are kept in.
//
// Folivo.ini (in the configuration folder, see configDirectory()):
//   [GLOBAL]   LASTOPEN  the album file opened last, as is
//              LASTDATE  a date in the user's short date format; read and
//                        written back unchanged
//   [DEFAULTS] PAGEWIDTH, PAGEHEIGHT  the default page size in millimetres,
//                        written as the shortest decimal text; never read
//                        back: the defaults are fixed at 297 x 210 mm.

#include <QDate>
#include <QString>

struct TGlobal
{
    QString LastOpen;       // full path of the album file opened last
    QDate LastDate;         // a date kept in the settings file
    double ScaleY = 0;      // canvas pixels per millimetre, vertical
    double ScaleX = 0;      // canvas pixels per millimetre, horizontal
    double PageWidth = 0;   // default page width, millimetres
    double PageHeight = 0;  // default page height, millimetres
};

extern TGlobal Global;

// Full path of the settings file.
QString SettingsFileName();

// Fills Global from the settings file; a missing file or key gives the
// default (LastOpen empty, LastDate today). Sets the four constants.
void ReadSettings();

// Writes the four keys from Global, creating the file (and its folder) when
// missing. Throws ProfileWriteError ("Unable to write to <file>") when the
// file cannot be written.
void WriteSettings();

// The shortest decimal text of a number: 297 gives "297", 297.5 "297.5".
QString FloatToStr(double value);

// A date in the user's short date format, and back. Two-digit years are
// placed in the hundred years around today. An invalid text gives an
// invalid QDate.
QString DateToShortText(const QDate& date);
QDate ShortTextToDate(const QString& text);

// Millimetres to canvas pixels (rounded, halves to even) and back.
int MMToPixelsX(double mm);
int MMToPixelsY(double mm);
double PixelsToMMX(int pixels);
double PixelsToMMY(int pixels);
