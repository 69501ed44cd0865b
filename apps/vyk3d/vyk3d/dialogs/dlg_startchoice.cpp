/*
 * Builds the start dialog: radio buttons, one per QAction handed to addChoice, a recent-files list
 * shown once setRecentFiles is called, and a check box that turns the dialog off for later starts.
 * Checking a command clears the file selection and selecting a file unchecks the command, so the
 * two do not stay chosen together; the state lives in VStartChoiceDlgPrivate. On OK the chosen
 * action is triggered after the dialog is accepted, or else the selected file is kept for
 * selectedFile.
 */
#include "apps/vyk3d/vyk3d/dialogs/dlg_startchoice.h"
#include "apps/vyk3d/vyk3d/dialogs/button_row.h"

#include "libvqt/vqt/app.h"
#include "libvqt/vqt/button_pair.h"
#include "libvqt/vqt/file_dialogs.h"
#include "libvqt/vqt/help.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/settings.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Draws a recent file's path followed by a blank, shortened in the middle to the viewport's width,
// 3 pixels from the left and centred vertically; an item is never wider than the viewport.
class VRecentFileDelegate : public QStyledItemDelegate
{
public:
    // Parented to the list, so it is deleted with it; it keeps the list to ask for its style and
    // viewport width.
    explicit VRecentFileDelegate(QListWidget* list)
        : QStyledItemDelegate(list)
        , list_(list)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The style draws the item with its text removed, so selection and focus backgrounds come
        // out as usual, and the text is then drawn by hand.
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        background.text.clear();
        QStyle* style = list_->style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, list_);
        const QFontMetrics metrics(option.font);
        const QString text = Vqt::elideText(
            index.data(Qt::DisplayRole).toString() + QLatin1Char(' '), list_->viewport()->width(), metrics);
        painter->save();
        painter->setPen(option.palette.color(
            (option.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        // Centres the line: with a row rect at top 20 and height 24 and a font 16 high with ascent
        // 12, the baseline lands at 20 + 4 + 12 = 36.
        const int baseline
            = option.rect.top() + (option.rect.height() - metrics.height()) / 2 + metrics.ascent();
        painter->drawText(option.rect.left() + 3, baseline, text);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Keeps the style's height but caps the width at the viewport, so an item never reports
        // more width than the list shows.
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QFontMetrics metrics(option.font);
        size.setWidth(qMin(
            metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()), list_->viewport()->width()));
        return size;
    }

private:
    QListWidget* list_;
};

} // namespace

// The dialog's state and the list's event filter: a move or resize of the list repaints it, so the
// shortened names follow the new width.
class VStartChoiceDlgPrivate : public QObject
{
public:
    // actions[i] belongs to the radio button with id i; choice is that id, or -1 when no command
    // is checked; file is the file picked, empty when none.
    QList<QAction*> actions;
    int choice = -1;
    QVBoxLayout* choicesLayout = nullptr;
    QButtonGroup* buttons = nullptr;
    QString file;
    QListWidget* list = nullptr;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == list && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            list->viewport()->update();
        // Returning false lets the list handle every event as usual.
        return false;
    }
};

