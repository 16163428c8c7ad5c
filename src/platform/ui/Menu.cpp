/*
 * Keeps menus as a tree of items with Win32-style flags and builds Qt menus from it on demand.
 * Changes go to the model first; a menu bound to a bar then either refills the whole bar or
 * patches the affected actions in place. Each Qt menu updates its model through the owner window
 * and refills itself just before it shows, and a chosen command is posted to the owner as a
 * message instead of being run directly. Accelerators end in the same kind of posted WM_COMMAND.
 */
#include "platform/ui/Menu.h"

#include "platform/ui/Keyboard.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Window.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <functional>
#include <map>
#include <set>
#include <utility>

namespace platform::ui {

namespace {

// The flags an item stores. Flags that only describe a call, such as MF_BYPOSITION, are masked
// off.
constexpr UINT kStateMask = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP | MF_OWNERDRAW;

bool isEnabled(UINT flags)
{
    return !(flags & (MF_GRAYED | MF_DISABLED));
}

} // namespace

// By position, looks at this menu's own items only. By command, searches depth first and returns
// the first match; submenu items and separators never match by id, even if they carry one.
// `parent` and `index` are written only on success. The result points into m_items, so it is good
// only until that vector changes.
Menu::Item *Menu::find(UINT idOrPos, UINT flags, Menu **parent, int *index)
{
    if (flags & MF_BYPOSITION) {
        if (idOrPos >= m_items.size())
            return nullptr;
        if (parent)
            *parent = this;
        if (index)
            *index = static_cast<int>(idOrPos);
        return &m_items[idOrPos];
    }
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        Item &item = m_items[i];
        if (!(item.flags & MF_POPUP) && !(item.flags & MF_SEPARATOR) && item.id == idOrPos) {
            if (parent)
                *parent = this;
            if (index)
                *index = static_cast<int>(i);
            return &item;
        }
        if (item.popup) {
            if (Item *found = item.popup->find(idOrPos, flags, parent, index))
                return found;
        }
    }
    return nullptr;
}

// The cast is sound because find() itself changes nothing; it only hands out a non-const pointer.
const Menu::Item *Menu::FindItem(UINT idOrPos, UINT flags) const
{
    return const_cast<Menu *>(this)->find(idOrPos, flags);
}

// A separator gives 0, while a submenu or a position out of range gives kMenuStateMissing.
UINT Menu::GetMenuItemID(int pos) const
{
    if (pos < 0 || pos >= GetMenuItemCount())
        return kMenuStateMissing;
    const Item &item = m_items[static_cast<std::size_t>(pos)];
    if (item.flags & MF_POPUP)
        return kMenuStateMissing;
    return (item.flags & MF_SEPARATOR) ? 0 : item.id;
}

UINT Menu::GetMenuState(UINT idOrPos, UINT flags) const
{
    const Item *item = FindItem(idOrPos, flags);
    if (!item)
        return kMenuStateMissing;
    UINT state = item->flags & kStateMask;
    // A submenu reports its item count in bits 8-15: three items add 3 << 8 = 0x300. Only the low
    // byte of the count fits.
    if ((item->flags & MF_POPUP) && item->popup)
        state |= static_cast<UINT>(item->popup->GetMenuItemCount() & 0xFF) << 8;
    return state;
}

QString Menu::GetMenuString(UINT idOrPos, UINT flags) const
{
    const Item *item = FindItem(idOrPos, flags);
    return item ? item->text : QString();
}

Menu *Menu::GetSubMenu(int pos) const
{
    if (pos < 0 || pos >= GetMenuItemCount())
        return nullptr;
    return m_items[static_cast<std::size_t>(pos)].popup.get();
}

// InsertMenu clamps the position to the item count, so the marker value lands at the end.
bool Menu::AppendMenu(UINT flags, UINT id, const QString &text)
{
    return InsertMenu(kMenuStateMissing, flags | MF_BYPOSITION, id, text);
}

