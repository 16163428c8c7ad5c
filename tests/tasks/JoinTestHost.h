/*
 * Gives the join tests a host that notes what a run tells it and a fixture that points the process
 * at the test build's filters. The host answers questions from plain fields, which a test may
 * change before it starts a run, and appends notifications to lists that it compares afterwards.
 * The fixture replaces process-wide settings once for the whole suite and puts them back at its
 * end.
 */
#pragma once

#include "tasks/IJoinManagerHost.h"

#include "common/EngineErrorHost.h"
#include "common/TestEnv.h"
#include "components/filters/FiltersModule.h"
#include "core/Globals.h"
#include "platform/graph/FilterRegistry.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <utility>
#include <vector>

namespace jointest {

// The view's side of a join, recorded.
class JoinHost final : public clipwright::test::EngineErrorHost<tasks::IJoinManagerHost>
{
public:
    // Takes the error stored at the moment of the call, so a report without an error is recorded
    // as 0 and not left out.
    void ReportEngineError(QWidget *) override { reported.push_back(GetLastEngineError()); }
    void OnFinishOperation(QWidget *, int flags) override { finishFlags.push_back(flags); }
    void SaveBackups() override { ++backups; }
    bool ResolveMissingSources(KVN_TimeLine &, QWidget *) override { return resolve; }
    QString GetOutputFolder(const QString &) override { return outputFolder; }
    tasks::JoinRunOptions GetJoinOptions() override { return {}; }
    QString GetLanguageFilePath() override { return QString(); }
    bool IsAutoBackupEnabled() override { return autoBackup; }
    QString GetBackupFolder() override { return backupFolder; }
    void AddToRecentFileList(const QString &path) override { recent << path; }
    bool AskSaveJoinListChanges() override { return true; }
    void OpenInEditor(const QString &path) override { opened << path; }
    void OnJoinerCmd(int wParam, int lParam) override { joinerCmds.emplace_back(wParam, lParam); }

    std::vector<std::int32_t> reported;
    std::vector<int> finishFlags;
    int backups = 0;
    bool resolve = true;
    bool autoBackup = true;
    QString outputFolder;
    QString backupFolder;
    QStringList recent;
    QStringList opened;
    std::vector<std::pair<int, int>> joinerCmds;
};

// Tests over the real probe: the system's filters in-process, the others from the modules beside
// the test program as the build registers them, and the program's component profile.
class ProbeSuite : public ::testing::Test
{
protected:
    // The old values are saved before anything is replaced. The machine hive is switched before
    // the registered filters are loaded, so that they come from the test build's machine.reg,
    // while the user hive stays as it was.
    static void SetUpTestSuite()
    {
        s_userHive = platform::registry::userHiveFile();
        s_machineHive = platform::registry::machineHiveFile();
        s_profile = g_ComponentProfile;
        platform::registry::setHiveFiles(s_userHive,
                                         clipwright::test::TestEnv::binDir() + QStringLiteral("/machine.reg"));
        filters::registerSystemFilters();
        platform::graph::FilterRegistry::instance().loadRegisteredFilters();
        g_ComponentProfile = QStringLiteral(
            "dmx<type:MPEG2>_EL__mux<type:MPEG2>_EL__enc<type:AVC>_EL__enc<type:MPEG2>_EL__dec<type:AVC>_EL__"
            "dec<type:MPEG2>_EL__ixr<type:MPEG2>_EL__dmx<type:MP4>_KV__mux<type:MP4>_KV__dmx<type:FLV>_KV__mux<type:"
            "FLV>_KV");
    }
    static void TearDownTestSuite()
    {
        g_ComponentProfile = s_profile;
        platform::registry::setHiveFiles(s_userHive, s_machineHive);
    }

    // Static because gtest calls the suite's set-up and tear-down without a fixture object, and
    // each test gets a new one.
    static inline QString s_userHive;
    static inline QString s_machineHive;
    static inline QString s_profile;
};

} // namespace jointest
