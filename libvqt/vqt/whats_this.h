// What's-this texts that may hold links into the help. A Vqt::WhatsThis carries the text of one
// widget: it sets the widget's what's-this text and watches the widget's events, showing text(pos)
// when what's-this help is asked for and opening a clicked link as a help topic (contents page).
//
// The object is a child of its widget and goes away with it; attaching another one to the same
// widget replaces it. GUI thread only.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

class QWidget;

namespace Vqt {

class WhatsThis : public QObject
{
    Q_OBJECT

public:
    WhatsThis(QWidget* widget, const QString& text);
    ~WhatsThis() override;

    // The text shown for a point of the widget; the stored text whatever the point.
    virtual QString text(const QPoint& pos);
    // Opens the link as a help topic of kind 1; true (the link was handled).
    virtual bool clicked(const QString& href);

    QWidget* widget() const;

    // Attaches a new what's-this object with the text to the widget.
    static void add(QWidget* widget, const QString& text);
    // Gives every descendant of widget (not the widget itself) that has a what's-this text, also
    // an empty one, a WhatsThis with that text, so that links in existing texts open the help.
    static void replaceAll(QWidget* widget);
    // The what's-this object attached to the widget, or null.
    static WhatsThis* find(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* widget_;
    QString* text_;
};

} // namespace Vqt
