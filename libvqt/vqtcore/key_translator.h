// Texts by key. Every user-visible text is asked for with its key ("Context:Name", for example
// "DLG_Pref:NoOpenGL_MSG") as the disambiguation and an English default (or an empty text) as the
// source. The key translator splits the key at its first ':' and looks up the message of context
// Context and source Name without a disambiguation; further ':' belong to the name. Without a
// translation the toolkit shows the source text given.
//
// Translators belong to the GUI thread's application object; translate() may be called from any
// thread while no translator is being installed or removed.
#pragma once

#include <QString>
#include <QStringList>
#include <QTranslator>

class VqtKeyTranslator : public QTranslator
{
public:
    VqtKeyTranslator(QObject* parent, const QString& name);

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
        int n = -1) const override;
};

namespace Vqt {

// The text of a key through the installed translators; defaultText when none has it.
QString translate(const char* key, const char* defaultText = "");

// The texts of a key in every language the program has, whichever is installed: the text of each
// language folder's compiled translations (its ".qm" files), in the order of the folders; a folder
// without a text for the key adds none. Empty until the folders are named. Safe from any thread.
QStringList translateInEveryLanguage(const char* key);
// Names the language folders (the application object's language scan does); their translations
// are read at the next question.
void setLanguageFolders(const QStringList& folders);

// The toolkit's own translation (its buttons, file dialog) for a language folder named by a
// decimal language identifier ("1031"), as a translator owned by parent and not yet installed;
// null when the identifier is unknown or the toolkit has no translation for it.
QTranslator* loadToolkitTranslator(QObject* parent, const QString& languageFolder);

} // namespace Vqt
