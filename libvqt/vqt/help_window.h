// The program's own help window, for machines on which the system cannot launch a browser: the
// pages of the help folder in a text browser with Back and Forward; Escape or Ctrl+W closes it. A link to another page of the
// folder opens in the window; a web address (http, https, mailto) goes to the system; anything
// else, and every file outside the folder (a page, a picture), is refused.
//
// One window per process, made by the first VqtHelpWindow::showPage. It has no parent, so it does
// not stay above the main window, and it does not keep the program running once the main window
// is closed; it is deleted with the application's main widget, or when the user closes it. While
// a modal dialog is open, which would block it, it is a window of that dialog (and goes with it).
// GUI thread only.
#pragma once

#include <QWidget>

#include <memory>

class QTextBrowser;
class QUrl;

class VqtHelpWindow : public QWidget
{
    Q_OBJECT

public:
    ~VqtHelpWindow() override;

    // Shows page, the address of a file inside folder with an optional fragment, in the one
    // window and raises it. Null when the page is not a file inside the folder.
    static VqtHelpWindow* showPage(const QString& folder, const QUrl& page);
    // The window, or null while there is none.
    static VqtHelpWindow* instance();

    QTextBrowser* browser() const;
    QString folder() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    VqtHelpWindow();
    void openLink(const QUrl& link);
    void languageChange();
    void updateTitle();

    struct Private;
    std::unique_ptr<Private> d;
};
