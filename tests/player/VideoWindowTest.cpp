/*
 * Checks how the player picks a video renderer, places the zoomed picture in its window and turns
 * a volume into a renderer level. WindowPlayer puts a plain widget into the player's window map,
 * and AudioDouble stands in for the audio interface, so no filter graph is needed. Zoom and pan
 * steps act on one player, each starting from the state the last one left, so their order matters.
 */
#include "PlayerDoubles.h"

#include "player/StreamInfo.h"
#include "player/VideoRendererChoice.h"

#include "platform/base/Unknown.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace playertest;

namespace {

class AudioDouble final : public platform::RefCounted<IBasicAudio>
{
public:
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(this, iid, object, {{IID_IBasicAudio, static_cast<IBasicAudio *>(this)}});
    }
    HRESULT put_Volume(std::int32_t v) override
    {
        volumes.push_back(v);
        return S_OK;
    }
    HRESULT get_Volume(std::int32_t *v) override
    {
        *v = volumes.empty() ? 0 : volumes.back();
        return S_OK;
    }
    HRESULT put_Balance(std::int32_t) override { return S_OK; }
    HRESULT get_Balance(std::int32_t *b) override
    {
        *b = 0;
        return S_OK;
    }
    // Levels in the order they were set; get_Volume answers with the last one, or 0 when there is
    // none.
    std::vector<std::int32_t> volumes;
};

// A player without a graph whose preview stream shows in a window of 400 x 300.
class WindowPlayer final : public CMpegPlayerAdv
{
public:
    explicit WindowPlayer(IPlayerView *view) : CMpegPlayerAdv(view)
    {
        window.resize(400, 300);
        m_mapVideoWindows[0] = &window;
    }
    // The worker is shut down while the window still exists: members are destroyed before the base
    // class, whose map points to the window.
    ~WindowPlayer() override { ShutdownWorker(); }
    void setAudio(IBasicAudio *audio) { m_pBasicAudio = ComPtr<IBasicAudio>(audio); }
    QWidget window;
};

} // namespace

TEST(VideoRenderer, NamesByOptionAndMonitors)
{
    struct Row
    {
        int option;
        int monitors;
        const char *graphName;
        const char *name;
    };
    // Options 1 to 3 fix the renderer whatever the number of monitors. Option 0 decides by that
    // number, and 4, which has no renderer of its own, acts like 0. The space at the end of
    // "Enhanced VR " is part of the expected name.
    const Row rows[] = {
        {0, 1, "VMR", "VMR7"},  {0, 2, "Enhanced VR ", "EVR"}, {1, 1, "VMR7", "VMR7"}, {1, 2, "VMR7", "VMR7"},
        {2, 1, "VMR9", "VMR9"}, {2, 2, "VMR9", "VMR9"},        {3, 1, "EVR", "EVR"},   {3, 2, "EVR", "EVR"},
        {4, 1, "VMR", "VMR7"},  {4, 2, "Enhanced VR ", "EVR"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.option << " " << r.monitors);
        const player::RendererChoice choice =
            player::ChooseVideoRenderer(player::VideoRendererClsidForOption(r.option), player::kOsMajorVersion, r.monitors);
        EXPECT_EQ(choice.graphName, QLatin1String(r.graphName));
        EXPECT_EQ(GetVideoRendererName(choice.classId), QLatin1String(r.name));
    }
    // An old system never gets the window-less renderer automatically.
    EXPECT_EQ(player::ChooseVideoRenderer(CLSID(), 5, 2).graphName, QStringLiteral("VMR"));
    EXPECT_TRUE(GetVideoRendererName(CLSID()).isEmpty());
}