VStartChoiceDlgBase::VStartChoiceDlgBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("VStartChoiceDlgBase"));
    setModal(modal);
    auto* top = new QVBoxLayout(this);
    top->setObjectName(QStringLiteral("VStartChoiceDlgBaseLayout"));
    top->setContentsMargins(11, 11, 11, 11);
    top->setSpacing(6);
    buttonGroupActions = new QGroupBox(this);
    buttonGroupActions->setObjectName(QStringLiteral("buttonGroupActions"));
    top->addWidget(buttonGroupActions);
    buttonGroupRecentFiles = new QGroupBox(this);
    buttonGroupRecentFiles->setObjectName(QStringLiteral("buttonGroupRecentFiles"));
    auto* recentLayout = new QVBoxLayout(buttonGroupRecentFiles);
    recentLayout->setContentsMargins(11, 11, 11, 11);
    recentLayout->setSpacing(6);
    recentLayout->setAlignment(Qt::AlignTop);
    listBoxRecentFiles = new QListWidget(buttonGroupRecentFiles);
    listBoxRecentFiles->setObjectName(QStringLiteral("listBoxRecentFiles"));
    recentLayout->addWidget(listBoxRecentFiles);
    top->addWidget(buttonGroupRecentFiles);
    checkBoxShowAgain = new QCheckBox(this);
    checkBoxShowAgain->setObjectName(QStringLiteral("checkBoxShowAgain"));
    checkBoxShowAgain->setChecked(true);
    top->addWidget(checkBoxShowAgain);
    // The row supplies the Help button and the OK/Cancel pair that languageChange sets texts on,
    // so it must come first.
    const VDlgButtonRow buttons = addDlgButtonRow(this, top, "Layout3");
    pushButtonHelp = buttons.help;
    cancelOkPair = buttons.pair;
    languageChange();
    resize(QSize(273, 301).expandedTo(minimumSizeHint()));
    connect(pushButtonHelp, &QPushButton::clicked, this, &VStartChoiceDlgBase::buttonHelpClicked);
    connect(cancelOkPair, &VqtButtonPair::rejected, this, &QDialog::reject);
    // OK runs the virtual slot so the derived dialog can act on the choice; Cancel rejects at
    // once.
    connect(cancelOkPair, &VqtButtonPair::accepted, this, &VStartChoiceDlgBase::buttonOkClicked);
}

VStartChoiceDlgBase::~VStartChoiceDlgBase() = default;

void VStartChoiceDlgBase::languageChange()
{
    setWindowTitle(Vqt::translate("DLG_StartChoice:Title", "Application Name"));
    buttonGroupActions->setTitle(Vqt::translate("DLG_StartChoice:Choices", "Choices"));
    buttonGroupRecentFiles->setTitle(Vqt::translate("DLG_StartChoice:RecentFiles", "Recent Files"));
    checkBoxShowAgain->setText(
        Vqt::translate("DLG_CheckMessageBox:NoMsgAgain", "Don't show this message again"));
    pushButtonHelp->setText(Vqt::translate("Default:Help", "Help"));
    pushButtonHelp->setShortcut(QKeySequence(QStringLiteral("F1")));
    cancelOkPair->setProperty("acceptText", Vqt::translate("Default:OK", "OK"));
    cancelOkPair->setProperty("rejectText", Vqt::translate("Default:Cancel", "Cancel"));
}

void VStartChoiceDlgBase::buttonHelpClicked()
{
    qDebug("VStartChoiceDlgBase::buttonHelpClicked(): Not implemented yet");
}

void VStartChoiceDlgBase::buttonOkClicked()
{
    qDebug("VStartChoiceDlgBase::buttonOkClicked(): Not implemented yet");
}

VStartChoiceDlg::VStartChoiceDlg(QWidget* parent, const char* name)
    : VStartChoiceDlgBase(parent, name, false)
    , d(new VStartChoiceDlgPrivate)
{
    auto* column = new QVBoxLayout(buttonGroupActions);
    column->setContentsMargins(11, 11, 11, 11);
    column->setSpacing(6);
    d->choicesLayout = new QVBoxLayout;
    column->addLayout(d->choicesLayout);
    d->buttons = new QButtonGroup(buttonGroupActions);
    checkBoxShowAgain->setChecked(false);
    // Clicking a radio button passes its id, which addChoice set to the action's index.
    connect(d->buttons, &QButtonGroup::idClicked, this, &VStartChoiceDlg::selected);
    buttonGroupRecentFiles->hide();
    d->list = listBoxRecentFiles;
    listBoxRecentFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    listBoxRecentFiles->setItemDelegate(new VRecentFileDelegate(listBoxRecentFiles));
    listBoxRecentFiles->setTextElideMode(Qt::ElideMiddle);
    listBoxRecentFiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The private object watches the list so its viewport repaints after moves and resizes; the
    // destructor removes the filter before deleting d.
    listBoxRecentFiles->installEventFilter(d);
}

VStartChoiceDlg::~VStartChoiceDlg()
{
    listBoxRecentFiles->removeEventFilter(d);
    delete d;
}

