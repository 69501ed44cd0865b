// VqtAboutDlg: the about box. It takes its three pictures from the language folders
// ("about_left.png", "about_middle.png", "about_right.png"; a missing one keeps the form's
// built-in picture), colours itself after the left picture's top-left pixel, and shows the version
// (major.minor-build, 0.0-0000 until set) and the credits of the libraries the program is built
// on. VqtApp::about runs it modally.
//
// Vqt::creditsText: the credits as UTF-8 text, made anew on each call in the language of the texts:
// every library the program links with, its version as the library reports it at run time where it
// does, and the notice its licence asks for (the libraries' own notices, and a wording a licence
// prescribes, as they are). GUI thread only.
#pragma once

#include "libvqt/vqt/about_dlg_base.h"

#include <QByteArray>

class VqtAboutDlg : public VqtAboutDlgBase
{
public:
    explicit VqtAboutDlg(QWidget* parent = nullptr, const char* name = nullptr);
    ~VqtAboutDlg() override;

    void setAppName(const QString& name);
    void setVersion(const QString& major, const QString& minor, const QString& build);
    // "major.minor-build"
    QString versionText() const;

    // The application object's about-dialog factory.
    static QDialog* create(QWidget* parent, const QString& objectName, const QString& appName,
        const QString& major, const QString& minor, const QString& build);

private:
    void fillTexts();

    struct Private;
    Private* d;
};

namespace Vqt {

QByteArray creditsText();

} // namespace Vqt
