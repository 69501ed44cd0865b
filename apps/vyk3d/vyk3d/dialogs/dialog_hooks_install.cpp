/*
 * Fills the window's file and dialog hooks with lambdas that build or run the small dialogs, so
 * the window's commands reach those dialogs only through the hooks. The start choice takes two
 * hooks used in order: one makes the dialog from the given choices and recent files, the other
 * reads the picked file back from that same dialog. The other dialogs are made for the window's
 * document at the time each hook is called.
 */
#include "apps/vyk3d/vyk3d/dialogs/dialog_hooks_install.h"

#include "apps/vyk3d/vyk3d/dialogs/dlg_img.h"
#include "apps/vyk3d/vyk3d/dialogs/dlg_imggroup.h"
#include "apps/vyk3d/vyk3d/dialogs/dlg_object.h"
#include "apps/vyk3d/vyk3d/dialogs/dlg_personalize.h"
#include "apps/vyk3d/vyk3d/dialogs/dlg_pref.h"
#include "apps/vyk3d/vyk3d/dialogs/dlg_startchoice.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/scene.h"
#include "apps/vyk3d/vyk3d/hooks/dialog_hooks.h"
#include "apps/vyk3d/vyk3d/hooks/file_hooks.h"
#include "apps/vyk3d/vyk3d/hooks/window_ifce.h"

void installDialogHooks(VWindowIfce* window)
{
    VFileHooks& files = window->fileHooks();
    files.makeStartChoice
        = [](QWidget* parent, const QList<QAction*>& choices, const QStringList& recentFiles) {
              auto* dialog = new VStartChoiceDlg(parent, "startchoicedlg");
              for (QAction* choice : choices)
                  dialog->addChoice(choice);
              dialog->setRecentFiles(recentFiles);
              return static_cast<QDialog*>(dialog);
          };
    files.startChoiceFile = [](QDialog* dialog) {
        auto* choice = qobject_cast<VStartChoiceDlg*>(dialog);
        // Any dialog that is not a start-choice dialog, null included, gives an empty file name.
        return choice ? choice->selectedFile() : QString();
    };

    VDialogHooks& dialogs = window->dialogHooks();
    // The image and image-group dialogs run modally on the stack; only the image hook reports
    // whether OK closed it.
    dialogs.imageDialog = [window](QWidget* parent) {
        VImgDlg dialog(window->document(), parent);
        return dialog.exec() == QDialog::Accepted;
    };
    dialogs.makeObjectBrowser = [window](QWidget* parent) {
        return static_cast<QWidget*>(
            new VObjectDlg(static_cast<Vyk3dApp::IScene*>(window->document()->scene()), parent));
    };
    dialogs.imageGroupDialog = [window](QWidget* parent, const QString& groupName) {
        VImgGroupDlg dialog(window->document(), groupName, parent);
        dialog.exec();
    };
    // The settings are written back only when the dialog is accepted; on Cancel they stay as
    // passed in and the hook returns false.
    dialogs.preferencesDialog = [](QWidget* parent, VProcessingSettings& settings) {
        VPrefDlg dialog(parent);
        dialog.setSettings(settings);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        dialog.getSettings(settings);
        return true;
    };
    dialogs.personalizeDialog = [](QWidget* parent) {
        VPersonalizeDlg dialog(parent);
        dialog.exec();
    };
}
