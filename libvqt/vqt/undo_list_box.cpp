#include "libvqt/vqt/undo_list_box.h"

#include "libvqt/vqtcore/undo_command.h"
#include "libvqt/vqtcore/undo_manager.h"

#include <QApplication>
#include <QPointer>

#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Blocks the signals of every widget below `top` (not of `top` itself) and gives them back their
// previous state on release().
class DescendantSignalBlocker
{
public:
    explicit DescendantSignalBlocker(QWidget* top)
    {
        if (!top)
            return;
        for (QWidget* widget : top->findChildren<QWidget*>())
            blocked_.emplace_back(widget, widget->blockSignals(true));
    }
    ~DescendantSignalBlocker() { release(); }

    void release()
    {
        for (auto& [widget, wasBlocked] : blocked_) {
            if (widget)
                widget->blockSignals(wasBlocked);
        }
        blocked_.clear();
    }

private:
    std::vector<std::pair<QPointer<QWidget>, bool>> blocked_;
};

} // namespace

struct QtUndoListBox::Private {
    int currentRow = -1; // the row of the stack's current step
    bool locked = false; // set while the list itself moves the stack
};

QtUndoListBox::QtUndoListBox(QWidget* parent, const char* name)
    : QListWidget(parent)
    , d(new Private)
{
    if (name)
        setObjectName(QString::fromUtf8(name));
    connect(QtUndoManager::instance(), &QtUndoManager::changed, this, &QtUndoListBox::updateContents);
    connect(this, &QListWidget::currentRowChanged, this, &QtUndoListBox::undoOrRedo);
    updateContents();
}

QtUndoListBox::~QtUndoListBox()
{
    delete d;
}

void QtUndoListBox::updateContents()
{
    if (d->locked)
        return;
    const QSignalBlocker quiet(this);

    QtUndoManager* manager = QtUndoManager::instance();
    QList<QtCommand*> commands = manager->undoCommands();
    d->currentRow = int(commands.size()) - 1;
    commands += manager->redoCommands();

    QStringList descriptions;
    for (QtCommand* command : commands)
        descriptions.append(command->description());
    QStringList rows;
    for (int i = 0; i < count(); ++i)
        rows.append(item(i)->text());

    if (rows != descriptions) {
        // The common case, one new step, appends one row; anything else rebuilds the list.
        if (!commands.isEmpty() && rows.size() + 1 == descriptions.size()
            && rows == descriptions.mid(0, rows.size())) {
            addItem(new QListWidgetItem(QIcon(commands.last()->icon()), descriptions.last()));
        } else {
            clear();
            for (QtCommand* command : commands)
                addItem(new QListWidgetItem(QIcon(command->icon()), command->description()));
        }
    }
    setCurrentRow(d->currentRow);
}

void QtUndoListBox::undoOrRedo()
{
    const int row = currentRow();
    if (row == -1 || row == d->currentRow)
        return;

    d->locked = true;
    QWidget* actionWidget = QtUndoManager::actionWidget();
    DescendantSignalBlocker quiet(actionWidget);
    QApplication::setOverrideCursor(Qt::WaitCursor);

    QtUndoManager* manager = QtUndoManager::instance();
    const bool backwards = row < d->currentRow;
    const int steps = std::abs(row - d->currentRow);
    for (int step = 0; step < steps; ++step) {
        // Only the last step reaches the widgets.
        if (step == steps - 1)
            quiet.release();
        if (backwards) {
            if (!manager->canUndo())
                qWarning("QtUndoListBox::undoOrRedo(): can't undo");
            manager->undo();
        } else {
            if (!manager->canRedo())
                qWarning("QtUndoListBox::undoOrRedo(): can't redo");
            manager->redo();
        }
    }

    QApplication::restoreOverrideCursor();
    d->locked = false;
    if (actionWidget)
        actionWidget->update();
    if (steps > 1)
        emit qsignalFinishedSequence();
    updateContents();
}
