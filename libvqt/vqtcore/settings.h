// The user's settings, the seven switchable preferences and the user text kept for exports.
//
// Settings live in the toolkit's store under the organisation domain and a product string (the
// application name, a blank and major.minor). Keys begin with "/". The application object owns the
// user-scope settings (VqtApp::settings); everything reads and writes through it, in the GUI thread.
// preferenceMessage, preferenceLabel and preferenceHelp only translate, so the worker thread may
// call them.
#pragma once

#include <QSettings>
#include <QString>

enum VqtPreference {
    VqtPrefCheckTextureSize = 1,
    VqtPrefCheckEmptyVoxel = 2,
    VqtPrefCheckBitPlanes = 3,
    VqtPrefShowSplash = 4,
    VqtPrefCheckSmallObject = 5,
    VqtPrefShowStartChoice = 6,
    VqtPrefCheckShowNoMemory = 7,
};

class VqtSettings : public QSettings
{
public:
    // scope 0: the current user, 1: the whole machine.
    VqtSettings(const QString& domain, const QString& product, int scope);
    ~VqtSettings() override;

    int scope() const;

    // The boolean entry of the preference's key, default true; false for numbers outside 1 to 7.
    bool preference(int number);
    // Writes the key of the number; other numbers are ignored.
    void setPreference(int number, bool value);

    // "/Usertext", read once per process and cached (shared by all settings objects).
    QString userText();
    void setUserText(const QString& text);

private:
    int scope_;
};

namespace Vqt {

// A user-scope settings object owned by the caller.
VqtSettings* newUserSettings(const QString& domain, const QString& product);

// The settings key of a preference ("/CheckBitPlanes"), empty outside 1 to 7.
QString preferenceKey(int number);
// The translated warning text, preferences-dialog label and help text of a preference; empty where
// the preference has none and for numbers outside 1 to 7.
QString preferenceMessage(int number);
QString preferenceLabel(int number);
QString preferenceHelp(int number);

} // namespace Vqt
