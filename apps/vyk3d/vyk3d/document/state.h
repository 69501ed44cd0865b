// VState: one yes-or-no condition of the application that announces its changes, and the
// conditions built on the document (the image list has images, a pattern can be printed, the main
// window is not locked up). Actions take their enabled flag from a state.
//
// Ownership: every state has a toolkit parent (the object it watches, or the window). GUI thread
// only; the signals are direct.
#pragma once

#include <QObject>

class VState : public QObject
{
    Q_OBJECT

public:
    VState(QObject* parent, const char* name);

    virtual bool isValid() = 0;

signals:
    // Emitted by the subclasses when their condition changed, with the new value.
    void qsignalStateChanged(bool valid);
};
