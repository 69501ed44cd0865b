// Helpers of the Qt tests: the scratch folder of the running test, a translator of one compiled
// translation file installed for a scope, answering the next modal dialog, and letting the events
// run until the state a test needs is there (never for a fixed time).
#pragma once

#include "libvqt/vqt/gl_driver.h"
#include "libvqt/vqtcore/key_translator.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace vqt_test {

// The application's folder with the language folders ("1033", "1031") and "help".
inline QString appDir()
{
    return QStringLiteral(VQT_TEST_APP_DIR);
}

// A fresh folder for this test inside the scratch folder of the run.
QString scratchDir(const QString& name);

// Installs a key translator of a compiled translation file for the lifetime of the object.
class ScopedTranslator
{
public:
    explicit ScopedTranslator(const QString& qmPath);
    ~ScopedTranslator();
    bool loaded() const { return loaded_; }

private:
    std::unique_ptr<VqtKeyTranslator> translator_;
    bool loaded_ = false;
};

// Installs the German texts of the application's folder (every .qm of "1031" and the toolkit's own
// German) in front of the English ones for the lifetime of the object.
class ScopedGerman
{
public:
    ScopedGerman();
    ~ScopedGerman();

private:
    struct Private;
    std::unique_ptr<Private> d_;
};

// While it lives, runs handler on every modal widget that shows (polling the event loop), so that
// a test can look at a message box or dialog and close it. Make it before the code that opens
// the dialog; count() tells how many showed. Progress dialogs are left alone.
class ModalWatcher
{
public:
    explicit ModalWatcher(std::function<void(QWidget*)> handler);
    ~ModalWatcher();
    int count() const { return count_; }

private:
    std::function<void(QWidget*)> handler_;
    QTimer timer_;
    QPointer<QWidget> last_; // a guarded pointer: a new dialog may take a deleted one's address
    int count_ = 0;
};

// A window manager (openbox) on the test's display, for the cases whose windows it must frame,
// maximize or place. installed() tells whether there is one to start (the cases skip without it);
// start() returns once it frames a window, false when it framed none within windowTimeoutMs. It
// ends with the object, or at stop().
class WindowManager
{
public:
    ~WindowManager();
    static bool installed();
    bool start();
    void stop();

private:
    QProcess process_;
};

// The folder of the compiled test translations ("keys_1033.qm", "keys_1031.qm").
inline QString testQmDir()
{
    return QStringLiteral(VQT_TEST_QM_DIR);
}

// Generous bounds for a loaded machine running the sanitizer build: a wait ends as soon as its
// condition holds, so only a failing test ever takes this long.
constexpr int windowTimeoutMs = 30000;
constexpr int waitTimeoutMs = 20000;

namespace detail {
// Counts every event delivered in this thread while it is installed on the application.
class EventCounter : public QObject
{
public:
    EventCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~EventCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int take()
    {
        const int n = count_;
        count_ = 0;
        return n;
    }

protected:
    bool eventFilter(QObject*, QEvent*) override
    {
        ++count_;
        return false;
    }

private:
    int count_ = 0;
};
} // namespace detail

// Delivers what the last step set off in this thread (queued calls, layouts, repaints, deferred
// deletes) until two passes in a row deliver nothing, or limitMs passed. It does not wait for
// timers that are not due nor for other threads: wait for their results with waitFor.
inline void settle(int limitMs = 5000)
{
    detail::EventCounter counter;
    const QDeadlineTimer deadline(limitMs);
    int quiet = 0;
    while (quiet < 2 && !deadline.hasExpired()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        quiet = counter.take() == 0 ? quiet + 1 : 0;
    }
}

// Runs the events until the condition holds; false if it still does not after timeoutMs.
template <class Condition> bool waitFor(Condition condition, int timeoutMs = waitTimeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// Collects the toolkit's warnings while it lives instead of printing them.
class WarningCatcher
{
public:
    WarningCatcher()
    {
        current_ = this;
        previous_ = qInstallMessageHandler(&WarningCatcher::handle);
    }
    ~WarningCatcher()
    {
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    WarningCatcher(const WarningCatcher&) = delete;
    WarningCatcher& operator=(const WarningCatcher&) = delete;

    QStringList warnings;

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type == QtWarningMsg)
            current_->warnings.append(message);
    }
    static inline WarningCatcher* current_ = nullptr;
    QtMessageHandler previous_ = nullptr;
};

} // namespace vqt_test
