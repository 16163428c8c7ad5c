#include "shell/CSheartailAppView.h"

#include "shell/panels/ToolWindowsPanel.h"

#include "core/CLogger.h"
#include "core/Globals.h"

// The automatic update check of the run: a worker started by the first update, which checks only
// when the reminder is due and has the GUI thread show the updates window (modeless, so the main
// window goes on working) when a newer version exists. The window belongs to the check, which the
// tool windows panel holds.

void CSheartailAppView::CheckForUpdates()
{
    g_Logger << u"\r\nCSheartailAppView::CheckForUpdates-IN\r\n{\r\n";
    m_toolWindows->startUpdateCheck();
    g_Logger << u"}\r\nCSheartailAppView::CheckForUpdates-OUT\r\n\r\n";
}
