#include "libvqt/vqt/app.h"

#include "libvqt/vqt/message_box.h"
#include "libvqt/vqt/resource_locator.h"
#include "libvqt/vqtcore/app_services.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/settings.h"
#include "libvyk/core.h"

#include <QDialog>
#include <QPointer>

#include <map>
#include <mutex>

namespace {

// Process-wide state of the application module. The translators are children of the application
// object; the registry only refers to them.
VqtApp* gInstance = nullptr;
bool gMainWidgetSet = false;
QStringList gStartFiles;
std::map<QString, QPointer<QTranslator>> gTranslations;
VqtApp::AboutDialogFactory gAboutFactory = nullptr;

bool gAppModuleDone = false;
bool gAppModuleResult = false;

void appModuleCleanup()
{
    gAppModuleDone = false;
}

} // namespace

struct VqtApp::Private {
    std::mutex mutex;
    bool busy = false;
    bool translationsLoaded = false;
    QString appName;
    QString domain;
    QString versionMajor;
    QString versionMinor;
    QString build;
    QString version;
    QString product;
    VqtSettings* userSettings = nullptr;
    QPointer<QWidget> mainWidget;
    QPointer<QTranslator> toolkitTranslator;
    QString toolkitFolder;
};

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
#endif

void VqtApp::postEvent(QObject* receiver, QEvent* event)
{
    Vqt::postEvent(receiver, event);
}

bool VqtApp::notify(QObject* receiver, QEvent* event)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(event);
#endif
    return QApplication::notify(receiver, event);
}

VqtApp::VqtApp(const QString& appName, const QString& domain, const QString& versionMajor,
    const QString& versionMinor, const QString& build, int& argc, char** argv)
    : QApplication(argc, argv)
    , d_(new Private)
{
    gInstance = this;
    d_->appName = appName;
    d_->domain = domain;
    d_->versionMajor = versionMajor;
    d_->versionMinor = versionMinor;
    d_->build = build;
    d_->version = versionMajor + QLatin1Char('.') + versionMinor;
    d_->product = appName + QLatin1Char(' ') + d_->version;
    d_->userSettings = Vqt::newUserSettings(domain, d_->product);
    Vqt::setUserSettings(d_->userSettings);
    VqtLanguageFolderLocator::instance()->setApplication(this);
    gMainWidgetSet = false;
    gStartFiles.clear();
    // The toolkit has taken its own options out of argv; the program's own name and empty
    // arguments are skipped.
    for (int i = 1; i < argc; ++i) {
        if (argv[i] && argv[i][0])
            gStartFiles.append(QString::fromLocal8Bit(argv[i]));
    }
}

VqtApp::~VqtApp()
{
    VqtLanguageFolderLocator::instance()->setApplication(nullptr);
    gInstance = nullptr;
    gMainWidgetSet = false;
    for (auto& entry : gTranslations)
        entry.second = nullptr;
    Vqt::setEventTarget(nullptr);
    Vqt::setUserSettings(nullptr);
    delete d_->userSettings;
    delete d_;
}

VqtApp* VqtApp::instance()
{
    return gInstance;
}

void VqtApp::endNowIfJobsRemain(int code, const std::function<void()>& before)
{
    if (vyk_threadpool_detached_count() == 0)
        return;
    if (d_->userSettings)
        d_->userSettings->sync();
    if (before)
        before();
    // A job that has returned meanwhile lets the end go on as usual.
    vyk_exit_now_if_detached(code);
}

QString VqtApp::appName() const
{
    return d_->appName;
}

QString VqtApp::domain() const
{
    return d_->domain;
}

QString VqtApp::versionMajor() const
{
    return d_->versionMajor;
}

QString VqtApp::versionMinor() const
{
    return d_->versionMinor;
}

QString VqtApp::build() const
{
    return d_->build;
}

QString VqtApp::version() const
{
    return d_->version;
}

