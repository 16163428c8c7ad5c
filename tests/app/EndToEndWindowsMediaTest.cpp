#include "AppDriver.h"
#include "EditRoads.h"

#include "controls/CSkinStatic.h"
#include "controls/ControlIds.h"
#include "dialogs/DialogIds.h"
#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "medialib/MLCThumbnailsItem.h"
#include "shell/CommandIds.h"

#include "common/MediaDecode.h"
#include "common/TestEnv.h"
#include "common/Wait.h"

#include "platform/ui/ModalHook.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

// Windows Media files as other muxers write them, opened, shown and cut through the main window.

namespace {

using namespace apptest;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

constexpr std::int64_t kSecond = 10'000'000;
constexpr std::int64_t kFrame = kSecond / 25;

// Four minutes written by GStreamer's muxer: every sound packet (stamped from 0) lies before the
// first picture (stamped 3,600,000 s on). Whether the repair offered at the open is declined or its
// output is opened, the file keeps its four minutes in the timeline, the position field and the
// library's tile, and a cut of it keeps what was marked.
TEST(EndToEndWindowsMedia, ALongFileOfAnotherMuxerKeepsItsLength)
{
    for (const bool repaired : {false, true}) {
        SCOPED_TRACE(repaired ? "repaired" : "as it is");
        const QString folder = TestEnv::makeTempDir(q("e2e-long-wmv"));
        const QString source = folder + q("/long.wmv");
        ASSERT_TRUE(QFile::copy(TestEnv::fixture(q("wmv_gst_long.wmv")), source));
        QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner);
        platform::ui::ModalScript script;
        Program program(commandLine(Opening::FileMenu, source));
        ASSERT_TRUE(program.started());
        script.answerDialog(dialogs::kYesNoTemplate, repaired ? IDYES : IDNO);
        if (repaired)
            script.answerDialog(dialogs::kBrowseRepairTemplate, IDOK);
        script.answerFileDialog({source});
        ASSERT_TRUE(choose(program, kFileMenu, shell::kCmdOpenMediaFile));
        CSheartailAppView *view = program.view();
        CMediaLibraryCtrlThumbnails *library = view->GetMediaLibraryControl();
        ASSERT_NE(library, nullptr);
        ASSERT_TRUE(waitFor([&] { return library->GetItemCount() == 1 && program.idle(); }, kWait, "the tile"))
            << askedText(script);
        const QString opened = library->GetItem(0)->GetPath();
        EXPECT_EQ(opened != source, repaired) << opened.toStdString();
        // The demultiplexer refuses a last packet whose padding runs past the length it states: the
        // file lasts as long as the pictures read before it, within a second of four minutes. The
        // repair writes that packet again, and its output has every picture.
        const std::int64_t length = static_cast<std::int64_t>(mediatest::readVideoPackets(opened).size()) * kFrame;
        ASSERT_NEAR(static_cast<double>(length) / kSecond, 240.0, 1.0);
        if (repaired) {
            EXPECT_EQ(length, 240 * kSecond);
        }
        ASSERT_TRUE(onTimeline(program, length)) << "length " << program.timeline()->GetLength() << "\n"
                                                 << askedText(script);
        auto *duration = dynamic_cast<controls::CSkinStatic *>(view->GetDlgItem(controls::kCtlDuration2Label));
        ASSERT_NE(duration, nullptr);
        const QString shown = duration->GetText();
        EXPECT_TRUE(shown.startsWith(q("/ 00:03:59;")) || shown == q("/ 00:04:00;00")) << shown.toStdString();
        EXPECT_LE(std::llabs(library->GetItem(0)->GetDuration() - length), kFrame)
            << library->GetItem(0)->GetDuration();

        // Kept: 20-50 s and 200-230 s, each begin and end on a key frame (one each 10 s).
        constexpr Place kPlaces[2][2] = {{{2, 0}, {3, 0}}, {{0, 0, "00032000"}, {3, 0}}};
        const Intervals meant = markFragments(program, script, kPlaces);
        const Intervals expected{{20 * kSecond, 50 * kSecond}, {200 * kSecond, 230 * kSecond}};
        ASSERT_EQ(meant, expected);
        const QString output = folder + q("/cut.wmv");
        ASSERT_TRUE(saveMedia(program, script, output));
        const mediatest::Decoded result = mediatest::decodeFile(output);
        ASSERT_TRUE(result.ok);
        EXPECT_NEAR(static_cast<double>(result.frames.size()), 60.0 * 25, 2.0);
        EXPECT_NEAR(static_cast<double>(result.audioDuration) / kSecond, 60.0, 0.2);
    }
}

} // namespace
