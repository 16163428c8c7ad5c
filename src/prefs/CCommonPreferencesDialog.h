#pragma once

#include "prefs/CDialogBGColor.h"
#include "prefs/HotKeyTranslation.h"
#include "prefs/IHotKeyPageHost.h"
#include "prefs/PrefsIds.h"

#include "controls/CPreferenceTree.h"
#include "dialogs/CDialogMovingParent.h"
#include "platform/xml/Node.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class CHotKeyDialog;
class CXmlConfigFile;
class IPreferencesHost;

namespace controls {
class CSkinButton;
class CSkinStatic;
} // namespace controls

namespace platform::ui {
class Menu;
}

// One row of a preferences window's page table.
struct PreferencesPageEntry
{
    int kind = 0;
    int templateId = 0;
    int bitmapId = 581;
    std::unique_ptr<CDialogBGColor> page; // its window is made when first needed
    QString title;
    controls::PreferencePageRecord record; // what the page list shows of the entry
    // Settings read while the page had no window, applied in order when it is made (null: no file).
    std::vector<std::optional<QList<platform::xml::Node>>> pendingLoads;
};

// A preferences window: page buttons on the left, the selected page on the right, Import, Export
// and Close. Lives as long as its owner; closing saves the pages to the window's settings file and
// hides the window. GUI thread only.
class CCommonPreferencesDialog : public CDialogMovingParent, public IHotKeyPageHost
{
public:
    static constexpr int kTemplateId = prefs::commonDialog::kTemplateId;
    static constexpr int kWidth = 810;
    static constexpr int kHeight = 633;

    CCommonPreferencesDialog(IPreferencesHost *host, QWidget *owner);
    ~CCommonPreferencesDialog() override;

    // ---- page lookups (nothing for a template without an entry) ----
    // A page's window is made on first lookup, or when the window is first shown.
    CDialogBGColor *GetPage(int templateId);
    PreferencesPageEntry *FindPageEntry(int templateId);
    QWidget *GetPageWindowHandle(int templateId);
    bool IsPageWindowMade(int templateId) const;
    void MakePageWindows();
    // 0 on success; the number of entries when no entry has the template.
    int SelectPage(int templateId);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    const PreferencesPageEntry *GetCurrentEntry() const { return m_current; }
    controls::CPreferenceTree *GetPageList() const { return m_pageList; }
    QString GetTitleText() const;

    void RegisterMenu(std::shared_ptr<platform::ui::Menu> menu);
    void UpdatePageTitles();

    // ---- settings files ----
    void LoadSettings(const QString &bareName);
    void SaveSettings(const QString &bareName);
    void LoadFromFile(const QString &path);
    bool SaveToFile(const QString &path);
    void SetSettingsFileName(const QString &bareName) { m_settingsFileName = bareName; }
    const QString &GetSettingsFileName() const { return m_settingsFileName; }
    const QString &GetFileVersion() const { return m_fileVersion; }
    void OnImportSettings();
    void OnExportSettings();

    // ---- hotkeys ----
    // 1 when the key message was a hotkey that the owner took (see prefs::TranslateHotKey).
    int TranslateHotKey(platform::ui::Window *owner, UINT message, WPARAM wParam, LPARAM lParam);
    std::uint16_t FindHotKeyAction(std::uint16_t virtualKey, std::uint16_t modifiers) const;
    // Asks before a key is taken from the actions that hold it; false when the user refuses.
    bool CheckHotKeyConflict(std::uint16_t virtualKey, std::uint16_t modifiers, std::uint16_t actionId) override;
    void PushKeyName(std::uint16_t commandId, const QString &keyName);
    // The key text of current action i into the menus and the owner's button tooltips.
    void PushActionKeyName(std::size_t i);
    void PushAllActionKeyNames() override;
    CHotKeyDialog *GetHotKeyPage() const;
    void SetKeyStateSource(prefs::KeyStateSource source) { m_keyState = std::move(source); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PreTranslateMessage(platform::ui::Msg &msg) override;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint(QPainter &painter) override;

    virtual std::unique_ptr<CDialogBGColor> CreatePage(int kind, int templateId);
    virtual void SavePagesToXML(CXmlConfigFile &file, int kind, CDialogBGColor &page);
    virtual void LoadPagesFromXML(int kind, CDialogBGColor &page, const QList<platform::xml::Node> *nodes);
    // The localised title of a page kind.
    virtual QString PageTitle(int kind) const;
    // Whether a page kind keeps its settings in its controls, so that it needs its window to read
    // or write them.
    virtual bool PageKeepsSettingsInWindow(int kind) const;

    // Appends an entry whose page window is made when first needed; the first entry becomes current
    // and selected. A page whose window could not be made is left out.
    void AddPageEntry(int kind, int templateId);
    void LoadHotKeyPage(CHotKeyDialog &page, const QList<platform::xml::Node> *nodes);
    void SetButtonTexts();
    IPreferencesHost *host() const { return m_host; }

private:
    // Whether a new entry's page window can be made later: the window to hold it and the page's
    // template exist.
    bool CanMakePageWindow(const PreferencesPageEntry &entry) const;
    // Makes the entry's page window and applies the settings read before it; false when it fails.
    bool MakePageWindow(PreferencesPageEntry &entry);
    PreferencesPageEntry *FindEntry(int templateId) const;
    void DestroyPages();
    void ShowSelectedPage();

    IPreferencesHost *m_host;
    QString m_settingsFileName;
    QString m_fileVersion;
    std::vector<std::unique_ptr<PreferencesPageEntry>> m_pages;
    PreferencesPageEntry *m_current = nullptr;
    controls::CPreferenceTree *m_pageList = nullptr; // child of the window
    QWidget *m_placeholder = nullptr;
    controls::CSkinButton *m_import = nullptr;
    controls::CSkinButton *m_export = nullptr;
    controls::CSkinButton *m_close = nullptr;
    controls::CSkinStatic *m_title = nullptr;
    std::vector<std::shared_ptr<platform::ui::Menu>> m_menus;
    prefs::KeyStateSource m_keyState;
    bool m_unsavedTold = false; // the user was told that the settings file cannot be written
    bool m_importing = false;   // set while an imported file is read: sections it lacks stay as they are
};

namespace prefs {
// The dialog templates of the preferences windows and their pages.
void RegisterPreferencesTemplates();
} // namespace prefs