QString VqtApp::product() const
{
    return d_->product;
}

VqtSettings* VqtApp::settings() const
{
    return d_->userSettings;
}

bool VqtApp::tryLockBusy()
{
    std::lock_guard<std::mutex> lock(d_->mutex);
    if (d_->busy)
        return false;
    d_->busy = true;
    return true;
}

void VqtApp::unlockBusy()
{
    std::lock_guard<std::mutex> lock(d_->mutex);
    d_->busy = false;
}

void VqtApp::setMainWidget(QWidget* widget)
{
    d_->mainWidget = widget;
    Vqt::setEventTarget(widget);
    gMainWidgetSet = true;
}

QWidget* VqtApp::mainWidget() const
{
    return d_->mainWidget;
}

bool VqtApp::hasStartFiles() const
{
    return !gStartFiles.isEmpty();
}

QStringList VqtApp::startFiles() const
{
    return gStartFiles;
}

void VqtApp::openFile(const QString& fileName)
{
    if (gMainWidgetSet)
        emit qsignalOpenFile(fileName);
    else
        gStartFiles.append(fileName);
}

int VqtApp::about(QWidget* parent)
{
    if (!gAboutFactory)
        return 0;
    QDialog* dialog = gAboutFactory(parent, QStringLiteral("Default About Dialog"), d_->appName,
        d_->versionMajor, d_->versionMinor, d_->build);
    if (!dialog)
        return 0;
    const int result = dialog->exec();
    delete dialog;
    return result;
}

void VqtApp::setAboutDialogFactory(AboutDialogFactory factory)
{
    gAboutFactory = factory;
}

void VqtApp::addTranslationFile(const QString& fileName)
{
    gTranslations.emplace(fileName, nullptr);
}

QStringList VqtApp::loadTranslations()
{
    QStringList missing;
    VqtLanguageFolderLocator* locator = VqtLanguageFolderLocator::instance();
    for (auto& entry : gTranslations) {
        if (entry.second)
            continue;
        const QString path = locator->findFile(entry.first);
        auto* translator = new VqtKeyTranslator(this, QString::fromLatin1(entry.first.toLatin1()));
        if (!path.isEmpty() && translator->load(path) && installTranslator(translator)) {
            entry.second = translator;
        } else {
            delete translator;
            missing.append(entry.first);
        }
    }
    // The toolkit's own texts (buttons, file dialog) follow the language that comes first; the
    // folders change only when a new base is scanned.
    const QStringList folders = languageFolders();
    const QString first = folders.isEmpty() ? QString() : folders.first();
    if (!d_->toolkitTranslator || d_->toolkitFolder != first) {
        delete d_->toolkitTranslator.data();
        d_->toolkitFolder = first;
        QTranslator* toolkit = first.isEmpty() ? nullptr : Vqt::loadToolkitTranslator(this, first);
        if (toolkit && installTranslator(toolkit))
            d_->toolkitTranslator = toolkit;
        else
            delete toolkit;
    }
    d_->translationsLoaded = true;
    return missing;
}

void VqtApp::reportMissingTranslations(QWidget* parent, const QString& caption)
{
    if (!d_->translationsLoaded)
        return;
    QString list;
    for (const auto& entry : gTranslations) {
        if (!entry.second)
            list += QLatin1Char('\n') + entry.first;
    }
    if (list.isEmpty())
        return;
    const QString text
        = QStringLiteral("Translation file(s) %1 not found.\nInstallation is maybe corrupt. Exiting!")
              .arg(list);
    Vqt::critical(parent, caption, text, Vqt::Ok);
}

namespace Vqt {

bool initAppModule()
{
    if (gAppModuleDone)
        return gAppModuleResult;
    gAppModuleDone = true;
    gAppModuleResult = vyk_init() != 0;
    vyk_atexit(appModuleCleanup);
    return gAppModuleResult;
}

} // namespace Vqt
