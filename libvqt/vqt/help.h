// The help service. A topic is a web address ("http://", "https://"), opened in the user's
// browser, or "hhp://" followed by a page of the help folder (the folder "help" beside the
// translations), opened in the browser too; where the system cannot launch a browser (no xdg-open
// on the PATH and no browser in its place), the page opens in the program's own help window
// (VqtHelpWindow). While the launcher looks for a browser the program shows a busy cursor and says
// in the main window's status bar that help is opening. Only those two kinds are ever opened: a page
// that leaves the help folder ("..", an absolute path) or does not exist is refused, as is a kind
// other than 1 (contents), 2 (index) or 3 (search), and any text that is no topic at all; a refused
// topic shows the no-help message once one was given. GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class VqtHelp
{
public:
    static VqtHelp* instance();
    // Whether text names a topic of one of the two kinds, by its prefix in any letter case:
    // "http://", "https://" or "hhp://". A help text that is none (a sentence of advice) is for
    // the user to read, not for showTopic.
    static bool isTopic(const QString& text);

    // The help folder; the program passes the folder "help" that the resource locator finds.
    virtual void setHelpFile(const QString& path) = 0;
    virtual void setNoHelpMessage(const QString& caption, const QString& text) = 0;
    // Always true.
    virtual bool showTopic(const QString& topic, int kind) = 0;

protected:
    virtual ~VqtHelp();
};

class VqtHtmlHelp : public VqtHelp
{
public:
    VqtHtmlHelp() = default;
    // Removes its launcher (installLauncher).
    ~VqtHtmlHelp() override;
    VqtHtmlHelp(const VqtHtmlHelp&) = delete;
    VqtHtmlHelp& operator=(const VqtHtmlHelp&) = delete;

    void setHelpFile(const QString& path) override;
    void setNoHelpMessage(const QString& caption, const QString& text) override;
    bool showTopic(const QString& topic, int kind) override;

    QString helpFile() const;

    // Hands the pages to the system through its launcher (xdg-open) run as a process of its own,
    // whose exit status tells whether it found a browser: where it found none, or where there is
    // no launcher, the program's own help window shows the page. The program installs this at
    // start as the desktop services' handler of file addresses (a handler set later replaces it).
    // The launcher goes with this help or with the application object, whichever goes first, and
    // when it is installed again; as it goes it unsets the handler of file addresses, so the
    // desktop services are never left holding a destroyed one.
    void installLauncher();

private:
    bool openPage(const QString& page, int kind) const;

    QPointer<QObject> launcher_;

    QString helpFile_;
    QString caption_;
    QString text_;
    bool messageSet_ = false;
};
