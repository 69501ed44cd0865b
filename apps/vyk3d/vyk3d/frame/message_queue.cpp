#include "apps/vyk3d/vyk3d/frame/message_queue.h"

#include "apps/vyk3d/vyk3d/document/message_event.h"
#include "apps/vyk3d/vyk3d/frame/dlg_checkmessagebox.h"
#include "libvqt/vqt/app.h"
#include "libvqt/vqt/message_box.h"
#include "libvqt/vqtcore/settings.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

VMessageQueue::VMessageQueue(QWidget* window, std::function<QWidget*()> busy)
    : QObject(window)
    , window_(window)
    , busy_(std::move(busy))
{
}

void VMessageQueue::post(const VMessageEvent& event)
{
    waiting_.push_back({ event.kind, event.buttons, event.number, event.text, event.helpText });
    showWaiting();
}

void VMessageQueue::showWaiting()
{
    // A message on screen shows the next one itself once it has closed.
    if (showing_)
        return;
    showing_ = true;
    while (!waiting_.empty()) {
        if (QWidget* inTheWay = blocker()) {
            watch(inTheWay);
            break;
        }
        const Message message = waiting_.front();
        waiting_.pop_front();
        show(message);
    }
    showing_ = false;
}

bool VMessageQueue::eventFilter(QObject* watched, QEvent* event)
{
    // Looked at again once the closing has finished: the box may open another (a save question
    // leads to the file dialog), which is then in the way. A hidden window waits to be shown.
    const QEvent::Type ends = watched == window_ ? QEvent::Show : QEvent::Hide;
    if (watched == watched_ && event->type() == ends)
        QMetaObject::invokeMethod(this, &VMessageQueue::showWaiting, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

QWidget* VMessageQueue::blocker() const
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* operation = busy_ ? busy_() : nullptr)
        return operation;
    // Closed (the program ends after the question at quitting) or not shown yet.
    return window_->isVisible() ? nullptr : window_;
}

void VMessageQueue::watch(QWidget* blocker)
{
    if (watched_ == blocker)
        return;
    if (watched_)
        watched_->removeEventFilter(this);
    watched_ = blocker;
    blocker->installEventFilter(this);
    // A dialog deleted without being hidden (the progress dialog) ends as well.
    if (blocker != window_)
        connect(blocker, &QObject::destroyed, this, &VMessageQueue::showWaiting, Qt::QueuedConnection);
}

void VMessageQueue::show(const Message& message)
{
    const QString caption = VqtApp::instance()->appName();
    if (message.number != 0) {
        VqtSettings* settings = VqtApp::instance()->settings();
        if (!settings->preference(message.number))
            return;
        const int icon = message.kind == 0 ? 1 : message.kind == 2 ? 3 : 2;
        VCheckMessageBox box(caption, message.text, message.helpText, icon, message.buttons, window_, nullptr,
            true, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
        box.exec();
        if (!box.showAgain())
            settings->setPreference(message.number, false);
    } else if (message.kind == 0) {
        Vqt::information(window_, caption, message.text);
    } else if (message.kind == 1) {
        Vqt::warning(window_, caption, message.text);
    } else if (message.kind == 2) {
        Vqt::critical(window_, caption, message.text);
    }
}
