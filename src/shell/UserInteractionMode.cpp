/*
 * Answers whether the desktop is in touch or mouse mode, and reports changes. A query goes to the
 * installed replacement if there is one, else over the session bus to KWin's tabletMode property.
 * The watcher listens to the matching signal on the same service, path and interface.
 */
#include "shell/UserInteractionMode.h"

#include "platform/base/HResult.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace shell {

namespace {

const QString kService = QStringLiteral("org.kde.KWin");
const QString kPath = QStringLiteral("/org/kde/KWin");
const QString kInterface = QStringLiteral("org.kde.KWin.TabletModeManager");

// Returns a reference, so the same function serves to read the replacement and to assign it.
UserInteractionModeQuery &replacement()
{
    static UserInteractionModeQuery query;
    return query;
}

std::int32_t askDesktop(std::int32_t &mode)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return static_cast<std::int32_t>(E_FAIL);
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << kInterface << QStringLiteral("tabletMode");
    // Blocks the calling thread for at most 500 ms; a timeout or an absent service comes back as
    // an error message, which fails the next check.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return static_cast<std::int32_t>(E_FAIL);
    // Properties.Get wraps its result in a D-Bus variant, so it is unwrapped before the type test.
    // Any other reply type ends as a non-Bool value and fails.
    const QVariant value = reply.arguments().front().value<QDBusVariant>().variant();
    if (value.typeId() != QMetaType::Bool)
        return static_cast<std::int32_t>(E_FAIL);
    mode = value.toBool() ? kUserInteractionTouch : kUserInteractionMouse;
    return 0;
}

} // namespace

std::int32_t UIMGetUserInteractionMode(platform::ui::WindowHandle window, std::int32_t &mode)
{
    if (replacement())
        return replacement()(window, mode);
    return askDesktop(mode);
}

void SetUserInteractionModeQuery(UserInteractionModeQuery query)
{
    replacement() = std::move(query);
}

UserInteractionModeWatcher::UserInteractionModeWatcher(std::function<void()> onChange, QObject *parent)
    : QObject(parent), m_onChange(std::move(onChange))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.connect(kService, kPath, kInterface, QStringLiteral("tabletModeChanged"), this,
                    SLOT(onTabletModeChanged(bool)));
}

// The announced state is not passed on; the callback has to query the mode if it needs it.
void UserInteractionModeWatcher::onTabletModeChanged(bool)
{
    if (m_onChange)
        m_onChange();
}

} // namespace shell
