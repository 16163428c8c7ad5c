#include "AppDriver.h"

#include "common/MediaDecode.h"
#include "common/TestEnv.h"
#include "common/Wait.h"
#include "controls/CSkinASButton.h"
#include "controls/CSkinListCtrl.h"
#include "dialogs/CDlgSmallWnd.h"
#include "tasks/CDialogSplitByTimeSizeParts.h"

#include "platform/ui/FileDialog.h"
#include "platform/ui/ModalHook.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Each tool window reached from the main window as a user reaches it, doing its job: the program
// started as main() starts it, the window opened by the main window's command, its run driven to
// its end and the outputs decoded.

namespace {

using namespace apptest;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

std::vector<std::uint64_t> hashes(const mediatest::Decoded &decoded)
{
    std::vector<std::uint64_t> out;
    for (const mediatest::Frame &f : decoded.frames)
        out.push_back(f.hash);
    return out;
}

std::string unansweredText(const platform::ui::ModalScript &script)
{
    std::string text;
    for (const platform::ui::ModalRequest &request : script.unanswered())
        text += std::to_string(static_cast<int>(request.kind)) + ' ' + std::to_string(request.dialogId) + ' ' +
                request.caption.toStdString() + " | " + request.text.toStdString() + '\n';
    return text;
}

// Slicing on the loaded file into three parts: the parts, one after another, show every source
// frame once and in order, and each decodes alone from a key frame.
void splitIntoThreeParts()
{
    const QString source = TestEnv::fixture(q("split_h264_aac_gop2s.mkv"));
    const mediatest::Decoded original = mediatest::decodeFile(source);
    ASSERT_TRUE(original.ok);
    platform::ui::ModalScript script;
    Program program(commandLine(Opening::Argument, source));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(onTimeline(program, original.duration)) << askedText(script);

    program.command(33193);
    tasks::CDialogSplitByTimeSizeParts *dialog = program.view()->GetSlicingDialog();
    ASSERT_TRUE(waitFor([&] { return dialog && dialog->IsWindowVisible(); }, kWait, "the split dialog shows"));
    EXPECT_EQ(dialog->SourcePath(), source) << "the loaded file's information";
    script.answerFileDialog({source});
    dialog->SendMessage(WM_COMMAND, tasks::split_ids::kCmdAddFile);
    ASSERT_TRUE(waitFor([&] { return dialog->List()->GetItemCount() == 1; }, kWait, "the file listed"))
        << askedText(script);
    auto *parts = dynamic_cast<controls::CSkinASButtonParts *>(dialog->GetDlgItem(tasks::split_ids::kIntoParts));
    ASSERT_NE(parts, nullptr);
    parts->SetParts(3);
    dialog->SendMessage(WM_COMMAND, tasks::split_ids::kIntoParts);

    const QString folder = TestEnv::makeTempDir(q("e2e-split"));
    script.answerFileDialog({folder + q("/parts.mkv")});
    script.answerDialog(dialogs::kYesNoTemplate, IDNO); // the finish box: no folder shown
    dialog->SendMessage(WM_COMMAND, tasks::split_ids::kStart);
    ASSERT_TRUE(dialog->Run()) << askedText(script);
    ASSERT_TRUE(waitFor([&] { return !dialog->Run()->IsRunning(); }, kWait, "the split run to end"));
    const QStringList written = dialog->Run()->GetResults();
    ASSERT_EQ(written.size(), 3) << askedText(script);

    std::vector<std::uint64_t> shown;
    for (const QString &part : written) {
        SCOPED_TRACE(part.toStdString());
        const mediatest::Decoded decoded = mediatest::decodeFile(part);
        ASSERT_TRUE(decoded.ok);
        ASSERT_FALSE(decoded.frames.empty());
        EXPECT_TRUE(decoded.frames.front().key) << "the part decodes alone from its first frame";
        EXPECT_EQ(mediatest::decodeErrors(part), 0);
        const std::vector<std::uint64_t> own = hashes(decoded);
        shown.insert(shown.end(), own.begin(), own.end());
    }
    EXPECT_EQ(shown, hashes(original)) << "every source frame once, in order";
    dialog->SendMessage(WM_COMMAND, IDCANCEL);
    EXPECT_TRUE(script.unanswered().empty()) << unansweredText(script);
}

struct WindowRow
{
    const char *name;
    void (*drive)();
};

class EndToEndWindowsTest : public ::testing::TestWithParam<WindowRow>
{
};

TEST_P(EndToEndWindowsTest, DoesItsJob)
{
    GetParam().drive();
}

INSTANTIATE_TEST_SUITE_P(Roads, EndToEndWindowsTest,
                         ::testing::Values(WindowRow{"Split", splitIntoThreeParts}),
                         [](const ::testing::TestParamInfo<WindowRow> &info) { return std::string(info.param.name); });

} // namespace
