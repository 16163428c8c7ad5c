#pragma once

#include "prefs/HotKeyAction.h"

#include "platform/xml/Node.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class CXmlConfigFile;

namespace prefs {

// Profile names ordered by their UTF-16 code units, case-sensitive.
struct ProfileNameLess
{
    bool operator()(const QString &a, const QString &b) const;
};

using HotKeyProfileMap = std::map<QString, std::vector<HotKeyAction>, ProfileNameLess>;

// The assignments of one hotkey page: the built-in table, the user's named profiles, the current
// actions and the profile selector's entries with its selection (the page's selector mirrors them).
// User interface thread only.
class HotKeyProfiles
{
public:
    explicit HotKeyProfiles(QString pageKey) : m_pageKey(std::move(pageKey)) {}

    // Takes the built-in table and holds it as the built-in profile under its localised name.
    void InitDefaultProfile(std::vector<HotKeyAction> defaults);
    // Current actions := the built-in table; the selector holds the built-in profile alone.
    void ResetToDefaultProfile();

    // Reads the profiles of an options element. A profile named "Default" is skipped; a profile of
    // the file replaces a held one of the same name. False when the element is null or its
    // cur_profile names no held profile (the caller then resets).
    bool LoadFromXML(const platform::xml::Node &options);
    // Writes cur_profile and every profile but the built-in one into the page's options element.
    void SaveToXML(CXmlConfigFile &file) const;
    // Gives every profile the default row of each action it lacks.
    void CheckProfilesOnDefaultVersionChange();

    int FindDefaultIndex(std::uint16_t actionId) const;
    // The first current action with that key; the modifiers are not compared for the keypad's plus
    // and minus keys. 0 for no match or a virtual key 0.
    std::uint16_t FindHotKeyAction(std::uint16_t virtualKey, std::uint16_t modifiers) const;

    enum class AddResult { Added, NameExists };
    // A new profile holding the current actions, appended to the selector and selected. The names
    // of held profiles and "Default" itself are refused.
    AddResult AddProfile(const QString &name);
    // Removes the selected profile (never the built-in one) and selects the built-in profile.
    bool RemoveSelectedProfile();
    // Selects entry index of the selector and makes its profile current.
    void SelectProfile(int index);
    // Gives action i a key and copies the current actions into the selected profile.
    void SetActionKey(std::size_t i, std::uint16_t virtualKey, std::uint16_t modifiers);
    // Clears the key of action i (after a conflict was accepted); the profile is written by the
    // following SetActionKey.
    void ClearActionKey(std::size_t i);

    // After a language change: the names of the current actions and of every profile from the new
    // built-in table, and the built-in profile renamed; the selection keeps its index.
    void RefreshActionNames(std::vector<HotKeyAction> defaults);
    void FillProfileList();

    bool IsDefaultProfileSelected() const;
    QString SelectedProfileName() const;
    int SelectedIndex() const { return m_selectedIndex; }
    const QStringList &ProfileList() const { return m_profileList; }
    const std::vector<HotKeyAction> &CurrentActions() const { return m_currentActions; }
    const std::vector<HotKeyAction> &DefaultActions() const { return m_defaultActions; }
    const HotKeyProfileMap &Profiles() const { return m_profiles; }
    const QString &PageKey() const { return m_pageKey; }

private:
    void ApplySelectedProfile();

    QString m_pageKey;
    std::vector<HotKeyAction> m_defaultActions;
    std::vector<HotKeyAction> m_currentActions;
    HotKeyProfileMap m_profiles;
    // The built-in profile's name in the language its entry was made in.
    QString m_defaultProfileName;
    QStringList m_profileList;
    int m_selectedIndex = -1;
};

} // namespace prefs