bool Menu::AppendPopup(const QString &text, std::shared_ptr<Menu> popup, UINT flags)
{
    return InsertMenu(kMenuStateMissing, flags | MF_POPUP | MF_BYPOSITION, 0, text, std::move(popup));
}

// By position, inserts into this menu. By command, inserts before the item found, in whichever
// submenu holds it. MF_POPUP without a popup fails before anything is changed.
bool Menu::InsertMenu(UINT idOrPos, UINT flags, UINT id, const QString &text, std::shared_ptr<Menu> popup)
{
    Item item;
    item.id = id;
    item.text = text;
    item.flags = flags & kStateMask;
    if (flags & MF_POPUP) {
        if (!popup)
            return false;
        item.popup = std::move(popup);
    }
    if (flags & MF_BYPOSITION) {
        const std::size_t pos = std::min<std::size_t>(idOrPos, m_items.size());
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(pos), std::move(item));
        changed();
        return true;
    }
    Menu *parent = nullptr;
    int index = 0;
    if (!find(idOrPos, flags, &parent, &index))
        return false;
    parent->m_items.insert(parent->m_items.begin() + index, std::move(item));
    // The menu that holds the item is often a submenu with no bar of its own, so this menu is told
    // too; its bar is the one that needs the refill.
    parent->changed();
    changed();
    return true;
}

// Overwrites id, text and state flags together, so a caller must pass the checked and grayed flags
// again to keep them; the icon stays. With MF_POPUP and no popup given, the item keeps the submenu
// it has; without MF_POPUP it loses it.
bool Menu::ModifyMenu(UINT idOrPos, UINT flags, UINT newId, const QString &text, std::shared_ptr<Menu> popup)
{
    Item *item = find(idOrPos, flags);
    if (!item)
        return false;
    item->id = newId;
    item->text = text;
    item->flags = flags & kStateMask;
    if (flags & MF_POPUP) {
        if (popup)
            item->popup = std::move(popup);
        if (!item->popup)
            return false;
    } else {
        item->popup.reset();
    }
    changed();
    return true;
}

namespace {
// Visits each command action of the bar's menus (neither a submenu nor a separator) with its id.
// A command of a submenu that changes is brought in step here: the bar's menus keep their actions
// (they fill again before they show) instead of the whole bar being made again.
void forEachBarCommand(QMenuBar *bar, const std::function<void(QAction *, UINT)> &visit)
{
    if (!bar)
        return;
    // findChildren also reaches nested submenus, but commands placed directly on the bar are not
    // visited; callers refill the bar for those.
    for (QMenu *qmenu : bar->findChildren<QMenu *>()) {
        for (QAction *action : qmenu->actions()) {
            if (action->menu() || action->isSeparator())
                continue;
            if (const UINT id = action->data().toUInt(); id != 0)
                visit(action, id);
        }
    }
}
} // namespace

bool Menu::SetMenuItemText(UINT idOrPos, UINT flags, const QString &text)
{
    Menu *owner = nullptr;
    Item *item = find(idOrPos, flags, &owner);
    if (!item)
        return false;
    if (item->text == text)
        return true;
    item->text = text;
    // Top-level items and submenu titles need the bar refilled. A command deeper down is patched
    // by id in the actions already made.
    if (owner == this || (item->flags & MF_POPUP))
        changed();
    else
        forEachBarCommand(m_bar.data(), [&text, id = item->id](QAction *action, UINT actionId) {
            if (actionId == id)
                action->setText(text);
        });
    return true;
}

bool Menu::RemoveMenu(UINT idOrPos, UINT flags)
{
    Menu *parent = nullptr;
    int index = 0;
    if (!find(idOrPos, flags, &parent, &index))
        return false;
    parent->m_items.erase(parent->m_items.begin() + index);
    parent->changed();
    changed();
    return true;
}

