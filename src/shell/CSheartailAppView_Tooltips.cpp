/*
 * Brings the view's visible texts into the current language and gives the information labels their
 * menu and font. RetranslateTexts goes through the controls, menus and open dialogs, skipping
 * those that do not exist, then lays the view out again. The two menu methods look up items by
 * command id and keep the present text as the fallback for the lookup. LayoutInfoLabels reloads
 * the shared label menu, translates it and hands it to the labels and coordinate fields.
 */
#include "shell/CSheartailAppView.h"
#include "shell/panels/ControlTextsPanel.h"
#include "shell/panels/InputPanel.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/ToolWindowsPanel.h"

#include "controls/ControlIds.h"
#include "core/InterfaceLanguage.h"

#include "platform/ui/Menu.h"
#include "shell/CommandIds.h"
#include "shell/EditingTabs.h"

#include <QFileInfo>

// The texts the view shows after a language switch, and the labels' menu and font; the tooltips
// and captions themselves are the control-texts panel's.

void CSheartailAppView::RetranslateTexts()
{
    // Tooltips go first because the tool windows further down are retranslated from the updated
    // state.
    controlTextsPanel().updateTooltips();
    InitMap();
    // The scale slider's named ticks, until a source's zoom steps number them.
    const QStringList ticks = m_controls.m_scaleSlider ? m_controls.m_scaleSlider->GetTicks() : QStringList();
    // Seven ticks whose first does not start with a digit are the named ones. Ticks such as "1"
    // and "2" are zoom steps of a source and stay. Without a slider the list is empty, so the size
    // test also keeps the null pointer from being used, and the empty-text test protects at(0).
    if (ticks.size() == 7 && !ticks.constFirst().isEmpty() && !ticks.constFirst().at(0).isDigit()) {
        m_controls.m_scaleSlider->SetTicks(shell::ControlTextsPanel::scaleTickNames());
        // The index is set to its own value so that the slider applies it again with the new tick
        // texts.
        m_controls.m_scaleSlider->SetTickIndex(m_controls.m_scaleSlider->GetTickIndex());
    }
    if (m_controls.m_lblMediaLibrary)
        m_controls.m_lblMediaLibrary->SetText(::GetLocalizedString("spl_medialibrary", "PLAYLIST"));
    if (m_controls.m_labelMenu)
        LocalizeFileEditMenu(*m_controls.m_labelMenu);
    if (m_controls.m_mediaLibraryMenu)
        LocalizeMediaLibraryMenu(*m_controls.m_mediaLibraryMenu);
    controlTextsPanel().showMarkerKindText();
    // The Player tab shows "Player" until a file is previewed in it, then the file's name.
    if (m_controls.m_projectTabs && m_tabsPanel->tabs().PlayerTabId() != -1) {
        // A tab id of -1 means there is no Player tab, and a negative index that the tab was not
        // found; both leave the titles alone.
        const int index = m_controls.m_projectTabs->FindTabById(m_tabsPanel->tabs().PlayerTabId());
        // If clip.mp4 is being previewed and the tab reads "clip.mp4", the title stays. With no
        // preview path, or with any other title, it becomes the translated word.
        if (index >= 0 && (m_previewPath.isEmpty() ||
                           m_controls.m_projectTabs->GetTabText(index) != QFileInfo(m_previewPath).fileName()))
            m_controls.m_projectTabs->SetTabText(index, ::GetLocalizedString("spl_player", "Player"));
    }
    if (m_controls.m_searchBox)
        m_controls.m_searchBox->RetranslateTexts();
    if (m_progress)
        m_progress->RetranslateButtons();
    if (m_calculator)
        m_calculator->RetranslateTexts();
    if (m_historyList)
        m_historyList->RetranslateTexts();
    // After the tooltips: the preferences' page titles and the key names, the join and batch managers.
    m_toolWindows->retranslateTexts();
    // The layout comes after the texts, because new captions can need other sizes. The update()
    // that follows schedules a repaint rather than painting at once.
    RecalcLayout();
    if (QWidget *view = GetWidget())
        view->update();
}

