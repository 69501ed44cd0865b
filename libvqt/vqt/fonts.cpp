#include "libvqt/vqt/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

namespace {

// A dingbat font may claim Latin by its codes (its letters' codes lead to pictures): the database
// then lists it for the symbol writing system too, which no text face is.
bool familyWritesLatin(const QString& family)
{
    if (family.isEmpty())
        return false;
    const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
    return systems.contains(QFontDatabase::Latin) && !systems.contains(QFontDatabase::Symbol);
}

// The family that the font database gives for font with only `family` asked for.
QString resolvedFamily(QFont font, const QString& family)
{
    font.setFamilies(QStringList { family });
    return QFontInfo(font).family();
}

} // namespace

namespace Vqt {

QString genericFamily(QFont::StyleHint hint)
{
    switch (hint) {
    case QFont::Serif:
        return QStringLiteral("serif");
    case QFont::TypeWriter:
    case QFont::Monospace:
        return QStringLiteral("monospace");
    case QFont::Cursive:
        return QStringLiteral("cursive");
    case QFont::Fantasy:
        return QStringLiteral("fantasy");
    default:
        return QStringLiteral("sans-serif");
    }
}

QFont namedFont(const QStringList& families, QFont::StyleHint hint, int pointSize, int weight, bool italic)
{
    QFont font = QGuiApplication::font();
    if (pointSize > 0)
        font.setPointSize(pointSize);
    if (weight >= 0)
        font.setWeight(QFont::Weight(weight));
    font.setItalic(italic);
    font.setStyleHint(hint);
    const QString generic = genericFamily(hint);
    QStringList candidates = families;
    candidates << generic << QGuiApplication::font().family();
    for (const QString& name : candidates) {
        const QString family = resolvedFamily(font, name);
        if (familyWritesLatin(family)) {
            font.setFamilies(QStringList { family, generic });
            return font;
        }
    }
    // No installed font writes Latin: the generic family is as good a guess as any.
    font.setFamilies(QStringList { generic });
    return font;
}

bool fontWritesLatin(const QFont& font)
{
    return familyWritesLatin(QFontInfo(font).family());
}

} // namespace Vqt
