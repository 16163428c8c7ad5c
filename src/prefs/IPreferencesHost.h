#pragma once

#include "platform/ui/Painting.h"

#include <QString>

class CDialogBGColor;
class CSettingsStore;

// What the preferences windows and their pages ask of the window that owns them (the main view or
// the batch manager). GUI thread.
class IPreferencesHost
{
public:
    // The first of the owner's interface text colours.
    virtual COLORREF GetMainTextColor() const = 0;
    // A settings page of that kind became visible: the owner writes its values into the page.
    virtual void FillPreferencesPage(int kind, CDialogBGColor &page) = 0;
    // The page was hidden: the owner takes its values, applies what changed and stores them.
    virtual void ApplyPreferencesPage(int kind, CDialogBGColor &page) = 0;
    // Import and Export: the owner's scalar settings from or into a store opened on the chosen file.
    virtual void LoadSettings(CSettingsStore &store, bool imported) = 0;
    virtual void SaveSettings(CSettingsStore &store) = 0;
    // The key text of an action for the tooltip of the owner's button with that control id.
    virtual void SetButtonHotKey(int buttonId, const QString &keyName) = 0;
    // Key names were written into the registered menus (the owner hands its context menu on again).
    virtual void OnHotKeyNamesPushed() = 0;
    // The Smart Mode page's preferred codecs changed: the owner checks the open file's smart-mode
    // capability again (it posts itself WM_SMART_TRIMMING_CMD).
    virtual void OnPreferredCodecsChanged() = 0;

protected:
    ~IPreferencesHost() = default;
};
