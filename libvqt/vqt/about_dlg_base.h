// VqtAboutDlgBase: the form of the about box (about_dlg_base.ui): three pictures across the top,
// the version line and the contact text below them, the credits and an OK button that accepts.
// The form shows built-in pictures on the colour (232, 237, 240) until a subclass replaces them;
// languageChange fills in the texts of the current language. GUI thread only.
#pragma once

#include <QDialog>

class Ui_VqtAboutDlgBase;

class VqtAboutDlgBase : public QDialog
{
    Q_OBJECT

public:
    VqtAboutDlgBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
        Qt::WindowFlags flags = Qt::WindowFlags());
    ~VqtAboutDlgBase() override;

    // The form's background colour.
    static QColor baseColor();

protected slots:
    virtual void languageChange();

protected:
    // The form's widgets by their object names.
    Ui_VqtAboutDlgBase* ui;
};
