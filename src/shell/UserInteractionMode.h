#pragma once

#include "platform/ui/WindowHandle.h"

#include <QObject>

#include <cstdint>
#include <functional>

// The desktop's interaction mode: 0 mouse, 1 touch. GUI thread.
namespace shell {

constexpr std::int32_t kUserInteractionMouse = 0;
constexpr std::int32_t kUserInteractionTouch = 1;

// The mode for a window; 0 on success with mode set, else a failure status (mode untouched).
// Asks the desktop's tablet-mode state where the desktop publishes one on the session bus; without
// one the query fails.
std::int32_t UIMGetUserInteractionMode(platform::ui::WindowHandle window, std::int32_t &mode);

// Replaces the query (tests); an empty function brings the desktop's back.
using UserInteractionModeQuery = std::function<std::int32_t(platform::ui::WindowHandle, std::int32_t &)>;
void SetUserInteractionModeQuery(UserInteractionModeQuery query);

// Calls onChange whenever the desktop announces a change of its tablet mode. Nothing is watched
// without a session bus or a desktop that publishes the state.
class UserInteractionModeWatcher : public QObject
{
    Q_OBJECT
public:
    explicit UserInteractionModeWatcher(std::function<void()> onChange, QObject *parent = nullptr);

private slots:
    void onTabletModeChanged(bool tabletMode);

private:
    std::function<void()> m_onChange;
};

} // namespace shell
