// Language folders and the resource locator.
//
// Beside the executable sit language folders named by decimal language identifiers ("1033",
// "1031"), each with a "language.txt" whose first line is the language's display name, and the
// neutral folder "127", searched last. The folders are searched in the user's preference order
// (the built-in order English, Deutsch, then the setting "/I18N"), so the first folder that holds
// a resource decides the language the user sees. The scan runs once per process.
//
// The locator is a process-wide object of the GUI thread; it answers nothing (empty paths) until
// the application object has handed itself over.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

class VqtApp;

class VqtResourceLocator
{
public:
    virtual QString findDirectory(const QString& name) = 0;
    virtual QString findFile(const QString& name) = 0;
    // The picture file found by findFile, read by the foundation codecs as 32-bit pixels; a null
    // image when it is not found, its extension names no supported type or it does not decode.
    virtual QImage loadImage(const QString& name);
    virtual ~VqtResourceLocator();
    virtual void setApplication(VqtApp* app);
};

class VqtLanguageFolderLocator : public VqtResourceLocator
{
public:
    static VqtLanguageFolderLocator* instance();

    // The absolute path of the first language folder holding a sub-folder of that name.
    QString findDirectory(const QString& name) override;
    // The path of the first language folder's file of that name.
    QString findFile(const QString& name) override;
    void setApplication(VqtApp* app) override;

private:
    VqtApp* app_ = nullptr;
};

namespace Vqt {

// The executable's full path and folder.
QString applicationFilePath();
QString applicationDirPath();

// The folder holding the language folders: applicationDirPath unless a base was set. Setting a
// base (tests, or an installation that keeps its resources elsewhere) makes the next question
// scan the folders again.
QString languageBase();
void setLanguageBase(const QString& folder);

} // namespace Vqt
