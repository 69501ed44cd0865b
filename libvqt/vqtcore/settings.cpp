/*
 * Maps the seven preference numbers to their settings keys and translation keys, and stores
 * preferences and the user text through QSettings. Numbers 1 to 7 index kPreferences directly, so
 * the row order must follow the VqtPreference values. Every accessor answers empty or false
 * outside that range. The user text is cached in one process-wide string that all settings objects
 * read and write.
 */
#include "libvqt/vqtcore/settings.h"

#include "libvqt/vqtcore/key_translator.h"

namespace {

struct PreferenceKeys {
    const char* key;
    const char* message;
    const char* label;
    const char* help;
};

// Row i-1 holds preference i. A null message or help means the preference has none, which yields
// an empty string.
const PreferenceKeys kPreferences[7] = {
    { "/CheckTextureSize", "GUI_3dView:OglTexSize_MSG", "DLG_Pref:OglTexSize_MSG",
        "GUI_3dView:OglTexSize_HELP" },
    { "/CheckEmptyVoxel", "GUI_Workerthread:EmptyVoxel_MSG", "DLG_Pref:EmptyVoxel_MSG",
        "DLG_Pref:EmptyVoxel_HELP" },
    { "/CheckBitPlanes", "DLG_Pref:NoTrueColorDetected_MSG", "DLG_Pref:NoTrueColor_MSG",
        "DLG_Pref:NoTrueColor_HELP" },
    { "/ShowSplash", nullptr, "DLG_Pref:Show_Splash_MSG", nullptr },
    { "/CheckSmallObject", "GUI_Workerthread:SmallObject_MSG", "DLG_Pref:SmallObject_MSG",
        "DLG_Pref:SmallObject_HELP" },
    { "/ShowStartChoice", nullptr, "DLG_Pref:Show_Start_Choice_MSG", nullptr },
    { "/CheckShowNoMemory", "GUI_Workerthread:NotEnoughMemory_MSG", "DLG_Pref:Show_NotEnoughMemory_MSG",
        nullptr },
};

const PreferenceKeys* preferenceKeys(int number)
{
    // 3 gives the "/CheckBitPlanes" row; 0 and 8 give null.
    return number >= 1 && number <= 7 ? &kPreferences[number - 1] : nullptr;
}

QString translated(const char* key)
{
    // A null key becomes a null QString without a translation lookup.
    return key ? Vqt::translate(key) : QString();
}

// The user text shared by every settings object; null until first read.
QString gUserText;

} // namespace

// Any scope other than 1 becomes user scope and is reported as 0.
VqtSettings::VqtSettings(const QString& domain, const QString& product, int scope)
    : QSettings(scope == 1 ? QSettings::SystemScope : QSettings::UserScope, domain, product)
    , scope_(scope == 1 ? 1 : 0)
{
}

VqtSettings::~VqtSettings() = default;

int VqtSettings::scope() const
{
    return scope_;
}

bool VqtSettings::preference(int number)
{
    const PreferenceKeys* keys = preferenceKeys(number);
    // An absent key reads as true, so a fresh store has every preference on.
    return keys && value(keys->key, true).toBool();
}

void VqtSettings::setPreference(int number, bool on)
{
    if (const PreferenceKeys* keys = preferenceKeys(number))
        setValue(keys->key, on);
}

QString VqtSettings::userText()
{
    // A null cache means the text has not been read yet. A missing or null stored value is
    // replaced by an empty, non-null text, so the store is read only once per process.
    if (gUserText.isNull()) {
        gUserText = value("/Usertext", QString()).toString();
        if (gUserText.isNull())
            gUserText = QLatin1String("");
    }
    return gUserText;
}

void VqtSettings::setUserText(const QString& text)
{
    // The shared cache is updated before the write, so every settings object sees the new text at
    // once.
    gUserText = text.isNull() ? QLatin1String("") : text;
    setValue("/Usertext", gUserText);
}

namespace Vqt {

VqtSettings* newUserSettings(const QString& domain, const QString& product)
{
    return new VqtSettings(domain, product, 0);
}

QString preferenceKey(int number)
{
    const PreferenceKeys* keys = preferenceKeys(number);
    return keys ? QString::fromLatin1(keys->key) : QString();
}

QString preferenceMessage(int number)
{
    const PreferenceKeys* keys = preferenceKeys(number);
    return keys ? translated(keys->message) : QString();
}

QString preferenceLabel(int number)
{
    const PreferenceKeys* keys = preferenceKeys(number);
    return keys ? translated(keys->label) : QString();
}

QString preferenceHelp(int number)
{
    const PreferenceKeys* keys = preferenceKeys(number);
    return keys ? translated(keys->help) : QString();
}

} // namespace Vqt
