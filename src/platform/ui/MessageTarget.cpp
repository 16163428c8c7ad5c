/*
 * Looks for the input-blocked property on a widget and its parents, up to and including its
 * window; null reads as unblocked.
 */
#include "platform/ui/MessageTarget.h"

#include <QVariant>
#include <QWidget>

namespace platform::ui {

bool MessageTarget::IsInputBlocked(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->property(kInputBlockedProperty).toBool())
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

} // namespace platform::ui
