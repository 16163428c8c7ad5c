#include "shell/panels/SourceLoaderPanel.h"

#include "SourceLoaderHostDouble.h"

#include "shell/ViewOptions.h"

#include "medialib/MediaFileList.h"
#include "medialib/MediaLibraryItemInfo.h"

#include "common/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

// The source loader alone, with a host double: what the players' threads may read, the opening
// state, and what a failed load leaves behind.

namespace {

// A loader over an empty library and default options.
struct Loader
{
    SourceLoaderHostDouble host;
    shell::ControlOptions controls{};
    medialib::MediaFileList library;
    shell::SourceLoaderPanel panel{host, host, nullptr, controls, library};
};

using clipwright::test::q;

TEST(SourceLoaderPanelTest, PlayerThreadsReadTheTwoCameraAnswerTheGuiThreadLastFound)
{
    Loader loader;
    shell::SourceLoaderPanel &panel = loader.panel;
    MediaLibraryItemInfo front;
    MediaLibraryItemInfo rear;
    rear.m_partner = &front;
    loader.library.push_back(front);
    loader.library.push_back(rear);
    EXPECT_TRUE(panel.HasTwoCameraItem());

    // The library changes; a player's thread, which must not read the library, still gets the
    // answer the GUI thread last found.
    loader.library.clear();
    bool fromThread = false;
    std::thread player([&] { fromThread = panel.HasTwoCameraItem(); });
    player.join();
    EXPECT_TRUE(fromThread);
    EXPECT_FALSE(panel.HasTwoCameraItem());
}

TEST(SourceLoaderPanelTest, ProbeAnswerIsReadableFromAnotherThread)
{
    Loader loader;
    shell::SourceLoaderPanel &panel = loader.panel;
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
    Loader loader;
    shell::SourceLoaderPanel &panel = loader.panel;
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
    Loader loader;
    shell::SourceLoaderPanel &panel = loader.panel;
    ASSERT_TRUE(panel.BeginSingleFileOpening());
    EXPECT_FALSE(panel.BeginSingleFileOpening()) << "a nested opening is refused";
    panel.EndSingleFileOpening();
    EXPECT_TRUE(panel.BeginSingleFileOpening());
}

TEST(SourceLoaderPanelTest, NoPlayerMeansNoMediaAndNoSeeks)
{
    Loader loader;
    shell::SourceLoaderPanel &panel = loader.panel;
    EXPECT_EQ(panel.GetEditingPlayer(), nullptr);
    EXPECT_FALSE(panel.EditingPlayerHasMedia());
    EXPECT_FALSE(panel.IsEditingPlayerPlaying());
    panel.PositionEditingPlayer(400'000);
    EXPECT_FALSE(panel.IsPositioning()) << "no thread starts without a player";
    panel.SeekEditingPlayerNow(400'000);
    panel.DestroyEditingPlayer();
    EXPECT_EQ(panel.GetEditingPlayerGeneration(), 0u);
}

TEST(SourceLoaderPanelTest, ARefusedOrFailedLoadLeavesNothingLoaded)
{
    // The set-up fails after it began the source (its path set) or before: what it began is closed,
    // and nothing counts as loaded either way.
    const struct
    {
        const char *name;
        bool setUpSetsPath;
        std::vector<std::string> steps;
    } rows[] = {
        {"set-up failed after setting the path", true, {"reset output", "set up", "close"}},
        {"set-up failed before", false, {"reset output", "set up"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Loader loader;
        loader.panel.SetLoaded(true);
        if (row.setUpSetsPath)
            loader.host.onSetUp = [&loader](const QString &path) { loader.panel.SetPath(path); };
        EXPECT_FALSE(loader.panel.ReLoadFile(q("/nowhere/missing.mp4"), QString()));
        EXPECT_EQ(loader.host.steps, row.steps);
        EXPECT_FALSE(loader.panel.Source().loaded);
    }
}

} // namespace
