/*
 * Checks the state that the global objects have before a test uses them. The message variables
 * already hold their ids, so registering the same names again must return the same numbers, and
 * the logger and profiler must have nothing to report.
 */
#include "core/Globals.h"
#include "core/RegisteredMessages.h"

#include "platform/ui/MessageLoop.h"

#include <gtest/gtest.h>

#include <set>

TEST(Globals, RegisteredMessagesAreRegisteredInOrderAtStart)
{
    const struct
    {
        const char *name;
        UINT id;
    } rows[] = {
        {"WM_CALCULATOR_CMD", WM_CALCULATOR_CMD},
        {"WM_INTERVALSLISTCLTR_CMD", WM_INTERVALSLISTCLTR_CMD},
        {"WM_JOINERBAR_CMD", WM_JOINERBAR_CMD},
        {"WM_JOINER_CMD", WM_JOINER_CMD},
        {"WM_AUDIOLISTCTRL_CMD", WM_AUDIOLISTCTRL_CMD},
        {"WM_LOGWINDOW_CMD", WM_LOGWINDOW_CMD},
        {"WM_MEDIA_LIBRARY_CTRL", WM_MEDIA_LIBRARY_CTRL},
        {"WM_SKIN_LIST_CTRL_CMD", WM_SKIN_LIST_CTRL_CMD},
        {"WM_SMART_TRIMMING_CMD", WM_SMART_TRIMMING_CMD},
        {"WM_TASKLISTCTRL_CMD", WM_TASKLISTCTRL_CMD},
        {"WM_TASKLIST_CMD", WM_TASKLIST_CMD},
        {"WM_TIME_EDIT", WM_TIME_EDIT},
        {"WM_MEDIALIB_INDEXATION_FINISHED", WM_MEDIALIB_INDEXATION_FINISHED},
        {"WM_RESIZEVIDEOWINDOW", WM_RESIZEVIDEOWINDOW},
        {"WM_TRAYICON_NOTIFY", WM_TRAYICON_NOTIFY},
    };
    std::set<UINT> ids;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Registered window messages take their ids from 0xC000 upwards.
        EXPECT_GE(row.id, 0xC000u);
        // Registering a known name again returns its existing id, which ties each variable to the
        // name in its row.
        EXPECT_EQ(platform::ui::RegisterWindowMessage(QString::fromLatin1(row.name)), row.id);
        ids.insert(row.id);
    }
    // A set drops duplicates, so the sizes agree only if no two messages share an id.
    EXPECT_EQ(ids.size(), std::size(rows));
    // Registered together by the global initialisers, in table order, before anything else ran.
    for (std::size_t i = 1; i < std::size(rows); ++i)
        EXPECT_EQ(rows[i].id, rows[i - 1].id + 1) << rows[i].name;
}

TEST(Globals, ServicesStartEmpty)
{
    EXPECT_EQ(g_Logger.m_logging.load(), 0);
    // Write returns 1 even with logging at 0, and no log file path appears afterwards.
    EXPECT_EQ(g_Logger.Write(u"nothing"), 1);
    EXPECT_TRUE(g_Logger.GetLogFilePath().isEmpty());
    EXPECT_EQ(g_TimingProfiler.Report(), "");
}
