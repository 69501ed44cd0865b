// VMessageQueue: the main window's messages from the pipeline (message events, type 1002), shown
// one at a time and only while the window is shown, no modal box is open and no operation of the
// document runs with its progress dialog. A message that arrives in the middle of another box (the question
// whether to save, a file dialog, another message) waits until that box has closed, so that it never comes up
// over the box the user is answering nor takes its keyboard.
//
// A message with a preference number shows in the check message box (the user may switch it off;
// switched off, it is dropped); one without shows in the message box of its kind.
//
// Ownership: a child of the window, which is the parent of the boxes. GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>

class QWidget;
class VMessageEvent;

class VMessageQueue : public QObject
{
    Q_OBJECT

public:
    // busy answers the window's own modal dialog that may still be hidden (the progress dialog of
    // an operation running); null when there is none.
    VMessageQueue(QWidget* window, std::function<QWidget*()> busy);

    // Queues the message and shows what waits, if nothing is in the way.
    void post(const VMessageEvent& event);
    int waiting() const { return int(waiting_.size()); }

public slots:
    // Shows the waiting messages in order while nothing is in the way; otherwise waits for what is
    // in the way to close.
    void showWaiting();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Message {
        int kind;
        int buttons;
        int number;
        QString text;
        QString helpText;
    };

    QWidget* blocker() const;
    void watch(QWidget* blocker);
    void show(const Message& message);

    QWidget* window_;
    std::function<QWidget*()> busy_;
    std::deque<Message> waiting_;
    QPointer<QWidget> watched_;
    bool showing_ = false;
};
