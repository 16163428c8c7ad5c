#pragma once

#include <QIcon>

#include <functional>

namespace platform::ui {

// An icon whose pixels its maker produces when it is first drawn or asked about (its sizes,
// whether it is null), so that menus and tool bars built at start cost nothing until they are
// shown; from then on it answers as the made icon does. GUI thread only.
// An icon known not to be null says so without being made.
enum class DeferredIconKind { MayBeNull, NeverNull };
QIcon DeferredIcon(std::function<QIcon()> make, DeferredIconKind kind = DeferredIconKind::MayBeNull);

} // namespace platform::ui
