#include "AppDriver.h"

#include "shell/CommandIds.h"
#include "shell/StartupChecks.h"
#include "shell/panels/ProjectsPanel.h"

#include "common/MediaDecode.h"
#include "common/TestEnv.h"
#include "common/Wait.h"
#include "controls/CSkinListCtrl.h"
#include "core/CSettingsStore.h"
#include "dialogs/CDialogProjectFilesRecovery.h"
#include "dialogs/CDialogSaveFile.h"
#include "dialogs/CDialogSeparateInitialPath.h"
#include "dialogs/CDlgSmallWnd.h"
#include "dialogs/DialogIds.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/FileDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <ostream>

#include <unistd.h>

// What a user gets back after a crash, and the names and folders of saved fragments: the program
// started as main() starts it, answered through its modal hook.

namespace {

using namespace apptest;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

// A process id that was in use and is not any more: a crashed run's.
std::uint32_t endedProcessId()
{
    QProcess process;
    process.start(q("true"), {});
    if (!process.waitForStarted())
        return 0;
    const auto id = static_cast<std::uint32_t>(process.processId());
    process.waitForFinished();
    return id;
}

// The backup folder emptied, so that only the test's backups are there.
QString emptyBackupFolder()
{
    const QString folder = GetBackupFolder();
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

// The file dialogs open where nothing was remembered before.
void forgetDialogFolders()
{
    // The registry, as the program opens it at start-up.
    ASSERT_TRUE(globalSettingsStore().Open());
    for (const QString &key : {dialogs::kSaveFileKey, dialogs::kSaveTaskListKey, dialogs::kOpenSourceKey})
        globalSettingsStore().SetString(q("HKEY_CURRENT_USER\\") + dialogs::kProductSection + u'\\' + key, QString());
}

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A run that crashed with two fragments kept leaves its project backup behind; the next start offers
// it (and no backup of a running instance), Open reopens the edit with its markers, unnamed and
// changed, and closing the window with Yes deletes the offered backup.
TEST(EndToEndRecovery, TheBackupOfACrashedRunIsOfferedAndReopensTheMarkers)
{
    const QString source = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    const std::int64_t length = mediatest::decodeFile(source).duration;
    ASSERT_GT(length, 0);
    const QString folder = emptyBackupFolder();
    forgetDialogFolders();
    const std::uint32_t crashed = endedProcessId();
    ASSERT_NE(crashed, 0u);

    platform::ui::ModalScript script;
    std::vector<std::pair<std::int64_t, std::int64_t>> meant;
    QString left;
    {
        Program first({q("clipwright"), source});
        ASSERT_TRUE(first.started());
        ASSERT_TRUE(onTimeline(first, length)) << askedText(script);
        meant = keepTwoFragments(first, script);
        ASSERT_EQ(keptIntervals(*first.timeline()), meant);
        // Every edit writes the backup at once, named after the tab's project and this process.
        const QString own = q("_%1.cwp").arg(::getpid());
        QStringList backups;
        ASSERT_TRUE(waitFor(
            [&] {
                backups = QDir(folder).entryList({q("*") + own}, QDir::Files);
                return backups.size() == 1;
            },
            kWait, "the project backup"));
        // The crash: the same file left by a process that no longer exists.
        left = folder + u'/' + backups[0].left(backups[0].size() - own.size()) + q("_%1.cwp").arg(crashed);
        ASSERT_TRUE(QFile::copy(folder + u'/' + backups[0], left));
    }
    // A backup of this process, a running instance, is never offered.
    const QString running = folder + q("/Running_%1.cwp").arg(::getpid());
    ASSERT_TRUE(QFile::copy(left, running));

    Program second({q("clipwright")});
    ASSERT_TRUE(second.started());
    CSheartailAppView *view = second.view();
    dialogs::CDialogProjectFilesRecovery *recovery = view->panels().projects.GetRecoveryWindow();
    ASSERT_NE(recovery, nullptr) << "nothing was offered";
    ASSERT_TRUE(recovery->IsWindowVisible());
    controls::CSkinListCtrlRecoverFiles &list = *recovery->List();
    ASSERT_EQ(list.GetItemCount(), 1);
    const QString shown = list.GetItemText(0, 0);
    EXPECT_EQ(shown, dialogs::CDialogProjectFilesRecovery::DisplayNameOf(left));
    EXPECT_FALSE(view->IsSourceLoaded());

    // OPEN on the selected row.
    recovery->SendMessage(WM_COMMAND, MAKEWPARAM(dialogs::CDialogProjectFilesRecovery::kOpen, BN_CLICKED), 0);
    Program::served();
    ASSERT_TRUE(onTimeline(second, length)) << askedText(script);
    ASSERT_TRUE(waitFor([&] { return keptIntervals(*second.timeline()) == meant; }, kWait, "the recovered markers"));
    EXPECT_TRUE(view->IsProjectModified());
    EXPECT_FALSE(recovery->IsWindowVisible()) << "nothing else is offered: the window closes";
    // Save Project asks for a name, the project's own, never writing over the backup.
    const std::size_t before = script.asked().size();
    script.answerFileDialogCancel();
    second.command(shell::kCmdSaveProject);
    ASSERT_EQ(script.asked().size(), before + 1) << askedText(script);
    EXPECT_EQ(script.asked().back().kind, platform::ui::ModalRequest::Kind::FileDialog);
    EXPECT_EQ(script.asked().back().text, shown);
    EXPECT_EQ(QDir(script.asked().back().initialFolder), QFileInfo(source).dir());

    // The recovered edit thrown away at exit takes the offered backup with it; the running one stays.
    script.answerDialog(dialogs::kYesNoCancelTemplate, IDNO);
    second.frame()->close();
    Program::served();
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(QFileInfo::exists(running));
    QFile::remove(running);
}

// With backups switched off nothing is offered, though a crashed run's backup lies there.
TEST(EndToEndRecovery, NothingIsOfferedWhileBackupsAreOff)
{
    const QString folder = emptyBackupFolder();
    const QString left = folder + q("/Lost_%1.cwp").arg(endedProcessId());
    {
        QFile file(left);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<timelines/>");
    }
    const QString value = q("HKEY_CURRENT_USER\\Software\\Clipwright\\Controls\\AutoBackupProjects1");
    ASSERT_TRUE(globalSettingsStore().Open());
    ASSERT_TRUE(globalSettingsStore().SetDWORD(value, 0));
    {
        Program program({q("clipwright")});
        ASSERT_TRUE(program.started());
        EXPECT_EQ(program.view()->panels().projects.GetRecoveryWindow(), nullptr);
    }
    EXPECT_TRUE(QFileInfo::exists(left));
    globalSettingsStore().SetDWORD(value, 1);
    QFile::remove(left);
}

enum class SaveCommand { SaveAsAllKept, SaveAllFragments };

struct FragmentsRow
{
    const char *name;
    SaveCommand road;
    const char *proposed;    // the name the save dialog shows
    const char *expected[2]; // the outputs, beside the source
};

void PrintTo(const FragmentsRow &row, std::ostream *os)
{
    *os << row.name;
}

class EndToEndFragments : public ::testing::TestWithParam<FragmentsRow>
{};

// Saving every kept fragment names each output after the source with a number, in the source's
// folder where the save dialog opens; so do the project dialogs before they remember a folder.
TEST_P(EndToEndFragments, OutputsAreNamedAfterTheSourceInItsFolder)
{
    const FragmentsRow &row = GetParam();
    forgetDialogFolders();
    const QString dir = TestEnv::makeTempDir(q("fragments"));
    const QString source = dir + q("/trip.mkv");
    ASSERT_TRUE(QFile::copy(TestEnv::fixture(q("mkv_h264_aac.mkv")), source));
    const std::int64_t length = mediatest::decodeFile(source).duration;

    platform::ui::ModalScript script;
    Program program({q("clipwright"), source});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(onTimeline(program, length)) << askedText(script);
    const auto meant = keepTwoFragments(program, script);
    ASSERT_EQ(keptIntervals(*program.timeline()), meant);

    // The project dialogs, cancelled, open in the source's folder.
    for (const UINT id : {shell::kCmdSaveProjectAs, shell::kCmdLoadProject}) {
        const std::size_t before = script.asked().size();
        script.answerFileDialogCancel();
        program.command(id);
        ASSERT_EQ(script.asked().size(), before + 1) << id << askedText(script);
        EXPECT_EQ(QDir(script.asked().back().initialFolder), QDir(dir)) << id;
    }

    // The save dialog: in the source's folder; "Save all keep fragments" ticked on the Save As road.
    QString proposed;
    script.answerFileDialog([&](platform::ui::FileDialog &dialog) {
        if (row.road == SaveCommand::SaveAsAllKept) {
            QCheckBox *keep = nullptr;
            for (QCheckBox *box : dialog.GetExtraWidget()->findChildren<QCheckBox *>())
                if (platform::ui::Window::ControlIdOf(box) == dialogs::saveFile::kSaveAllKeepId)
                    keep = box;
            EXPECT_NE(keep, nullptr) << "Save all keep fragments";
            if (keep)
                keep->click();
        }
        proposed = dialog.GetFileNameText();
        return IDOK;
    });
    // The cut-out parts between the kept ones are not saved.
    if (row.road == SaveCommand::SaveAllFragments)
        script.answerDialog(dialogs::kYesNoTemplate, IDNO);
    CSheartailAppView *view = program.view();
    const std::size_t before = script.asked().size();
    program.command(row.road == SaveCommand::SaveAsAllKept ? shell::kCmdSaveMediaFileAs
                                                           : shell::kCmdSaveAllFragmentsAs);
    ASSERT_GT(script.asked().size(), before) << askedText(script);
    const platform::ui::ModalRequest &asked = script.asked().back();
    EXPECT_EQ(asked.kind, platform::ui::ModalRequest::Kind::FileDialog) << askedText(script);
    EXPECT_EQ(QDir(asked.initialFolder), QDir(dir));
    EXPECT_EQ(proposed, q(row.proposed));

    const QStringList expected{q("trip.mkv"), q(row.expected[0]), q(row.expected[1])};
    ASSERT_TRUE(waitFor(
        [&] {
            return namesIn(dir) == expected && progressPutAway(*view) && view->IsSourceLoaded();
        },
        kWait, "the fragments saved"))
        << namesIn(dir).join(u' ').toStdString() << "; asked: " << askedText(script);
    for (int i = 0; i < 2; ++i) {
        const mediatest::Decoded out = mediatest::decodeFile(dir + u'/' + q(row.expected[i]));
        EXPECT_TRUE(out.ok) << row.expected[i];
        EXPECT_FALSE(out.frames.empty()) << row.expected[i];
    }
}

const FragmentsRow kFragmentRows[] = {
    // The accepted dialog counts as the first numbered output.
    {"SaveAsAllKept", SaveCommand::SaveAsAllKept, "trip_", {"trip_0002.mkv", "trip_0003.mkv"}},
    {"SaveAllFragments", SaveCommand::SaveAllFragments, "trip_.mkv", {"trip_0001.mkv", "trip_0002.mkv"}},
};

INSTANTIATE_TEST_SUITE_P(Roads, EndToEndFragments, ::testing::ValuesIn(kFragmentRows),
                         [](const ::testing::TestParamInfo<FragmentsRow> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
