// Answers the modal dialogs a command shows, one handler per dialog in order, for the tests that
// drive the running window's commands.
#pragma once

#include "vqt_test_support.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <initializer_list>

namespace frame_test {

using Handler = std::function<void(QWidget*)>;

// A dialog beyond the script is rejected and counted as unexpected; the watcher never reports the
// progress dialog of a long operation.
class DialogScript
{
public:
    explicit DialogScript(std::initializer_list<Handler> handlers)
        : handlers_(handlers)
        , watcher_([this](QWidget* w) { next(w); })
    {
    }
    void add(const Handler& handler) { handlers_.push_back(handler); }
    int shown() const { return shown_; }
    int unexpected() const { return unexpected_; }
    const QStringList& texts() const { return texts_; }

private:
    void next(QWidget* w)
    {
        ++shown_;
        if (auto* box = qobject_cast<QMessageBox*>(w))
            texts_ << box->text();
        if (handlers_.empty()) {
            ++unexpected_;
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
            return;
        }
        Handler handler = handlers_.front();
        handlers_.pop_front();
        handler(w);
    }

    std::deque<Handler> handlers_;
    vqt_test::ModalWatcher watcher_;
    int shown_ = 0;
    int unexpected_ = 0;
    QStringList texts_;
};

// Types the name into a file dialog and presses Enter; the filter, when given, is chosen first.
inline Handler typeFile(const QString& path, const QString& filter = QString())
{
    return [path, filter](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_TRUE(dialog) << w->metaObject()->className();
        if (!filter.isEmpty())
            dialog->selectNameFilter(filter);
        dialog->setDirectory(QFileInfo(path).absolutePath());
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(edit);
        edit->setText(QFileInfo(path).fileName());
        QTest::keyClick(edit, Qt::Key_Return);
    };
}

inline Handler reject()
{
    return [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); };
}

} // namespace frame_test
