#include "libvqt/vqt/dock_main_window.h"

#include "libvqt/vqt/app.h"
#include "libvqt/vqtcore/settings.h"

#include <QCloseEvent>

namespace {

const QString kLayoutKey = QStringLiteral("/Layout");

QSettings* userSettings()
{
    return VqtApp::instance() ? VqtApp::instance()->settings() : nullptr;
}

} // namespace

VqtDockMainWindow::VqtDockMainWindow(const char* name)
    : QMainWindow(nullptr)
    , VqtWindowState(this, name, nullptr)
{
    setObjectName(QString::fromUtf8(name ? name : ""));
}

VqtDockMainWindow::~VqtDockMainWindow() = default;

void VqtDockMainWindow::restoreDockLayout()
{
    QSettings* settings = userSettings();
    if (!settings)
        return;
    const QByteArray layout = settings->value(kLayoutKey).toByteArray();
    if (!layout.isEmpty())
        restoreState(layout);
}

void VqtDockMainWindow::saveDockLayout()
{
    if (QSettings* settings = userSettings())
        settings->setValue(kLayoutKey, saveState());
}

bool VqtDockMainWindow::close(bool alsoDelete)
{
    if (alsoDelete)
        setAttribute(Qt::WA_DeleteOnClose);
    return QMainWindow::close();
}

void VqtDockMainWindow::closeEvent(QCloseEvent* event)
{
    saveDockLayout();
    QMainWindow::closeEvent(event);
}
