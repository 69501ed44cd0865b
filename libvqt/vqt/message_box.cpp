#include "libvqt/vqt/message_box.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::StandardButton standardButton(int code)
{
    switch (code) {
    case Vqt::Ok:
        return QMessageBox::Ok;
    case Vqt::Cancel:
        return QMessageBox::Cancel;
    case Vqt::Yes:
        return QMessageBox::Yes;
    case Vqt::No:
        return QMessageBox::No;
    case Vqt::Abort:
        return QMessageBox::Abort;
    case Vqt::Retry:
        return QMessageBox::Retry;
    case Vqt::Ignore:
        return QMessageBox::Ignore;
    default:
        return QMessageBox::NoButton;
    }
}

int show(QMessageBox::Icon icon, QWidget* parent, const QString& caption, const QString& text, int b0, int b1,
    int b2)
{
    Vqt::normalizeButtons(b0, b1, b2);
    if (!b0)
        b0 = Vqt::Ok | Vqt::Default | Vqt::Escape;
    QMessageBox box(icon, caption, text + QLatin1String("  "), QMessageBox::NoButton, parent);
    QAbstractButton* buttons[3] = {};
    const int codes[3] = { b0, b1, b2 };
    int escapeCode = 0;
    for (int i = 0; i < 3; ++i) {
        const int code = codes[i] & 0xff;
        if (!code)
            continue;
        QPushButton* button = box.addButton(standardButton(code));
        buttons[i] = button;
        if (codes[i] & Vqt::Default)
            box.setDefaultButton(button);
        if (codes[i] & Vqt::Escape) {
            box.setEscapeButton(button);
            escapeCode = code;
        }
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (int i = 0; i < 3; ++i) {
        if (clicked && clicked == buttons[i])
            return codes[i] & 0xff;
    }
    return escapeCode;
}

} // namespace

namespace Vqt {

void normalizeButtons(int& button0, int& button1, int& button2)
{
    int positive = 0;
    int no = 0;
    int cancel = 0;
    for (int code : { button0, button1, button2 }) {
        code &= ~(Default | Escape);
        if ((code == Ok || code == Yes) && !positive)
            positive = code;
        else if (code == No && !no)
            no = code;
        else if (code == Cancel && !cancel)
            cancel = code;
    }
    int result[3] = {};
    int n = 0;
    if (positive)
        result[n++] = positive | Default;
    if (no)
        result[n++] = cancel ? no : (no | Escape);
    if (cancel)
        result[n++] = cancel | Escape;
    button0 = result[0];
    button1 = result[1];
    button2 = result[2];
}

int information(QWidget* parent, const QString& caption, const QString& text, int b0, int b1, int b2)
{
    return show(QMessageBox::Information, parent, caption, text, b0, b1, b2);
}

int warning(QWidget* parent, const QString& caption, const QString& text, int b0, int b1, int b2)
{
    return show(QMessageBox::Warning, parent, caption, text, b0, b1, b2);
}

int critical(QWidget* parent, const QString& caption, const QString& text, int b0, int b1, int b2)
{
    return show(QMessageBox::Critical, parent, caption, text, b0, b1, b2);
}

} // namespace Vqt