TEST(VideoWindow, ZoomAboutAnAnchorAndPanWithinTheEdges)
{
    ViewDouble view;
    WindowPlayer player(&view);
    struct Step
    {
        enum { Zoom, Pan } kind;
        double zoom;
        int x, y;
        int changed; // SetZoom's answer
        double zoomAfter;
        QPoint panAfter;
    };
    // A zoom keeps the picture point under the anchor in place: new pan = anchor - (anchor - pan)
    // * new zoom / old zoom. From 1 to 2 at x = 100 that is 100 - 100 * 2 = -100. A pan is held
    // between window size * (1 - zoom) and 0, so at zoom 3 the limits are -800 and -600, and -808
    // becomes -800.
    const Step steps[] = {
        {Step::Zoom, 0.5, 10, 10, 0, 1.0, {0, 0}},    // below 1: acts as 1, which it already is
        {Step::Pan, 0, -10, -10, 0, 1.0, {0, 0}},     // no pan at zoom 1
        {Step::Zoom, 2.0, 100, 50, 1, 2.0, {-100, -50}},
        {Step::Zoom, 2.0, 7, 7, 0, 2.0, {-100, -50}}, // the same zoom twice
        {Step::Pan, 0, 30, -20, 0, 2.0, {-70, -70}},
        {Step::Pan, 0, 500, 500, 0, 2.0, {0, 0}},     // never positive
        {Step::Pan, 0, -1000, -1000, 0, 2.0, {-400, -300}}, // no gap at the right or bottom
        {Step::Zoom, 20.0, 0, 0, 1, 8.0, {-1600, -1200}},   // above 8: acts as 8; not limited here
        {Step::Pan, 0, 0, 0, 0, 8.0, {-1600, -1200}},
        {Step::Zoom, 1.0, 5, 5, 1, 1.0, {0, 0}},      // back to 1: offsets reset
        {Step::Zoom, 3.0, 399, 299, 1, 3.0, {-798, -598}},
        {Step::Pan, 0, -10, -10, 0, 3.0, {-800, -600}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << (s.kind == Step::Zoom ? "zoom " : "pan ") << s.zoom << " " << s.x << "," << s.y);
        if (s.kind == Step::Zoom)
            EXPECT_EQ(player.SetZoom(s.zoom, s.x, s.y), s.changed);
        else
            player.Pan(s.x, s.y);
        EXPECT_DOUBLE_EQ(player.GetZoom(), s.zoomAfter);
        EXPECT_EQ(player.GetPanOffset(), s.panAfter);
        // The second camera zooms alike.
        EXPECT_DOUBLE_EQ(player.GetTwinPlayer()->GetZoom(), s.zoomAfter);
    }
    // The last pan gives the corner and 400 x 300 times 3 the size; -800 + 1200 = 400 puts the
    // right edge exactly on the window's.
    EXPECT_EQ(player.GetZoomedVideoRect(&player.window), QRect(-800, -600, 1200, 900));
    EXPECT_EQ(player.GetZoomedVideoRect(nullptr), QRect());
}

TEST(VideoWindow, VolumeLevels)
{
    ViewDouble view;
    WindowPlayer player(&view);
    EXPECT_EQ(player.SetVolume(50), S_FALSE); // no audio renderer
    const ComPtr<AudioDouble> audio = platform::makeCom<AudioDouble>();
    player.setAudio(audio.get());
    // From 1 to 100 the level follows 30 * volume - 3000, so 50 gives -1500. Volumes 54, 60 and 66
    // land one above that line, -1379 instead of -1380, as when a fraction is cut off toward zero.
    // Exactly 0 is a case of its own at -10000, while -5 gives only -3000, and 101 is held at 0.
    const std::pair<int, std::int32_t> rows[] = {{0, -10000}, {1, -2970},  {50, -1500}, {54, -1379}, {60, -1199},
                                                 {66, -1019}, {100, 0},    {101, 0},     {-5, -3000}};
    for (const auto &[volume, level] : rows) {
        SCOPED_TRACE(volume);
        EXPECT_EQ(player.SetVolume(volume), S_OK);
        // Calling back() on an empty vector is undefined, so a missing put_Volume must end the
        // test here.
        ASSERT_FALSE(audio->volumes.empty());
        EXPECT_EQ(audio->volumes.back(), level);
    }
}
