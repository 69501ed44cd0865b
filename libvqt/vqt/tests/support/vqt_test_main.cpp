// The main of the Qt tests: one application object for all cases of an executable, on the
// offscreen platform unless one is chosen, with its settings in a scratch folder of the run so the
// user's own settings are never touched, the language folders of the application's folder and the
// translations loaded.
#include "vqt_test_support.h"

#include "libvqt/vqt/app.h"
#include "libvqt/vqt/library_init.h"
#include "libvqt/vqt/resource_locator.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdlib>
#include <vector>

// The session bus connection that the xcb platform opens is never closed by the library.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace {

QTemporaryDir* gScratch = nullptr;

} // namespace

namespace vqt_test {

QString scratchDir(const QString& name)
{
    const QString path = gScratch->path() + QLatin1Char('/') + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

ScopedTranslator::ScopedTranslator(const QString& qmPath)
    : translator_(std::make_unique<VqtKeyTranslator>(nullptr, QFileInfo(qmPath).fileName()))
{
    loaded_ = translator_->load(qmPath) && QCoreApplication::installTranslator(translator_.get());
}

ScopedTranslator::~ScopedTranslator()
{
    QCoreApplication::removeTranslator(translator_.get());
}

struct ScopedGerman::Private {
    std::vector<std::unique_ptr<QTranslator>> translators;
};

ScopedGerman::ScopedGerman()
    : d_(std::make_unique<Private>())
{
    const QString folder = appDir() + QStringLiteral("/1031");
    if (QTranslator* toolkit = Vqt::loadToolkitTranslator(nullptr, folder))
        d_->translators.emplace_back(toolkit);
    QDirIterator it(folder, { QStringLiteral("*.qm") }, QDir::Files);
    while (it.hasNext()) {
        auto translator = std::make_unique<VqtKeyTranslator>(nullptr, QString());
        if (translator->load(it.next()))
            d_->translators.push_back(std::move(translator));
    }
    for (const auto& translator : d_->translators)
        QCoreApplication::installTranslator(translator.get());
}

ScopedGerman::~ScopedGerman()
{
    for (const auto& translator : d_->translators)
        QCoreApplication::removeTranslator(translator.get());
}

ModalWatcher::ModalWatcher(std::function<void(QWidget*)> handler)
    : handler_(std::move(handler))
{
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        // A progress dialog shows only when its operation outlasts the minimum duration, which
        // depends on the machine's speed: it is never one of the dialogs a test answers.
        if (!modal || !modal->isVisible() || modal == last_ || qobject_cast<QProgressDialog*>(modal))
            return;
        last_ = modal;
        ++count_;
        handler_(modal);
    });
    timer_.start();
}

ModalWatcher::~ModalWatcher()
{
    timer_.stop();
}

WindowManager::~WindowManager()
{
    stop();
}

bool WindowManager::installed()
{
    return !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty();
}

bool WindowManager::start()
{
    process_.setProgram(QStandardPaths::findExecutable(QStringLiteral("openbox")));
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForStarted())
        return false;
    // The manager is running once it frames a window.
    QWidget probe;
    probe.resize(100, 100);
    probe.show();
    return waitFor([&] { return !probe.windowHandle()->frameMargins().isNull(); }, windowTimeoutMs);
}

void WindowManager::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    process_.waitForFinished();
}

} // namespace vqt_test

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QString tmp = qEnvironmentVariable("TEST_TMPDIR");
    if (tmp.isEmpty())
        tmp = QDir::tempPath();
    QDir().mkpath(tmp);
    QTemporaryDir scratch(tmp + QStringLiteral("/vqt-XXXXXX"));
    gScratch = &scratch;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch.path() + "/settings/user");
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, scratch.path() + "/settings/system");
    QStandardPaths::setTestModeEnabled(true);

    Vqt::initLibrary();
    Vqt::setLanguageBase(vqt_test::appDir());
    int result = 0;
    {
        VqtApp app(QStringLiteral("VqtTest"), QStringLiteral("vyk.example"), QStringLiteral("2"),
            QStringLiteral("6"), QStringLiteral("test"), argc, argv);
        app.loadTranslations();
        result = RUN_ALL_TESTS();
        // Whatever OpenGL driver the cases loaded stays loaded past the application's end.
        Vqt::keepGlDriverLoaded();
        // Reads that a case's cancel left behind may still be decoding: the program ends as the
        // application does, at once and without tearing down what they use.
        app.endNowIfJobsRemain(result, [&scratch] { scratch.remove(); });
    }
    gScratch = nullptr;
    return result;
}
