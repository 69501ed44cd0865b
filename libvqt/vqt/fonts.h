// Fonts asked for by family name.
//
// A family the machine lacks is otherwise left to the font matcher's own fallback, which may pick
// any installed font, a symbol font among them: the text then shows as a row of stars and
// squares. Vqt::namedFont takes the first of the named families whose font, as the font database
// resolves it, writes Latin and is no symbol font; failing that the machine's font of the generic
// family that the style hint stands for ("sans-serif", "serif", "monospace", ...); failing that
// the application's font. The font it returns names that family and then the generic one, and
// carries the style hint, so no later lookup falls to the matcher's choice. GUI thread; needs the
// application object.
#pragma once

#include <QFont>
#include <QStringList>

namespace Vqt {

// pointSize <= 0 and weight < 0 keep the application font's size and weight.
QFont namedFont(const QStringList& families, QFont::StyleHint hint, int pointSize = -1, int weight = -1,
    bool italic = false);

// The generic family that a style hint stands for: "sans-serif" for the hints without one.
QString genericFamily(QFont::StyleHint hint);

// True when the family that the font database resolves the font to supports the Latin script and
// is no symbol font (one that the database lists for the symbol writing system).
bool fontWritesLatin(const QFont& font);

} // namespace Vqt