// Changes the model only and returns the old check flag. Qt menus show the new check when they
// refill before opening.
UINT Menu::CheckMenuItem(UINT idOrPos, UINT flags)
{
    Item *item = find(idOrPos, flags);
    if (!item)
        return kMenuStateMissing;
    const UINT previous = item->flags & MF_CHECKED;
    item->flags = (item->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

UINT Menu::EnableMenuItem(UINT idOrPos, UINT flags)
{
    Menu *owner = nullptr;
    Item *item = find(idOrPos, flags, &owner);
    if (!item)
        return kMenuStateMissing;
    const UINT previous = item->flags & (MF_GRAYED | MF_DISABLED);
    item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    // Stopping here when nothing changes spares the bar needless work, as update code may set the
    // same state over and over.
    if (previous == (flags & (MF_GRAYED | MF_DISABLED)))
        return previous;
    if (owner == this || (item->flags & MF_POPUP))
        changed();
    else if (m_enableBatches > 0)
        m_batchedEnables.insert(item->id);
    else
        forEachBarCommand(m_bar.data(), [item](QAction *action, UINT actionId) {
            if (actionId == item->id)
                action->setEnabled(isEnabled(item->flags));
        });
    return previous;
}

Menu::EnableBatch::EnableBatch(Menu &menu) : m_menu(menu)
{
    ++m_menu.m_enableBatches;
}

// Batches nest: only the one that takes the count back to 0 applies the noted ids. The set is
// emptied as it is taken, so the next batch starts fresh.
Menu::EnableBatch::~EnableBatch()
{
    if (--m_menu.m_enableBatches > 0)
        return;
    const std::set<UINT> ids = std::exchange(m_menu.m_batchedEnables, {});
    if (ids.empty())
        return;
    // One pass over the bar's actions; each takes the state of the item its id finds now.
    forEachBarCommand(m_menu.m_bar.data(), [this, &ids](QAction *action, UINT id) {
        if (!ids.count(id))
            return;
        if (const Item *item = m_menu.find(id, MF_BYCOMMAND))
            action->setEnabled(isEnabled(item->flags));
    });
}

bool Menu::SetMenuItemIcon(UINT idOrPos, UINT flags, const QIcon &icon)
{
    Item *item = find(idOrPos, flags);
    if (!item)
        return false;
    item->icon = icon;
    return true;
}

void Menu::RemoveAll()
{
    m_items.clear();
    changed();
}

// Does nothing for a menu without a bar, which is why edits found in a submenu also call this on
// the menu that was asked.
void Menu::changed()
{
    if (m_bar)
        RefreshMenuBar();
}

// Asks the owner window for the state of each command and writes the answers straight into the
// items. Submenus are left to their own update when they open. Without a window the loop is
// skipped, but m_aboutToShow still runs.
void Menu::UpdateBeforeShow(WindowHandle owner)
{
    Window *window = owner.window();
    // By position: a handler may rebuild the menu from its item on.
    for (int index = 0; window && index < static_cast<int>(m_items.size()); ++index) {
        if ((m_items[index].flags & (MF_POPUP | MF_SEPARATOR)) || m_items[index].id == 0)
            continue;
        CommandUI ui;
        ui.id = m_items[index].id;
        ui.enabled = !(m_items[index].flags & (MF_GRAYED | MF_DISABLED));
        ui.menu = this;
        ui.index = index;
        ui.indexMax = static_cast<int>(m_items.size());
        if (!window->RouteUpdate(ui) || !ui.handled)
            continue;
        if (ui.menuRebuilt) {
            // The handler leaves ui.index at the last item it dealt with; the loop's increment
            // goes on from the one after it.
            index = ui.index;
            continue;
        }
        // The reference is taken only after the handler has run, since a handler that changes the
        // menu can move the items.
        Item &item = m_items[index];
        item.flags = (item.flags & ~(MF_GRAYED | MF_DISABLED)) | (ui.enabled ? 0 : MF_GRAYED);
        // A negative check means that the handler did not set one, so the old mark stays.
        if (ui.check >= 0)
            item.flags = (item.flags & ~MF_CHECKED) | (ui.check ? MF_CHECKED : 0);
        if (ui.textSet)
            item.text = ui.text;
    }
    if (m_aboutToShow)
        m_aboutToShow(*this);
}

namespace {
// Removes the actions and the Qt menus made for the previous fill (clear() keeps child menus alive).
void clearMenuWidget(QWidget *widget)
{
    // Submenus are reached through their actions, so they must be queued for deletion before
    // clear() drops those actions.
    for (QAction *a : widget->actions()) {
        if (QMenu *sub = a->menu())
            sub->deleteLater();
    }
    if (auto *menu = qobject_cast<QMenu *>(widget))
        menu->clear();
    else if (auto *bar = qobject_cast<QMenuBar *>(widget))
        bar->clear();
}
} // namespace

void Menu::fill(QMenu *qmenu, WindowHandle owner)
{
    clearMenuWidget(qmenu);
    for (const Item &item : m_items) {
        if (item.flags & MF_SEPARATOR) {
            qmenu->addSeparator();
            continue;
        }
        if (item.flags & MF_POPUP) {
            QMenu *sub = item.popup->CreateQMenu(qmenu, owner);
            sub->setTitle(item.text);
            sub->setIcon(item.icon);
            sub->setEnabled(isEnabled(item.flags));
            qmenu->addMenu(sub);
            continue;
        }
        QAction *action = qmenu->addAction(item.icon, item.text);
        action->setEnabled(isEnabled(item.flags));
        // The check mark belongs to the model: a click may toggle the Qt action, but the next fill
        // sets it from the flags again.
        action->setCheckable(item.flags & MF_CHECKED);
        action->setChecked(item.flags & MF_CHECKED);
        // forEachBarCommand and TrackPopupMenu read the id back from here.
        action->setData(item.id);
        const UINT id = item.id;
        const UINT message = m_commandMessage;
        // Everything is captured by value because the item may have moved or gone by the time of
        // the click. WM_COMMAND carries the low 16 bits of the id with a high word of 0, the Win32
        // mark of a menu command (0x12345 becomes 0x2345); another message gets the whole id.
        QObject::connect(action, &QAction::triggered, action, [owner, id, message] {
            MessageLoop::Post(owner, message,
                              message == WM_COMMAND ? MAKEWPARAM(static_cast<std::uint16_t>(id), 0) : id, 0);
        });
    }
}

QMenu *Menu::CreateQMenu(QWidget *parent, WindowHandle owner)
{
    auto *qmenu = new QMenu(parent);
    // The model must outlive the Qt menus made from it (menus belong to their window for its life).
    QObject::connect(qmenu, &QMenu::aboutToShow, qmenu, [this, qmenu, owner] {
        UpdateBeforeShow(owner);
        fill(qmenu, owner);
    });
    // Filled once right away, so that the actions exist for forEachBarCommand before the menu is
    // first opened.
    fill(qmenu, owner);
    return qmenu;
}

void Menu::BindMenuBar(QMenuBar *bar, WindowHandle owner)
{
    m_bar = bar;
    m_barOwner = owner;
    RefreshMenuBar();
}

// Rebuilds the bar from the model. Separators are left out, and commands directly on the bar are
// sent as WM_COMMAND whatever m_commandMessage says.
void Menu::RefreshMenuBar()
{
    if (!m_bar)
        return;
    clearMenuWidget(m_bar);
    for (const Item &item : m_items) {
        if (item.flags & MF_SEPARATOR)
            continue;
        if (item.flags & MF_POPUP) {
            QMenu *sub = item.popup->CreateQMenu(m_bar, m_barOwner);
            sub->setTitle(item.text);
            sub->setEnabled(isEnabled(item.flags));
            m_bar->addMenu(sub);
        } else {
            QAction *action = m_bar->addAction(item.text);
            action->setEnabled(isEnabled(item.flags));
            const UINT id = item.id;
            const WindowHandle owner = m_barOwner;
            QObject::connect(action, &QAction::triggered, action, [owner, id] {
                MessageLoop::Post(owner, WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(id), 0), 0);
            });
        }
    }
    // Runs after every refill, because clearing the bar took away whatever was added last time.
    if (m_barExtra)
        m_barExtra(m_bar);
}

namespace {
// A function-local static is made on first use, so builders can register during static
// initialization in any order.
std::map<int, MenuResources::Builder> &menuBuilders()
{
    static std::map<int, MenuResources::Builder> b;
    return b;
}
} // namespace

void MenuResources::Register(int menuId, Builder builder)
{
    menuBuilders()[menuId] = std::move(builder);
}

// Runs the builder on every call; null when none is registered for the id or the registered one is
// empty.
std::shared_ptr<Menu> MenuResources::LoadMenu(int menuId)
{
    const auto it = menuBuilders().find(menuId);
    return it == menuBuilders().end() || !it->second ? nullptr : it->second();
}

// Returns the chosen id, or 0 when the menu is dismissed. With returnCommand the caller acts on
// the id itself and nothing is posted.
UINT TrackPopupMenu(Menu &menu, QPoint screenPos, WindowHandle owner, bool returnCommand)
{
    menu.UpdateBeforeShow(owner);
    UINT chosen = 0;
    if (ModalScript::mustNotBlock()) {
        // Where blocking is not allowed, the script gets the items as they stand after the update,
        // separators included, so positions match the menu. With no script, or none that takes the
        // request, the result stays 0.
        ModalRequest request;
        request.kind = ModalRequest::Kind::PopupMenu;
        for (int pos = 0; pos < menu.GetMenuItemCount(); ++pos)
            if (const Menu::Item *item = menu.FindItem(static_cast<UINT>(pos), MF_BYPOSITION))
                request.menuItems.push_back({item->id, item->text, item->flags});
        ModalScript::Answer answer;
        if (ModalScript *script = ModalScript::current(); script && script->take(request, &answer))
            chosen = static_cast<UINT>(answer.code);
    } else {
        QMenu *qmenu = menu.CreateQMenu(owner.widget(), WindowHandle());
        // The choice is read from the action here instead of being posted by the action.
        for (QAction *a : qmenu->findChildren<QAction *>())
            a->disconnect();
        if (QAction *a = qmenu->exec(screenPos))
            chosen = a->data().toUInt();
        qmenu->deleteLater();
    }
    if (chosen != 0 && !returnCommand)
        MessageLoop::Post(owner, menu.GetCommandMessage(), MAKEWPARAM(static_cast<std::uint16_t>(chosen), 0), 0);
    return chosen;
}

// Modifiers must match exactly: an entry for Ctrl+S does not fire on Ctrl+Shift+S. The first
// matching entry wins, and 0 means none.
UINT AcceleratorTable::Find(UINT vk, std::uint8_t modifiers) const
{
    for (const Accelerator &a : m_entries) {
        if (a.key == vk && (a.flags & (FSHIFT | FCONTROL | FALT)) == (modifiers & (FSHIFT | FCONTROL | FALT)))
            return a.command;
    }
    return 0;
}

bool AcceleratorTable::Translate(WindowHandle owner, const Msg &msg) const
{
    // Keys pressed with Alt arrive as WM_SYSKEYDOWN, so both messages are needed for FALT entries
    // to work.
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
        return false;
    std::uint8_t mods = 0;
    // Bit 15 is the sign bit of the 16-bit result, so a key that is down reads as negative.
    if (GetKeyState(VK_SHIFT) < 0)
        mods |= FSHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        mods |= FCONTROL;
    if (GetKeyState(VK_MENU) < 0)
        mods |= FALT;
    const UINT command = Find(static_cast<UINT>(msg.wParam), mods);
    if (command == 0)
        return false;
    // The high word of 1 marks the command as coming from an accelerator, where menus send 0.
    MessageLoop::Post(owner, WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(command), 1), 0);
    return true;
}

} // namespace platform::ui