void VStartChoiceDlg::addChoice(QAction* action)
{
    auto* button = new QRadioButton(action->text(), buttonGroupActions);
    // Buttons are numbered by the count of actions so far, so the first action gets id 0 and
    // object name choice0.
    button->setObjectName(QStringLiteral("choice%1").arg(d->actions.size()));
    d->buttons->addButton(button, int(d->actions.size()));
    d->choicesLayout->addWidget(button);
    d->actions.append(action);
    // Removes any connection left from this dialog to the action, so only the one made in
    // buttonOkClicked can trigger it.
    disconnect(this, nullptr, action, nullptr);
}

void VStartChoiceDlg::setRecentFiles(const QStringList& files)
{
    for (const QString& file : files)
        new QListWidgetItem(file, listBoxRecentFiles);
    // Picking a file unchecks the command; a double click or Return opens the file at once.
    connect(listBoxRecentFiles, &QListWidget::itemSelectionChanged, this, [this] {
        // Only a non-empty selection unchecks the command; this keeps selected, whose
        // clearSelection also emits this signal, from undoing the radio button just clicked.
        if (!listBoxRecentFiles->selectedItems().isEmpty())
            removeActionSelection();
    });
    connect(listBoxRecentFiles, &QListWidget::itemActivated, this,
        [this](QListWidgetItem* item) { openFile(item->text()); });
    // Selecting the first file also unchecks any command checked before.
    if (!files.isEmpty())
        listBoxRecentFiles->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    buttonGroupRecentFiles->show();
}

int VStartChoiceDlg::exec()
{
    VqtSettings* settings = VqtApp::instance()->settings();
    // When the preference is off the dialog is not shown and 0, the value of QDialog::Rejected, is
    // returned.
    if (!settings->preference(VqtPrefShowStartChoice))
        return 0;
    const int result = QDialog::exec();
    // A ticked box switches the preference off, whichever way the dialog was closed.
    if (checkBoxShowAgain->isChecked())
        settings->setPreference(VqtPrefShowStartChoice, false);
    return result;
}

QString VStartChoiceDlg::selectedFile() const
{
    return d->file;
}

void VStartChoiceDlg::selected(int id)
{
    // Checking a command drops any file chosen before.
    d->choice = id;
    d->file.clear();
    listBoxRecentFiles->clearSelection();
}

void VStartChoiceDlg::removeActionSelection()
{
    if (d->choice < 0)
        return;
    // An exclusive group keeps its checked button; lift that for the moment of unchecking.
    if (QAbstractButton* button = d->buttons->button(d->choice)) {
        d->buttons->setExclusive(false);
        button->setChecked(false);
        d->buttons->setExclusive(true);
    }
    d->choice = -1;
}

void VStartChoiceDlg::openFile(const QString& fileName)
{
    // The name is stored right after accept; a caller of exec reads it through selectedFile once
    // exec has returned.
    accept();
    d->file = fileName;
}

void VStartChoiceDlg::buttonOkClicked()
{
    // A checked command wins over a selected file: with three actions and the second checked,
    // choice is 1 and actions[1] is triggered.
    if (d->choice >= 0 && d->choice < d->actions.size()) {
        QAction* action = d->actions.at(d->choice);
        accept();
        // The signal is tied to the action for this one emission only, after the dialog has been
        // accepted, and the tie is removed straight after.
        connect(this, &VStartChoiceDlg::activate, action, &QAction::trigger);
        emit activate();
        disconnect(this, nullptr, action, nullptr);
        return;
    }
    // The selection is taken before accept; with nothing selected the dialog is still accepted and
    // selectedFile returns an empty string.
    const QList<QListWidgetItem*> items = listBoxRecentFiles->selectedItems();
    accept();
    if (!items.isEmpty())
        d->file = items.first()->text();
}

void VStartChoiceDlg::buttonHelpClicked()
{
    VqtHelp::instance()->showTopic(Vqt::translate("DLG_StartChoice:HELP"), 1);
}

void VStartChoiceDlg::reject()
{
    QDialog::reject();
}
