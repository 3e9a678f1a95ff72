#pragma once
// The program's glyph set: the small pictures of toolbar buttons, menu items
// and the welcome chooser. They are drawn, not loaded, so that every size is
// sharp and every glyph shares one line weight and one palette.

#include <QIcon>
#include <QStringList>

// The glyph of the name (see glyphNames()); a blank icon for an unknown name.
QIcon folivoGlyph(const QString& name);

// Every name folivoGlyph() knows.
QStringList glyphNames();
