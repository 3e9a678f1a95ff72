/*
 * Maps a caption's stored face name and colours to Qt font and colour objects for drawing.
 * CaptionFontFamily tries, in order, an alias's installed family, the name itself among installed
 * families, the default family, and finally the name as given. CaptionQFont builds on that family,
 * and CaptionQColor unpacks the RGB that CaptionColorRGB returns.
 */
#include "caption/captionfont.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <stdexcept>

namespace {

const QString DefaultFamily = QStringLiteral("Liberation Sans");

struct FaceAlias
{
    const char* name;
    const char* family;
};

// Windows faces and the installed faces with the same metrics.
const FaceAlias Aliases[] = {
    {"Arial", "Liberation Sans"},
    {"Arial Narrow", "Liberation Sans Narrow"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
};

// The installed family of that name, compared without regard to case.
QString installedFamily(const QString& name)
{
    for (const QString& family : QFontDatabase::families())
        if (family.compare(name, Qt::CaseInsensitive) == 0)
            return family;
    return {};
}

} // namespace

QString CaptionFontFamily(const std::string& Name)
{
    // The font database needs a GUI application, so without one this raises std::logic_error
    // instead of querying it.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw std::logic_error("Captions are drawn only while a QGuiApplication exists.");
    const QString name = QString::fromStdString(Name).trimmed();
    for (const FaceAlias& a : Aliases) {
        if (name.compare(QLatin1String(a.name), Qt::CaseInsensitive) == 0) {
            if (const QString f = installedFamily(QLatin1String(a.family)); !f.isEmpty())
                return f;
            // An alias whose family is not installed falls through to looking up the name itself.
            break;
        }
    }
    if (const QString f = installedFamily(name); !f.isEmpty())
        return f;
    if (const QString f = installedFamily(DefaultFamily); !f.isEmpty())
        return f;
    // When neither the name nor the default family is installed, the raw name is returned and Qt
    // picks its own substitute.
    return name;
}

QFont CaptionQFont(const TCaptionFont& Font)
{
    QFont f;
    f.setFamilies({CaptionFontFamily(Font.Name)});
    f.setBold(Font.Bold);
    f.setItalic(Font.Italic);
    f.setUnderline(Font.Underline);
    f.setStrikeOut(Font.StrikeOut);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QColor CaptionQColor(uint32_t Color)
{
    const uint32_t c = CaptionColorRGB(Color);
    // Red is in the low byte: 0x0000FF gives QColor(255, 0, 0).
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
