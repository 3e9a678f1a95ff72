#pragma once
// The face and colours a caption is drawn with, the same in the editor and in
// every rendering.
//
// Face names come from caption files written on any machine. So that a
// caption renders to the same pixels wherever the same font files are
// installed, the names of the common Windows faces map to their
// metric-compatible Liberation faces (same advance widths and line heights)
// whether or not a face of the name itself is installed: "Arial" is drawn as
// "Liberation Sans", "Times New Roman" as "Liberation Serif", "Courier New" as
// "Liberation Mono", "Arial Narrow" as "Liberation Sans Narrow". Any other
// name is looked up among the installed families without regard to case; a
// face the machine lacks is drawn as "Liberation Sans", like the default
// "Arial", rather than as whatever fontconfig would substitute. Only when
// Liberation Sans itself is missing does fontconfig's own choice apply.
//
// These functions need a QGuiApplication.

#include "caption/captionfile.h"

#include <QColor>
#include <QFont>
#include <QString>

// The installed family a caption's face name is drawn with.
QString CaptionFontFamily(const std::string& Name);

// A font of that family with the caption's bold and italic, without hinting
// or kerning (glyphs keep their design widths at every size); its size is
// left to the caller. Underline and strike-out are set too, for showing the
// font in a text box.
QFont CaptionQFont(const TCaptionFont& Font);

// A stored colour as Qt's colour (see CaptionColorRGB).
QColor CaptionQColor(uint32_t Color);
