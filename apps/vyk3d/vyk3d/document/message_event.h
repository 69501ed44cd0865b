// VMessageEvent: a message the pipeline asks the main widget to show in the message box with a
// check box against showing it again.
//
// kind picks the icon (0 information, 1 warning, 2 critical); buttons the box's buttons; number
// the preference that switches the message off (0 for none), whose help text the constructor
// fills in. Type 1002 as the document's waiting event, which goes to the document instead.
// Made on any thread (the help text is only a translation); posted, so the toolkit deletes it.
#pragma once

#include <QEvent>
#include <QString>

constexpr QEvent::Type VMessageEventType = static_cast<QEvent::Type>(1002);

class VMessageEvent : public QEvent
{
public:
    VMessageEvent(int kind, const QString& text, int number, int buttons);

    int kind;
    int buttons;
    QString text;
    int number;
    QString helpText;
};
