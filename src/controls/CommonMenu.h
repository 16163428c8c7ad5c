#pragma once

#include "platform/ui/Messages.h"

namespace controls {

// Menu 232, whose popups several windows take by position: 0 the tray icon's menu, 1 the log
// view's menu, 4 the filter list's menu. Positions 2 and 3 are held by empty popups until their
// windows exist.
constexpr int IDR_COMMON_MENU = 232;
constexpr int kTrayPopup = 0;
constexpr int kLogWindowPopup = 1;
constexpr int kShowDialogsPopup = 4;

// The tray icon's commands.
constexpr UINT ID_TRAY_SHOW_PROGRAM = 32869;
constexpr UINT ID_TRAY_SHOW_PROGRESS = 32871;
constexpr UINT ID_TRAY_EXIT = 32872;

// The log view's commands.
constexpr UINT ID_LOG_SAVE_AS = 32879;
constexpr UINT ID_LOG_WRITE_FILE = 32880;
constexpr UINT ID_LOG_CLEAR = 32881;
constexpr UINT ID_LOG_HIDE = 32882;
constexpr UINT ID_LOG_COPY = 32885;
// The filter list's commands.
constexpr UINT ID_FILTERS_PROPERTIES = 1001;
constexpr UINT ID_FILTERS_COPY_ALL = 32985;
constexpr UINT ID_FILTERS_SAVE_ALL = 32987;

// Registers menu 232 (once; GUI thread).
void RegisterCommonMenu();

} // namespace controls
