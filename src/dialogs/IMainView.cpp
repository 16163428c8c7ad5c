/*
 * Holds the pointer through which the dialogs reach the main view, with the lookups for text
 * colours and time mode captions.
 */
#include "dialogs/IMainView.h"

#include "core/InterfaceLanguage.h"

IMainView *g_pMainView = nullptr;

namespace dialogs {

COLORREF ViewTextColor(int index)
{
    // The view is asked on each call, so no colour is kept here that could go stale.
    if (g_pMainView)
        return g_pMainView->GetTextColor(index);
    switch (index) {
    case 0:
        return kDefaultMessageColor;
    case 1:
        return kDefaultHighlightColor;
    // Without a view, an index other than 0 and 1, a negative one included, gets the disabled
    // colour.
    default:
        return kDefaultDisabledColor;
    }
}

} // namespace dialogs

QString GetTimeModeCaption(int mode, bool mask)
{
    switch (mode) {
    case 0:
        return mask ? GetLocalizedString(QStringLiteral("spl_time_mode_time_mask"), QStringLiteral("(h:min:s,ms)"))
                    : GetLocalizedString(QStringLiteral("spl_time_mode_time"), QStringLiteral("Time"));
    case 1:
        return mask ? GetLocalizedString(QStringLiteral("spl_time_mode_timeframes_mask"),
                                         QStringLiteral("(h:min:s;frame)"))
                    : GetLocalizedString(QStringLiteral("spl_time_mode_timeframes"), QStringLiteral("Time and frames"));
    case 2:
        return mask ? GetLocalizedString(QStringLiteral("spl_time_mode_time10ms_mask"), QStringLiteral("(h:min:s:10ms)"))
                    : GetLocalizedString(QStringLiteral("spl_time_mode_time10ms"), QStringLiteral("Time in tens of ms"));
    // An unknown mode gives an empty string with or without mask, so callers need no range check
    // first.
    default:
        return QString();
    }
}