void CSheartailAppView::LocalizeFileEditMenu(platform::ui::Menu &menu)
{
    static constexpr struct
    {
        UINT id;
        const char *key;
    } kKeys[] = {{controls::ID_COPY_TO_CLIPBOARD, "spl_copy_to_clipboard"},
                 {controls::ID_BROWSE_FILE, "spl_browse_file"},
                 {controls::ID_OPEN_IN_PROGRAM, "spl_open_in_clipwright"}};
    // Covers the first two popups and the items directly in them; a missing popup is skipped.
    for (int popupPos = 0; popupPos < 2; ++popupPos) {
        platform::ui::Menu *popup = menu.GetSubMenu(popupPos);
        if (!popup)
            continue;
        for (int pos = 0; pos < popup->GetMenuItemCount(); ++pos) {
            const UINT id = popup->GetMenuItemID(pos);
            // Ids outside the table, separators included, match nothing and keep their text.
            for (const auto &entry : kKeys)
                if (entry.id == id) {
                    const auto position = static_cast<UINT>(pos);
                    // The item is addressed by position, so the text read and the text replaced
                    // belong to the same entry even if its id occurs elsewhere in the menu.
                    popup->SetMenuItemText(position, MF_BYPOSITION,
                                           ::GetLocalizedString(QString::fromLatin1(entry.key),
                                                                popup->GetMenuString(position, MF_BYPOSITION)));
                }
        }
    }
}

void CSheartailAppView::LocalizeMediaLibraryMenu(platform::ui::Menu &menu)
{
    static constexpr struct
    {
        UINT id;
        const char *key;
    } kKeys[] = {{shell::kCmdLibraryOpenMediaFile, "spl_add_media_file"},
                 {shell::kCmdLibraryRemove, "spl_remove"},
                 {shell::kCmdLibraryClose, "spl_close"},
                 {shell::kCmdLibrarySelectAll, "spl_select_all"},
                 {shell::kCmdLibraryBrowseFile, "spl_browse_file"},
                 {shell::kCmdLibraryCopyToClipboard, "spl_copy_to_clipboard"}};
    // The library menu's items sit in its first popup; without it there is nothing to translate.
    platform::ui::Menu *popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    for (const auto &entry : kKeys) {
        // An item is found by its command id here. An empty text is taken as no such item, so the
        // menu may lack some of the entries.
        const QString current = popup->GetMenuString(entry.id, MF_BYCOMMAND);
        if (!current.isEmpty())
            popup->SetMenuItemText(entry.id, MF_BYCOMMAND,
                                   ::GetLocalizedString(QString::fromLatin1(entry.key), current));
    }
}

void CSheartailAppView::LayoutInfoLabels()
{
    // The menu is reloaded so that its texts follow the language.
    if (std::shared_ptr<platform::ui::Menu> menu = platform::ui::MenuResources::LoadMenu(233)) {
        // The general translation runs first and the keyed texts second, so the latter win where
        // both cover an item. Both work on the local menu, which replaces the shared one when it
        // is finished; if the load fails, the previous menu stays.
        shell::InputPanel::translateMenuKeepingHotkeys(*menu);
        LocalizeFileEditMenu(*menu);
        m_controls.m_labelMenu = std::move(menu);
    }
    const InterfaceLanguage *language = GetApplicationLanguage();
    // A missing language object counts as not Chinese. The name is searched without regard to
    // case, so longer names containing the word match too.
    const bool chinese =
        language && language->GetInterfaceLanguageName().contains(QStringLiteral("CHINESE"), Qt::CaseInsensitive);
    const std::initializer_list<controls::CSkinStatic *> labels = {
        m_controls.m_lblInputFile.get(),  m_controls.m_lblDuration.get(),         m_controls.m_lblMovieInfo1.get(),
        m_controls.m_lblMovieInfo2.get(), m_controls.m_lblMovieInfo3.get(),       m_controls.m_lblOutputFile.get(),
        m_controls.m_lblOutputSize.get(), m_controls.m_lblSelectedFragment.get(), m_controls.m_lblInputName.get()};
    for (controls::CSkinStatic *label : labels) {
        if (!label)
            continue;
        // Chinese text gets a height of 14 instead of 12. It is set on each call, so switching
        // back restores the smaller size.
        label->SetFontHeight(chinese ? 14 : 12);
        // The labels are given the menu again each time, because the reload above may have made a
        // new object.
        if (m_controls.m_labelMenu)
            label->SetContextMenuHandle(m_controls.m_labelMenu);
    }
    if (m_controls.m_labelMenu) {
        // The two coordinate fields are edit controls with a different menu setter, so they cannot
        // join the label loop.
        for (controls::CSkinEditDisplay *gps : std::initializer_list<controls::CSkinEditDisplay *>{
                 m_controls.m_editCoords.get(), m_controls.m_editLevel.get()}) {
            if (gps)
                gps->SetEditContextMenu(m_controls.m_labelMenu);
        }
    }
}
