#include "shell/panels/ISourceLoaderPanelHost.h"
#include "shell/panels/SourceLoaderPanel.h"

#include "common/Text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The source loader alone, with a host double: what the players' threads may read, and the
// opening state.

namespace {

class HostDouble final : public shell::ISourceLoaderPanelHost
{
public:
    bool AnyMediaFileHasPartner() const override
    {
        ++asked;
        return partner;
    }
    bool IsEditingPlayerStopped(CMpegPlayerAdv &) override { return true; }

    bool partner = false;
    mutable std::atomic<int> asked{0};
};

using clipwright::test::q;

TEST(SourceLoaderPanelTest, PlayerThreadsReadTheTwoCameraAnswerWithoutAskingTheHost)
{
    HostDouble host;
    shell::SourceLoaderPanel panel(host, nullptr);
    host.partner = true;
    EXPECT_TRUE(panel.HasTwoCameraItem());
    ASSERT_EQ(host.asked.load(), 1);

    // The library changes; a player's thread still gets the answer the GUI thread last found.
    host.partner = false;
    bool fromThread = false;
    std::thread player([&] { fromThread = panel.HasTwoCameraItem(); });
    player.join();
    EXPECT_TRUE(fromThread);
    EXPECT_EQ(host.asked.load(), 1) << "the host is the GUI thread's";
    EXPECT_FALSE(panel.HasTwoCameraItem());
}

TEST(SourceLoaderPanelTest, ProbeAnswerIsReadableFromAnotherThread)
{
    HostDouble host;
    shell::SourceLoaderPanel panel(host, nullptr);
    panel.SetProbeAnswer(20, q("/media/a.cwp"), 2, 3);
    std::int32_t type = 0;
    QString path;
    int streams[2] = {};
    std::thread player([&] {
        type = panel.GetProbeFileType();
        path = panel.GetProbeFilePath();
        streams[0] = panel.GetProbeStreamCount(0);
        streams[1] = panel.GetProbeStreamCount(1);
    });
    player.join();
    EXPECT_EQ(type, 20);
    EXPECT_EQ(path, q("/media/a.cwp"));
    EXPECT_EQ(streams[0], 2);
    EXPECT_EQ(streams[1], 3);
}

TEST(SourceLoaderPanelTest, FileNamesAreCompletedWithTheFolderOfTheirKind)
{
    HostDouble host;
    shell::SourceLoaderPanel panel(host, nullptr);
    panel.SetFolder(q("/in/clip.mp4"), 0);
    // Without an output folder the input folder serves both kinds.
    EXPECT_EQ(panel.CompleteFileName(q("a.mp4"), 1), q("/in/a.mp4"));
    panel.SetFolder(q("/out/cut.mp4"), 1);
    const struct
    {
        int kind;
        const char *name;
        const char *completed;
    } rows[] = {
        {0, "a.mp4", "/in/a.mp4"},
        {1, "a.mp4", "/out/a.mp4"},
        {1, "/else/a.mp4", "/else/a.mp4"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(panel.CompleteFileName(q(row.name), row.kind), q(row.completed)) << row.kind;
    }
    EXPECT_EQ(panel.GetInputFolder(), q("/in"));
}

TEST(SourceLoaderPanelTest, OneSingleFileOpeningAtATime)
{
    HostDouble host;
    shell::SourceLoaderPanel panel(host, nullptr);
    ASSERT_TRUE(panel.BeginSingleFileOpening());
    EXPECT_FALSE(panel.BeginSingleFileOpening()) << "a nested opening is refused";
    panel.EndSingleFileOpening();
    EXPECT_TRUE(panel.BeginSingleFileOpening());
}

TEST(SourceLoaderPanelTest, NoPlayerMeansNoMediaAndNoSeeks)
{
    HostDouble host;
    shell::SourceLoaderPanel panel(host, nullptr);
    EXPECT_EQ(panel.GetEditingPlayer(), nullptr);
    EXPECT_FALSE(panel.EditingPlayerHasMedia());
    EXPECT_FALSE(panel.IsEditingPlayerPlaying());
    panel.PositionEditingPlayer(400'000);
    EXPECT_FALSE(panel.IsPositioning()) << "no thread starts without a player";
    panel.SeekEditingPlayerNow(400'000);
    panel.DestroyEditingPlayer();
    EXPECT_EQ(panel.GetEditingPlayerGeneration(), 0u);
}

} // namespace
