#pragma once

#include "platform/ui/Messages.h"

#include <QString>

#include <functional>
#include <map>
#include <vector>
#include <utility>

namespace platform::ui {

class Menu;

// The state a command's update handler computes before a menu shows it (enabled, check, text).
struct CommandUI
{
    UINT id = 0;
    bool enabled = true;
    int check = -1; // -1 leaves the check mark as it is, 0 clears it, 1 sets it
    QString text;
    bool textSet = false;
    bool handled = false;
    // While a menu is updated before it shows: the menu and the item's position in it. A handler
    // that rebuilds the menu from that item moves index to the last item it made, sets indexMax
    // to the new item count and sets menuRebuilt; the update then goes on after that item.
    Menu *menu = nullptr;
    int index = 0;
    int indexMax = 0;
    bool menuRebuilt = false;

    void Enable(bool on = true)
    {
        enabled = on;
        handled = true;
    }
    void SetCheck(int state)
    {
        check = state;
        handled = true;
    }
    void SetText(const QString &t)
    {
        text = t;
        textSet = true;
        handled = true;
    }
};

// A command map: handlers by command id and notification code, plus update handlers by id.
// Windows, the frame and the application object derive from it. GUI thread.
class CommandTarget
{
public:
    using Handler = std::function<void()>;
    using UpdateHandler = std::function<void(CommandUI &)>;

    virtual ~CommandTarget() = default;

    // Maps WM_COMMAND (id, code); code 0 is a menu/accelerator command or BN_CLICKED.
    void MapCommand(UINT id, Handler handler, std::uint16_t code = 0) { m_handlers[{id, code}] = std::move(handler); }
    void MapCommandRange(UINT first, UINT last, std::function<void(UINT)> handler)
    {
        m_ranges.push_back({first, last, std::move(handler)});
    }
    void MapUpdate(UINT id, UpdateHandler handler) { m_updates[id] = std::move(handler); }

    // Runs the mapped handler; true when one exists.
    virtual bool OnCmdMsg(UINT id, std::uint16_t code)
    {
        const auto it = m_handlers.find({id, code});
        if (it != m_handlers.end()) {
            it->second();
            return true;
        }
        if (code == 0) {
            for (const Range &r : m_ranges) {
                if (id >= r.first && id <= r.last) {
                    r.handler(id);
                    return true;
                }
            }
        }
        return false;
    }
    virtual bool OnUpdateCmdUI(CommandUI &ui)
    {
        const auto it = m_updates.find(ui.id);
        if (it == m_updates.end())
            return false;
        it->second(ui);
        return true;
    }

private:
    struct Range
    {
        UINT first;
        UINT last;
        std::function<void(UINT)> handler;
    };
    std::map<std::pair<UINT, std::uint16_t>, Handler> m_handlers;
    std::vector<Range> m_ranges;
    std::map<UINT, UpdateHandler> m_updates;
};

// The application object's command map, the last stop of command routing (may be null).
void SetApplicationCommandTarget(CommandTarget *target);
CommandTarget *ApplicationCommandTarget();

} // namespace platform::ui
