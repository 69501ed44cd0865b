// VqtApp: the application object. One per process, created by the program's entry code; it knows
// the application's name, the organisation domain of its settings, the version and build stamp,
// owns the user settings, keeps the registry of translation files to load, the user-interface
// languages, the files named on the command line, and a busy flag.
//
// Requests to open a file are queued among the start files until a main widget is set, and emitted
// as qsignalOpenFile afterwards. Everything runs in the GUI thread; the busy flag is guarded by a
// mutex.
#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class VqtSettings;

class VqtApp : public QApplication
{
    Q_OBJECT

public:
    VqtApp(const QString& appName, const QString& domain, const QString& versionMajor,
        const QString& versionMinor, const QString& build, int& argc, char** argv);
    ~VqtApp() override;

    static VqtApp* instance();

    // Posts the event to the receiver's thread like QCoreApplication::postEvent, from any thread
    // (Vqt::postEvent, app_services.h, which code without widgets calls). The handover runs
    // through the toolkit's own locks, which a ThreadSanitizer build cannot see: there the event
    // is marked as released when posted and as taken by notify before it is delivered.
    static void postEvent(QObject* receiver, QEvent* event);
    bool notify(QObject* receiver, QEvent* event) override;

    QString appName() const;
    QString domain() const;
    QString versionMajor() const;
    QString versionMinor() const;
    QString build() const;
    // versionMajor + "." + versionMinor
    QString version() const;
    // appName + " " + version: the product part of the settings path.
    QString product() const;
    VqtSettings* settings() const;

    // false when the busy flag is set; otherwise sets it and returns true.
    bool tryLockBusy();
    void unlockBusy();

    // Makes the widget the main widget (the parent of application-wide message boxes); from then
    // on openFile emits qsignalOpenFile. Files queued before stay in the start files.
    virtual void setMainWidget(QWidget* widget);
    QWidget* mainWidget() const;
    bool hasStartFiles() const;
    // The command-line files in their order, followed by requests queued before setMainWidget.
    QStringList startFiles() const;
    virtual void openFile(const QString& fileName);

    // Runs the about dialog modally and returns its result; 0 while no about dialog is provided.
    virtual int about(QWidget* parent);
    using AboutDialogFactory = QDialog* (*)(QWidget* parent, const QString& objectName,
        const QString& appName, const QString& major, const QString& minor, const QString& build);
    static void setAboutDialogFactory(AboutDialogFactory factory);

    // Registers a translation file ("qt.qm", "app.qm") to load; a name registered before stays as
    // it is. Usable before the application object exists.
    static void addTranslationFile(const QString& fileName);
    // Loads and installs every registered file not loaded yet, in name order, from the first
    // language folder that holds it, together with the toolkit's own translation of that folder's
    // language; returns the names that failed.
    QStringList loadTranslations();
    // After loadTranslations: the untranslated critical message listing the missing files.
    void reportMissingTranslations(QWidget* parent, const QString& caption);

    // The end of the program once its work is done, while this object still exists. Jobs left on
    // threads of their own may still run (reads that a cancel left behind, which may never
    // return); nothing they may use can be torn down under them, this object's fonts among it. So
    // while one runs, the user settings are written out, then before runs, and the process ends at
    // once with the code (vyk_exit_now_if_detached). Returns when none runs, and then no thread of
    // one is left.
    void endNowIfJobsRemain(int code, const std::function<void()>& before = nullptr);

    // The display names of the languages, and their folders followed by the neutral folder, in
    // the preference order found at the scan.
    QStringList languages();
    QStringList languageFolders();
    // Stores a new order under "/I18N" (names joined by ';'); it takes effect at the next start.
    void setLanguages(const QStringList& order);
    // The display names in the order the next start will use: the start-up order until
    // setLanguages has stored another one in this run.
    QStringList languagesAtNextStart();

signals:
    void qsignalOpenFile(const QString& fileName);

private:
    struct Private;
    Private* d_;
};

namespace Vqt {

// Once per process: brings up the foundation library; true when that succeeded.
bool initAppModule();

} // namespace Vqt
