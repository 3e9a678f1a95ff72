/*
 * Keeps the global settings record and moves it to and from the settings file. Dates are written
 * in the user's short date format and numbers as their shortest decimal text.
 */
#include "app/global.h"

#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/qt/qtstring.h"

#include <QLocale>
#include <charconv>
#include <cmath>

TGlobal Global;

QString SettingsFileName()
{
    return qs(resolvePath(configDirectory() + "Folivo.ini"));
}

QString FloatToStr(double value)
{
    char buf[64];
    // std::to_chars without a format gives the shortest text that reads back as the same double,
    // with no trailing zeros.
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

QString DateToShortText(const QDate& date)
{
    return QLocale().toString(date, QLocale::ShortFormat);
}

QDate ShortTextToDate(const QString& text)
{
    const QLocale locale;
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QDate d = locale.toDate(text.trimmed(), format);
    if (!d.isValid())
        return d;
    // A format with a two-digit year reads 1900 + yy; take the year within
    // fifty years of today instead.
    if (!format.contains("yyyy") && format.contains("yy")) {
        const int thisYear = QDate::currentDate().year();
        // Example: if this year were 2040, a text read as 1985 is below 1990 and becomes 2085,
        // while one read as 1995 stays.
        while (d.year() < thisYear - 50)
            d = d.addYears(100);
        while (d.year() >= thisYear + 50)
            d = d.addYears(-100);
    }
    return d;
}

void ReadSettings()
{
    const ProfileFile ini(ss(SettingsFileName()));
    Global.LastOpen = qs(ini.readString("GLOBAL", "LASTOPEN", ""));
    const QString dateText = qs(ini.readString("GLOBAL", "LASTDATE", ""));
    // An empty or unparsable date falls back to today.
    const QDate date = dateText.isEmpty() ? QDate() : ShortTextToDate(dateText);
    Global.LastDate = date.isValid() ? date : QDate::currentDate();
    // Assigns only the TPageGeometry base of Global, so the page geometry returns to its defaults
    // without touching LastOpen or LastDate.
    static_cast<TPageGeometry&>(Global) = TPageGeometry();
}

void WriteSettings()
{
    const QString file = SettingsFileName();
    makeDirectories(directoryOf(ss(file)));
    ProfileFile ini(ss(file));
    ini.writeString("GLOBAL", "LASTOPEN", ss(Global.LastOpen));
    ini.writeString("GLOBAL", "LASTDATE", ss(DateToShortText(Global.LastDate)));
    ini.writeString("DEFAULTS", "PAGEWIDTH", ss(FloatToStr(Global.PageWidth)));
    ini.writeString("DEFAULTS", "PAGEHEIGHT", ss(FloatToStr(Global.PageHeight)));
}
