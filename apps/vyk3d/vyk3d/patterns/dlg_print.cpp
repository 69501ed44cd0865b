/*
 * Works on VPatternItem copies held in the list widget. The constructor fills the list from the
 * document's VPatterns. New, Edit and Remove change only the list, and buttonOkClicked rebuilds
 * VPatterns from the rows in order. editPattern runs VPatternDlg and checks the name against every
 * row. updateButtons runs after each change to the list or the selection, and enables the buttons
 * by whether the current item exists and is predefined.
 */
#include "apps/vyk3d/vyk3d/patterns/dlg_print.h"

#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/patterns.h"
#include "apps/vyk3d/vyk3d/patterns/dlg_pattern.h"
#include "apps/vyk3d/vyk3d/patterns/pattern_drawing.h"
#include "apps/vyk3d/vyk3d/patterns/pattern_item.h"
#include "libvqt/vqt/app.h"
#include "libvqt/vqt/double_edit.h"
#include "libvqt/vqt/help.h"
#include "libvqt/vqt/message_box.h"
#include "libvqt/vqtcore/key_translator.h"
#include "ui_dlg_pattern_base.h"
#include "ui_dlg_print_base.h"

#include <algorithm>
#include <climits>

namespace {

// Empty title when no VqtApp instance exists.
QString appName()
{
    VqtApp* app = VqtApp::instance();
    return app ? app->appName() : QString();
}

} // namespace

VPrintDlg::VPrintDlg(VDocument* document, QPrinter* printer, QWidget* parent, const char* name)
    : VPrintDlgBase(parent, name, false)
    , document_(document)
    , printer_(printer)
{
    if (isWindow() && parent && !parent->windowIcon().isNull())
        setWindowIcon(parent->windowIcon());
    QListWidget* list = ui->listBoxPattern;
    list->clear();
    connect(list, &QListWidget::itemDoubleClicked, this, &VPrintDlg::doubleClicked);
    const VPatterns* patterns = document_->patterns();
    for (int i = 0; i < patterns->count(); ++i)
        list->addItem(new VPatternItem(*patterns->at(i)));
    // The current row is set only when the document's current index gives a pattern; otherwise
    // nothing is selected and Print starts disabled.
    if (patterns->at(patterns->current()))
        list->setCurrentRow(patterns->current());
    updateButtons();
}

VPrintDlg::~VPrintDlg() = default;

VPatternItem* VPrintDlg::currentPattern() const
{
    return static_cast<VPatternItem*>(ui->listBoxPattern->currentItem());
}

void VPrintDlg::updateButtons()
{
    const VPatternItem* item = currentPattern();
    const bool own = item && !item->pattern().predefined;
    ui->pushButtonEdit->setEnabled(own);
    ui->pushButtonRemove->setEnabled(own);
    ui->pushButtonPrint->setEnabled(item != nullptr);
    // New stays enabled; the pattern limit is checked only on click.
    ui->pushButtonNew->setEnabled(true);
}

bool VPrintDlg::editPattern(QString* name, double* width, double* height, const VPatternItem* own)
{
    VPatternDlg dialog(this);
    dialog.ui->lineEditName->setText(*name);
    dialog.ui->lineEditWidth->setValue(*width);
    dialog.ui->lineEditHeight->setValue(*height);
    dialog.ui->lineEditName->setFocus();
    dialog.ui->lineEditName->selectAll();
    QListWidget* list = ui->listBoxPattern;
    // After a refused name, the same dialog opens again with the user's entries kept.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return false;
        const QString entered = dialog.ui->lineEditName->text();
        const QString upper = entered.toUpper();
        // An empty name counts as taken, so it gets the same error as a duplicate.
        bool taken = entered.isEmpty();
        for (int i = 0; i < list->count() && !taken; ++i) {
            const auto* item = static_cast<const VPatternItem*>(list->item(i));
            // Names match after toUpper, so "Ab" clashes with "AB". The edited item itself is
            // skipped, so keeping its name or changing only its case is allowed.
            taken = item != own && item->pattern().name.toUpper() == upper;
        }
        if (!taken) {
            *name = entered;
            *width = dialog.ui->lineEditWidth->value();
            *height = dialog.ui->lineEditHeight->value();
            return true;
        }
        Vqt::critical(this, appName(), Vqt::translate("DLG_Print:DupPattern_ERR"), Vqt::Ok);
        dialog.ui->lineEditName->setFocus();
        dialog.ui->lineEditName->selectAll();
    }
}

