#include "shell/CSheartailAppView.h"

#include "about/UpdateCheckRun.h"

#include "core/CLogger.h"
#include "core/Globals.h"

// The automatic update check of the run: a worker started by the first update, which checks only
// when the reminder is due and has the GUI thread show the updates window (modeless, so the main
// window goes on working) when a newer version exists. The window belongs to the check.

void CSheartailAppView::UpdateCheckDeleter::operator()(AutomaticUpdateCheck *check) const
{
    delete check; // its destructor stops and joins the worker
}

void CSheartailAppView::CheckForUpdates()
{
    g_Logger << u"\r\nCSheartailAppView::CheckForUpdates-IN\r\n{\r\n";
    if (!m_updateCheck) {
        m_updateCheck.reset(new AutomaticUpdateCheck());
        m_updateCheck->Start();
    }
    g_Logger << u"}\r\nCSheartailAppView::CheckForUpdates-OUT\r\n\r\n";
}

void CSheartailAppView::stopUpdateCheck()
{
    // A download still waiting notices the stop within its polling step, so the join is short;
    // the updates window, when shown, closes with the main window.
    m_updateCheck.reset();
}
