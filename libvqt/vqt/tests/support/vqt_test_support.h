// Helpers of the Qt tests: the scratch folder of the running test, a translator of one compiled
// translation file installed for a scope, and answering the next modal dialog.
#pragma once

#include "libvqt/vqtcore/key_translator.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QString>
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

// The folder of the compiled test translations ("keys_1033.qm", "keys_1031.qm").
inline QString testQmDir()
{
    return QStringLiteral(VQT_TEST_QM_DIR);
}

// Mesa unloads its driver at exit while blocks it allocated are still held by the driver's own
// globals; the leak checker would then see them as lost. Keeping every loaded driver loaded
// avoids that. The test main calls it after the last case; a case may call it earlier.
void pinGlDriver();

} // namespace vqt_test
