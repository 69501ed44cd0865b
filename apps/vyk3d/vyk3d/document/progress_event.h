// VProgressEvent: progress of the running pipeline step, posted by the worker's progress tracker
// to the application's main widget (or the receiver a test installs).
//
// kind is a bit set (1 begins, 2 new value, 4 new status text, 8 ends); the worker sends one bit
// per event. value is the absolute fraction for kind 2, 1.0 for kind 8, else 0; text is the status
// text for kind 4, else empty. Posted, so the toolkit deletes it after delivery.
#pragma once

#include <QEvent>
#include <QString>

constexpr QEvent::Type VProgressEventType = static_cast<QEvent::Type>(1001);

class VProgressEvent : public QEvent
{
public:
    enum Kind { Begin = 1, Value = 2, Text = 4, End = 8 };

    VProgressEvent(int kind, double value, const QString& text = QString())
        : QEvent(VProgressEventType)
        , kind(kind)
        , value(value)
        , text(text)
    {
    }

    int kind;
    double value;
    QString text;
};
