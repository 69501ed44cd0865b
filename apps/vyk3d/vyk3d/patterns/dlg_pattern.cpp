/*
 * Keeps the pattern dialog's two size fields in one fixed ratio: a change to either field first
 * raises a value at or below the minimum to the minimum, then sets the other field from it. The
 * reentry_ flag stops the second field's own change signal from setting the first field back. The
 * constructor also limits the name field with a validator and gives both size fields their
 * minimum.
 */
#include "apps/vyk3d/vyk3d/patterns/dlg_pattern.h"

#include "libvqt/vqt/double_edit.h"
#include "libvqt/vqt/help.h"
#include "libvqt/vqtcore/key_translator.h"
#include "ui_dlg_pattern_base.h"

#include <QRegularExpressionValidator>

namespace {

// Lowest size either field accepts; the slots below also raise a typed value up to it.
constexpr double kMinSize = 0.1; // cm
constexpr double kWidthPerHeight = 1.4210526315789473; // 27 / 19
constexpr double kHeightPerWidth = 0.7037037037037037; // 19 / 27

} // namespace

VPatternDlg::VPatternDlg(QWidget* parent, const char* name)
    : VPatternDlgBase(parent, name, false)
{
    if (isWindow() && parent && !parent->windowIcon().isNull())
        setWindowIcon(parent->windowIcon());
    // Word characters and white space of every script; ':' separates the fields of the stored list.
    auto* validator = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\w\\s]+"), QRegularExpression::UseUnicodePropertiesOption),
        ui->lineEditName);
    validator->setObjectName(QStringLiteral("validator"));
    ui->lineEditName->setValidator(validator);
    ui->lineEditHeight->setMinValue(kMinSize);
    ui->lineEditWidth->setMinValue(kMinSize);
}

VPatternDlg::~VPatternDlg() = default;

void VPatternDlg::buttonHelpClicked()
{
    VqtHelp::instance()->showTopic(Vqt::translate("DLG_Pattern:HELP"), 1);
}

void VPatternDlg::editHeightChanged(double height)
{
    // Setting the other field makes it emit its change signal and call the other slot, which
    // returns here at once. For example, a height of 19 sets the width to 19 × 27 / 19 = 27, and
    // editWidthChanged then does nothing.
    if (reentry_)
        return;
    reentry_ = true;
    if (height <= kMinSize) {
        height = kMinSize;
        ui->lineEditHeight->setValue(height);
    }
    ui->lineEditWidth->setValue(height * kWidthPerHeight);
    reentry_ = false;
}

void VPatternDlg::editWidthChanged(double width)
{
    if (reentry_)
        return;
    reentry_ = true;
    if (width <= kMinSize) {
        width = kMinSize;
        ui->lineEditWidth->setValue(width);
    }
    ui->lineEditHeight->setValue(width * kHeightPerWidth);
    reentry_ = false;
}
