// The three message boxes of the system, with button codes normalised so that every box has the
// same default and escape buttons.
//
// Button codes: Ok 1, Cancel 2, Yes 3, No 4, Abort 5, Retry 6, Ignore 7, each possibly or-ed with
// Default 0x100 or Escape 0x200; 0 for none. The boxes are modal and run in the GUI thread.
#pragma once

#include <QString>

class QWidget;

namespace Vqt {

enum MessageButton {
    NoButton = 0,
    Ok = 1,
    Cancel = 2,
    Yes = 3,
    No = 4,
    Abort = 5,
    Retry = 6,
    Ignore = 7,
    Default = 0x100,
    Escape = 0x200,
};

// Keeps the first Ok or Yes (with Default), the first No (with Escape when there is no Cancel) and
// the first Cancel (with Escape), in that order from the first position on; the rest become 0.
void normalizeButtons(int& button0, int& button1, int& button2);

// Show the text followed by two blanks, with the normalised buttons; return the chosen button's
// code without flags (the escape button's when the box is closed otherwise).
int information(QWidget* parent, const QString& caption, const QString& text, int button0 = Ok,
    int button1 = NoButton, int button2 = NoButton);
int warning(QWidget* parent, const QString& caption, const QString& text, int button0 = Ok,
    int button1 = NoButton, int button2 = NoButton);
int critical(QWidget* parent, const QString& caption, const QString& text, int button0 = Ok,
    int button1 = NoButton, int button2 = NoButton);

} // namespace Vqt