void VPrintDlg::buttonHelpClicked()
{
    VqtHelp::instance()->showTopic(Vqt::translate("DLG_Print:HELP"), 1);
}

void VPrintDlg::buttonNewClicked()
{
    QListWidget* list = ui->listBoxPattern;
    if (list->count() >= VPatterns::kMaxPatterns) {
        Vqt::critical(this, appName(), Vqt::translate("DLG_Print:MaxPattern_ERR"), Vqt::Ok);
        return;
    }
    const QString base = Vqt::translate("DLG_Print:NewPatternName") + QLatin1Char(' ');
    int number = 1;
    for (int i = 0; i < list->count(); ++i) {
        const QString& other = static_cast<const VPatternItem*>(list->item(i))->pattern().name;
        if (!other.startsWith(base))
            continue;
        bool ok = false;
        // Finds the next free number. With base "Pattern " and names "Pattern 3" and "Pattern x",
        // only 3 parses, so number becomes 4. The INT_MAX test keeps value + 1 from overflowing.
        const int value = other.mid(base.size()).toInt(&ok);
        if (ok && value < INT_MAX)
            number = std::max(number, value + 1);
    }
    QString name = base + QString::number(number);
    // A new pattern starts at 27 × 19 cm.
    double width = 27;
    double height = 19;
    if (!editPattern(&name, &width, &height, nullptr))
        return;
    auto* item = new VPatternItem(name, width, height);
    list->addItem(item);
    list->setCurrentItem(item);
    list->sortItems();
    updateButtons();
}

void VPrintDlg::buttonEditClicked()
{
    VPatternItem* item = currentPattern();
    // Repeats the button's enable rule, in case the slot is called while the button is disabled.
    if (!item || item->pattern().predefined)
        return;
    QString name = item->pattern().name;
    double width = item->pattern().width;
    double height = item->pattern().height;
    if (!editPattern(&name, &width, &height, item))
        return;
    item->setValues(name, width, height);
    QListWidget* list = ui->listBoxPattern;
    list->setCurrentItem(item);
    list->sortItems();
    updateButtons();
}

void VPrintDlg::buttonRemoveClicked()
{
    VPatternItem* item = currentPattern();
    if (!item || item->pattern().predefined)
        return;
    // Deleting a QListWidgetItem also takes it out of its list widget.
    delete item;
    updateButtons();
}

void VPrintDlg::buttonPrintClicked()
{
    // Prints at the selected pattern's own width and height; nothing happens when no row is
    // selected.
    if (const VPatternItem* item = currentPattern())
        printCalibrationPattern(printer_, item->pattern().width, item->pattern().height);
}

void VPrintDlg::buttonOkClicked()
{
    VPatterns* patterns = document_->patterns();
    const VPatternItem* selected = currentPattern();
    // The document's list is cleared first, so it ends up holding exactly the rows, in row order.
    patterns->clear();
    // add merges a pattern equal to an earlier one (same name ignoring case and size), so the
    // selected pattern's index is the one add returns, which may differ from its row.
    int current = -1;
    QListWidget* list = ui->listBoxPattern;
    for (int i = 0; i < list->count(); ++i) {
        const auto* item = static_cast<const VPatternItem*>(list->item(i));
        const int index = patterns->add(item->pattern());
        if (item == selected)
            current = index;
    }
    // current stays -1 when no row was selected.
    patterns->setCurrent(current);
    document_->updatePatterns();
    accept();
}

void VPrintDlg::highlightChanged(int)
{
    updateButtons();
}

// A double click on an entry confirms the dialog exactly as OK does.
void VPrintDlg::doubleClicked(QListWidgetItem*)
{
    buttonOkClicked();
}
