#pragma once

#include "platform/ui/Messages.h"
#include "platform/ui/WindowHandle.h"

#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class QMenu;
class QMenuBar;
class QWidget;

namespace platform::ui {

// A menu kept as a model keyed by command id and by position: text (an accelerator text follows a
// "\t"), grey/disabled and check flags, separators, popups and icons. Qt menus are made from it
// when shown, after the owner's update handlers ran; choosing an item posts WM_COMMAND (or the
// menu's command message) with its id to the owner. Calls taking (idOrPos, flags) address an
// item by command id (searched in popups too) or, with MF_BYPOSITION, by position. GUI thread.
class Menu
{
public:
    struct Item
    {
        UINT id = 0;
        QString text;
        UINT flags = 0; // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP, MF_OWNERDRAW
        std::shared_ptr<Menu> popup;
        QIcon icon;
    };

    Menu() = default;
    Menu(const Menu &) = delete;
    Menu &operator=(const Menu &) = delete;

    int GetMenuItemCount() const { return static_cast<int>(m_items.size()); }
    // Command id at a position; 0xFFFFFFFF for a popup or a missing position, 0 for a separator.
    UINT GetMenuItemID(int pos) const;
    // The item's flags; a popup by position also carries its item count in bits 8-15; a missing
    // item reads 0xFFFFFFFF.
    UINT GetMenuState(UINT idOrPos, UINT flags) const;
    QString GetMenuString(UINT idOrPos, UINT flags) const;
    Menu *GetSubMenu(int pos) const;
    const Item *FindItem(UINT idOrPos, UINT flags) const;

    bool AppendMenu(UINT flags, UINT id = 0, const QString &text = QString());
    bool AppendPopup(const QString &text, std::shared_ptr<Menu> popup, UINT flags = 0);
    // Inserts before the addressed item; a position past the end (or 0xFFFFFFFF) appends.
    bool InsertMenu(UINT idOrPos, UINT flags, UINT id, const QString &text, std::shared_ptr<Menu> popup = {});
    // Replaces the addressed item's id, text, flags (and popup when flags has MF_POPUP).
    bool ModifyMenu(UINT idOrPos, UINT flags, UINT newId, const QString &text, std::shared_ptr<Menu> popup = {});
    bool SetMenuItemText(UINT idOrPos, UINT flags, const QString &text);
    bool RemoveMenu(UINT idOrPos, UINT flags);
    bool DeleteMenu(UINT idOrPos, UINT flags) { return RemoveMenu(idOrPos, flags); }
    // Previous check state (MF_CHECKED or MF_UNCHECKED), or 0xFFFFFFFF when missing.
    UINT CheckMenuItem(UINT idOrPos, UINT flags);
    // Previous state (MF_ENABLED, MF_GRAYED, MF_DISABLED), or 0xFFFFFFFF when missing.
    UINT EnableMenuItem(UINT idOrPos, UINT flags);
    bool SetMenuItemIcon(UINT idOrPos, UINT flags, const QIcon &icon);
    void RemoveAll();

    // Called just before the menu shows (after the update handlers), for items computed at show
    // time (the recent-files list).
    void SetAboutToShow(std::function<void(Menu &)> hook) { m_aboutToShow = std::move(hook); }
    // The message that choosing an item posts (WM_COMMAND, or WM_SYSCOMMAND for the system menu).
    void SetCommandMessage(UINT message) { m_commandMessage = message; }
    UINT GetCommandMessage() const { return m_commandMessage; }

    // Runs the owner's update handlers (view -> frame -> application) and the about-to-show hook.
    void UpdateBeforeShow(WindowHandle owner);
    // A Qt menu that rebuilds itself from this model each time it is about to show.
    QMenu *CreateQMenu(QWidget *parent, WindowHandle owner);
    // Keeps a menu bar in step with this model (one popup per top-level item).
    void BindMenuBar(QMenuBar *bar, WindowHandle owner);
    void RefreshMenuBar();
    // Runs after each refill of the bound menu bar (the frame adds its system-menu stand-in).
    void SetMenuBarExtra(std::function<void(QMenuBar *)> extra) { m_barExtra = std::move(extra); }

    // While one lives, the bound bar's actions of submenu commands enabled or greyed through this
    // menu are brought in step once, when the last one ends, instead of at each change.
    class EnableBatch
    {
    public:
        explicit EnableBatch(Menu &menu);
        ~EnableBatch();
        EnableBatch(const EnableBatch &) = delete;
        EnableBatch &operator=(const EnableBatch &) = delete;

    private:
        Menu &m_menu;
    };

private:
    Item *find(UINT idOrPos, UINT flags, Menu **parent = nullptr, int *index = nullptr);
    void changed();
    void fill(QMenu *qmenu, WindowHandle owner);

    std::vector<Item> m_items;
    std::function<void(Menu &)> m_aboutToShow;
    UINT m_commandMessage = WM_COMMAND;
    std::function<void(QMenuBar *)> m_barExtra;
    QPointer<QMenuBar> m_bar;
    WindowHandle m_barOwner;
    int m_enableBatches = 0;
    std::set<UINT> m_batchedEnables; // commands whose bar actions wait for the batch's end
};

// Menu resources by id, built in code: each menu of the program registers its builder. GUI thread.
class MenuResources
{
public:
    using Builder = std::function<std::shared_ptr<Menu>()>;
    static void Register(int menuId, Builder builder);
    // A fresh model of the menu, or null when the id has no builder.
    static std::shared_ptr<Menu> LoadMenu(int menuId);
};

// TrackPopupMenu: shows the menu at a screen point. With returnCommand the chosen id is returned
// (0 when none) and nothing is posted; otherwise the choice is posted to the owner with the menu's
// command message (WM_SYSCOMMAND for the system menu).
// Scripted by ModalScript::answerPopupMenu in tests.
UINT TrackPopupMenu(Menu &menu, QPoint screenPos, WindowHandle owner, bool returnCommand);

// Accelerator flags and tables: a key (VK code with FVIRTKEY) and modifiers to a command id.
constexpr std::uint8_t FVIRTKEY = 0x01;
constexpr std::uint8_t FSHIFT = 0x04;
constexpr std::uint8_t FCONTROL = 0x08;
constexpr std::uint8_t FALT = 0x10;

struct Accelerator
{
    std::uint8_t flags = FVIRTKEY;
    UINT key = 0;
    UINT command = 0;
};

class AcceleratorTable
{
public:
    explicit AcceleratorTable(std::vector<Accelerator> entries = {}) : m_entries(std::move(entries)) {}
    void Add(const Accelerator &a) { m_entries.push_back(a); }
    // For WM_KEYDOWN/WM_SYSKEYDOWN matching an entry with the current modifiers: posts WM_COMMAND
    // (id, 1) to owner and answers true (the key message is then consumed).
    bool Translate(WindowHandle owner, const struct Msg &msg) const;
    // The entry's command for a key and modifier flags, or 0.
    UINT Find(UINT vk, std::uint8_t modifiers) const;

private:
    std::vector<Accelerator> m_entries;
};

} // namespace platform::ui
