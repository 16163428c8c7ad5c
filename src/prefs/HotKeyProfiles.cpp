/*
 * Holds the key tables of one hotkey page and moves them to and from XML. m_profiles stores the
 * tables by name, while m_currentActions is the working copy that key lookup reads and edits
 * change first. The selection is an index into m_profileList, whose names lead back to m_profiles.
 * Tables run parallel to m_defaultActions, so one row index means the same action in each.
 * InitDefaultProfile has to come first, because resetting and loading both draw on the built-in
 * table.
 */
#include "prefs/HotKeyProfiles.h"

#include "prefs/HotKeyTables.h"

#include "core/CXmlConfigFile.h"
#include "core/Globals.h"
#include "core/ResourceStrings.h"
#include "platform/ui/Keyboard.h"

#include <algorithm>

namespace prefs {

namespace {

// Missing or non-numeric texts read as 0; stored as 16-bit values.
std::uint16_t Word(const std::optional<QString> &text)
{
    // A number beyond 16 bits keeps its low 16 bits: "65601" reads as 65.
    return text ? static_cast<std::uint16_t>(text->toInt()) : 0;
}

// The name a user profile may never have: the built-in profile's English name.
QString ReservedProfileName()
{
    return LoadResourceString(176);
}

} // namespace

// Upper-case Latin letters sort before lower-case ones, so "Zoom" comes before "alpha", and names
// that differ only in case are separate profiles.
bool ProfileNameLess::operator()(const QString &a, const QString &b) const
{
    return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
}

// Leaves the current actions and the selector alone; ResetToDefaultProfile or LoadFromXML sets
// those afterwards.
void HotKeyProfiles::InitDefaultProfile(std::vector<HotKeyAction> defaults)
{
    m_defaultActions = std::move(defaults);
    m_defaultProfileName = DefaultProfileName();
    m_profiles[m_defaultProfileName] = m_defaultActions;
}

// User profiles stay in m_profiles although the selector no longer lists them; SaveToXML still
// writes them and FillProfileList lists them again.
void HotKeyProfiles::ResetToDefaultProfile()
{
    g_Logger << u"\tHK: Reset\r\n";
    m_currentActions = m_defaultActions;
    g_Logger << u"\tHK: Add\r\n";
    m_profileList = QStringList{m_defaultProfileName};
    g_Logger << u"\tHK: Select\r\n";
    m_selectedIndex = 0;
}

bool HotKeyProfiles::LoadFromXML(const platform::xml::Node &options)
{
    if (!options)
        return false;
    // Done before reading, so that a false return further down leaves the built-in profile
    // selected. Profiles read by then stay held.
    ResetToDefaultProfile();
    const QString current = options.attribute(QStringLiteral("cur_profile")).value_or(QString());
    for (const platform::xml::Node &profile : options.childNodes()) {
        if (!profile.isElement())
            continue;
        const QString name = profile.attribute(QStringLiteral("name")).value_or(QString());
        // The built-in profile is never read from a file, under its English or its current name.
        if (name == ReservedProfileName() || name == m_defaultProfileName)
            continue;
        // Rows the file does not mention stay blank with actionId 0, until
        // CheckProfilesOnDefaultVersionChange fills them from the built-in table.
        std::vector<HotKeyAction> actions(m_defaultActions.size());
        for (const platform::xml::Node &action : profile.childNodes()) {
            if (!action.isElement())
                continue;
            // Matched by action id, so the order in the file does not matter. Unknown ids are
            // dropped, and if an id occurs twice the later element wins.
            const int row = FindDefaultIndex(Word(action.attribute(QStringLiteral("name"))));
            if (row < 0)
                continue;
            HotKeyAction &slot = actions[static_cast<std::size_t>(row)];
            // The built-in row supplies the id, name, menu items and buttons; the file decides
            // only the key and modifiers. A missing key attribute gives 0, which means no key.
            slot = m_defaultActions[static_cast<std::size_t>(row)];
            slot.virtualKey = Word(action.attribute(QStringLiteral("wVirtualKeyCode")));
            slot.modifiers = Word(action.attribute(QStringLiteral("wModifier")));
        }
        // A second file (Import) replaces a held profile of the same name rather than keeping
        // the old keys under it.
        m_profiles[name] = std::move(actions);
        // The reset above cut the selector down to the built-in entry, so this test keeps a name
        // that occurs twice in one file from being listed twice.
        if (!m_profileList.contains(name))
            m_profileList.append(name);
    }
    // Has to run before the chosen profile is copied below, or the current actions would keep the
    // blank rows.
    CheckProfilesOnDefaultVersionChange();

    const auto found = m_profiles.find(current);
    if (found == m_profiles.end())
        return false;
    m_currentActions = found->second;
    qsizetype index = m_profileList.indexOf(current);
    // A profile held from an earlier load can be in m_profiles without being listed. The first
    // entry that starts with its name, ignoring case, is then selected: "Edit" would pick
    // "editing". Without such an entry the search yields the list's size, which becomes -1 below.
    if (index < 0) {
        index = std::find_if(m_profileList.cbegin(), m_profileList.cend(),
                             [&](const QString &entry) { return entry.startsWith(current, Qt::CaseInsensitive); }) -
                m_profileList.cbegin();
    }
    m_selectedIndex = index < m_profileList.size() ? static_cast<int>(index) : -1;
    return true;
}

void HotKeyProfiles::SaveToXML(CXmlConfigFile &file) const
{
    const platform::xml::Node options =
        file.FindNodeByAttribute(QStringLiteral("preferences/options"), QStringLiteral("type"), m_pageKey, true);
    if (!options)
        return;
    file.SetAttribute(options, QStringLiteral("cur_profile"), SelectedProfileName());
    // Clears the old elements first, so that removed profiles vanish from the file and the others
    // are not written twice.
    file.RemoveChildren(options);
    for (const auto &[name, actions] : m_profiles) {
        if (name == m_defaultProfileName)
            continue;
        const platform::xml::Node profile = file.CreateChildElement(options, QStringLiteral("profile"));
        file.SetAttribute(profile, QStringLiteral("name"), name);
        // Writes the tables in m_profiles, not the working copy, so a change made by
        // ClearActionKey alone does not reach the file.
        for (const HotKeyAction &action : actions) {
            const platform::xml::Node node = file.CreateChildElement(profile, QStringLiteral("action"));
            file.SetAttribute(node, QStringLiteral("name"), QString::number(action.actionId));
            file.SetAttribute(node, QStringLiteral("wVirtualKeyCode"), QString::number(action.virtualKey));
            file.SetAttribute(node, QStringLiteral("wModifier"), QString::number(action.modifiers));
        }
    }
}

void HotKeyProfiles::CheckProfilesOnDefaultVersionChange()
{
    // Row i of the built-in table goes to row i of the profile, and only if the profile has the
    // action nowhere. If built-in row 5 is an action the profile lacks, its row 5 is overwritten;
    // tables are not lengthened.
    for (std::size_t i = 0; i < m_defaultActions.size(); ++i) {
        const HotKeyAction &row = m_defaultActions[i];
        for (auto &[name, actions] : m_profiles) {
            if (name == m_defaultProfileName || i >= actions.size())
                continue;
            const bool held = std::any_of(actions.begin(), actions.end(),
                                          [&](const HotKeyAction &a) { return a.actionId == row.actionId; });
            if (!held)
                actions[i] = row;
        }
    }
}

int HotKeyProfiles::FindDefaultIndex(std::uint16_t actionId) const
{
    for (std::size_t i = 0; i < m_defaultActions.size(); ++i) {
        if (m_defaultActions[i].actionId == actionId)
            return static_cast<int>(i);
    }
    return -1;
}

std::uint16_t HotKeyProfiles::FindHotKeyAction(std::uint16_t virtualKey, std::uint16_t modifiers) const
{
    // Cleared actions carry key 0, so without this test a zero key would match the first of them.
    if (virtualKey == 0)
        return 0;
    const bool anyModifiers = virtualKey == platform::ui::VK_ADD || virtualKey == platform::ui::VK_SUBTRACT;
    for (const HotKeyAction &action : m_currentActions) {
        // Modifiers must be equal bit for bit, the extended bit included: Ctrl stored as 0x2 does
        // not match 0xA. If two actions share a key, the one earlier in the table wins.
        if (action.virtualKey == virtualKey && (anyModifiers || action.modifiers == modifiers))
            return action.actionId;
    }
    return 0;
}

HotKeyProfiles::AddResult HotKeyProfiles::AddProfile(const QString &name)
{
    // The English built-in name is refused even when the built-in profile goes by another name,
    // because LoadFromXML skips it and the profile would not come back.
    if (m_profiles.contains(name) || name == ReservedProfileName())
        return AddResult::NameExists;
    m_profiles[name] = m_currentActions;
    m_profileList.append(name);
    m_selectedIndex = static_cast<int>(m_profileList.size() - 1);
    return AddResult::Added;
}

bool HotKeyProfiles::RemoveSelectedProfile()
{
    if (m_selectedIndex < 0 || IsDefaultProfileSelected())
        return false;
    // The map entry goes first, since SelectedProfileName reads the list at the selected index;
    // after removeAt it would name a different profile or none.
    m_profiles.erase(SelectedProfileName());
    m_profileList.removeAt(m_selectedIndex);
    m_selectedIndex = static_cast<int>(m_profileList.indexOf(m_defaultProfileName));
    ApplySelectedProfile();
    return true;
}

void HotKeyProfiles::SelectProfile(int index)
{
    if (index < 0 || index >= m_profileList.size())
        return;
    m_selectedIndex = index;
    ApplySelectedProfile();
}

// If the selection names no held profile, the current actions stay as they are.
void HotKeyProfiles::ApplySelectedProfile()
{
    const auto found = m_profiles.find(SelectedProfileName());
    if (found != m_profiles.end())
        m_currentActions = found->second;
}

void HotKeyProfiles::SetActionKey(std::size_t i, std::uint16_t virtualKey, std::uint16_t modifiers)
{
    if (i >= m_currentActions.size())
        return;
    m_currentActions[i].virtualKey = virtualKey;
    m_currentActions[i].modifiers = modifiers;
    // With the built-in profile selected only the working copy changes, so its entry in m_profiles
    // keeps the built-in keys and selecting it again brings them back.
    if (IsDefaultProfileSelected())
        return;
    const auto found = m_profiles.find(SelectedProfileName());
    if (found != m_profiles.end())
        found->second = m_currentActions;
}

void HotKeyProfiles::ClearActionKey(std::size_t i)
{
    if (i >= m_currentActions.size())
        return;
    m_currentActions[i].virtualKey = 0;
    m_currentActions[i].modifiers = 0;
}

// Names are copied by row index, so the new table must have the same row order as the old one.
// Keys are untouched. The built-in entry keeps its old map key here; FillProfileList moves it to
// the new name.
void HotKeyProfiles::RefreshActionNames(std::vector<HotKeyAction> defaults)
{
    m_defaultActions = std::move(defaults);
    auto rename = [this](std::vector<HotKeyAction> &actions) {
        for (std::size_t i = 0; i < actions.size() && i < m_defaultActions.size(); ++i)
            actions[i].name = m_defaultActions[i].name;
    };
    rename(m_currentActions);
    for (auto &entry : m_profiles)
        rename(entry.second);
}

void HotKeyProfiles::FillProfileList()
{
    const int selected = m_selectedIndex;
    // The first list entry is the built-in profile under the name it was listed with, possibly in
    // the former language.
    const QString previous = m_profileList.isEmpty() ? ReservedProfileName() : m_profileList.first();
    m_profileList.clear();
    // The old entry is erased before the new one is inserted, so a change from "Default" to
    // "Standard" leaves one built-in profile, not two. The second erase is tried only if the first
    // found nothing.
    if (m_profiles.erase(previous) > 0 || m_profiles.erase(m_defaultProfileName) > 0)
        m_profiles[DefaultProfileName()] = m_defaultActions;
    m_defaultProfileName = DefaultProfileName();
    m_profileList.append(m_defaultProfileName);
    // The built-in profile stays at index 0, and the others follow in the map's sorted order.
    for (const auto &entry : m_profiles) {
        if (entry.first != m_defaultProfileName)
            m_profileList.append(entry.first);
    }
    m_selectedIndex = selected < m_profileList.size() ? selected : -1;
}

bool HotKeyProfiles::IsDefaultProfileSelected() const
{
    return m_selectedIndex >= 0 && SelectedProfileName() == m_defaultProfileName;
}

QString HotKeyProfiles::SelectedProfileName() const
{
    return m_selectedIndex >= 0 && m_selectedIndex < m_profileList.size() ? m_profileList[m_selectedIndex] : QString();
}

} // namespace prefs
