// Real starts of the program without a file: the start-choice dialog shows in the first language
// of the stored order, and not at all once it is switched off. Each run has its own settings
// folder; the runs follow one another on the X server of the test, each ended before the next.
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QSettings>

namespace {

// Starts the program on the test's X server and prints the name of the first window whose title is
// title, if one shows; then ends the program. A loaded machine may take long to start it, so a
// dialog that should show is waited for generously (the wait ends when it shows). One that should
// not is looked for only after the main window showed, for a few seconds. What the program and the
// X server said goes to log, for a failure to show.
QString windowShown(const QString& configHome, const QString& title, bool expected, QString* log)
{
    const QString look = QStringLiteral("until xdotool search --name \"$WANTED_TITLE\" getwindowname 2>/dev/null; "
                                        "do sleep 0.2; done");
    const QString script = expected
        ? QStringLiteral("\"$0\" & pid=$!; timeout 120 sh -c '%1'; kill $pid; wait $pid").arg(look)
        : QStringLiteral("\"$0\" & pid=$!; "
                         "timeout 120 sh -c 'until xdotool search --onlyvisible --name \"^Vyk3D\" >/dev/null 2>&1; "
                         "do sleep 0.2; done'; "
                         "timeout 5 sh -c '%1'; kill $pid; wait $pid")
              .arg(look);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", configHome);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    env.insert("WANTED_TITLE", title);
    process.setProcessEnvironment(env);
    // Not a server of its own through xvfb-run -a: parallel runs of that race for a display number,
    // and the loser's program and search talk to a server that refuses them.
    process.start("sh", { "-c", script, QStringLiteral(VYK3D_EXE) });
    EXPECT_TRUE(process.waitForFinished(200000));
    *log = QString::fromLocal8Bit(process.readAllStandardError()).right(4000);
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

void writeSettings(const QString& configHome, const QVariantMap& values)
{
    QSettings settings(configHome + "/vyk3d.org/Vyk3D 2.6.conf", QSettings::IniFormat);
    settings.setValue("ShowSplash", false);
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(it.key(), it.value());
}

TEST(StartChoiceAtStart, ShowsInTheFirstLanguageOfTheStoredOrder)
{
    struct Case {
        const char* what;
        QVariantMap settings;
        QString title;
        bool shows;
    };
    const Case cases[] = {
        { "German first", { { "I18N", "Deutsch;English" } }, "Erste Schritte", true },
        { "English first", { { "I18N", "English;Deutsch" } }, "Getting Started", true },
        { "switched off", { { "ShowStartChoice", false } }, "Getting Started", false },
    };
    for (const Case& c : cases) {
        const QString config = vqt_test::scratchDir(QString::fromLatin1(c.what).replace(' ', '-'));
        writeSettings(config, c.settings);
        QString log;
        const QString shown = windowShown(config, c.title, c.shows, &log);
        EXPECT_EQ(shown == c.title, c.shows) << c.what << ": " << shown.toStdString() << "\n" << log.toStdString();
    }
}

} // namespace
