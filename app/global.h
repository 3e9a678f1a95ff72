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
//
// The scale factors and the default page size are the album's page geometry
// (album/pagegeometry.h), which also converts millimetres and pixels.

#include "album/pagegeometry.h"

#include <QDate>
#include <QString>

struct TGlobal : TPageGeometry
{
    QString LastOpen;       // full path of the album file opened last
    QDate LastDate;         // a date kept in the settings file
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
