// The window's hooks for the dialogs that other components provide: the image dialog, the object
// browser, the image-group dialog, the preferences dialog and the language-order dialog. Whoever
// provides one fills it in through VWindowIfce::dialogHooks(); an empty hook leaves its command
// without effect.
//
// GUI thread only.
#pragma once

#include <QString>

#include <functional>

class QWidget;
class VProcessingSettings;

struct VDialogHooks {
    // Runs the image dialog modally (parent given); true when it was accepted.
    std::function<bool(QWidget* parent)> imageDialog;
    // Makes the object browser (parent given); the window makes it once and keeps it.
    std::function<QWidget*(QWidget* parent)> makeObjectBrowser;
    // Runs the image-group dialog for the named group.
    std::function<void(QWidget* parent, const QString& groupName)> imageGroupDialog;
    // Shows the settings and, when accepted, reads the dialog back into them; true when accepted.
    std::function<bool(QWidget* parent, VProcessingSettings& settings)> preferencesDialog;
    // Runs the language-order dialog modally.
    std::function<void(QWidget* parent)> personalizeDialog;
};
