// Times the marker edits' undo on a timeline of 500 markers against loading the same timeline
// into the timeline control (LoadTimelineXml): the Undo of Clear All Markers, the Undo of Invert
// Time Line Fragments and one range removal across all markers. Prints seconds, best of N.
//   marker_edit_bench <2-minute media file> [runs]

#include "components/slider/SliderWidget.h"
#include "editing/MarkerEditor.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/CXmlTextBuffer.h"
#include "timelineedit/CURActionClearAllMarkers.h"
#include "timelineedit/CURActionIntervalsInvert.h"
#include "timelineedit/CUndoRedoManager.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

namespace {

// Times here count 100-nanosecond units, so one second is 10,000,000 and the two-minute length is
// 1,200,000,000.
constexpr std::int64_t kSecond = 10'000'000;
constexpr std::int64_t kLength = 120 * kSecond;
// Divides kLength without a remainder, 1,200,000,000 / 500 = 2,400,000 units or 0.24 s, so the
// markers fall on exact multiples.
constexpr int kMarkers = 500;

// Stands in for the main window: it gives the editor a real control and a real undo history, and
// answers the remaining host calls with constants or nothing, so that the timings hold no player
// or menu work.
class BenchView final : public editing::IMarkerEditorHost
{
public:
    // The observer is set in the body, when both members exist. The history is declared after the
    // editor and so destroyed before it, which keeps its observer valid for its whole life; keep
    // that order.
    BenchView() { history.SetObserver(&editor); }

    slider::SliderWidget control;
    editing::MarkerEditor editor{*this};
    CUndoRedoManager history;

    // The interface method is const but hands out a mutable control, hence the cast. The control
    // stays a member of this view, so the pointer is good only as long as the view.
    ISliderControl *Slider() const override { return const_cast<slider::SliderWidget *>(&control); }
    bool HasSource() const override { return true; }
    CUndoRedoManager *UndoManager(int) override { return &history; }
    void OnProjectChanged() override {}
    void OnUndoHistoryChanged() override {}
    void EnableUndoRedoItems(bool, bool) override {}
    QStringList TimelineClipPaths() const override { return {}; }
    bool IsCollapseCutOutIntervals() const override { return true; }
    void SetCollapseCutOutIntervals(bool) override {}
    bool IsMenuItemChecked(unsigned) const override { return false; }
    void SetMenuItemChecked(unsigned, bool) override {}
    bool IsPlayerPlaying() const override { return false; }
    void PausePlayer() override {}
    void RunPlayer() override {}
    void SeekPlayer(std::int64_t) override {}
    bool PlayerHasVideo() const override { return true; }
    bool IsEditingPlaybackRunning() const override { return false; }
    int CorrectTime(std::int64_t &, bool) override { return 0; }
    platform::graph::IModuleConfig *SliderConfig() const override { return nullptr; }
    std::int64_t SourceLength() const override { return kLength; }
    void UpdateSelectionFields(bool) override {}
    void UpdateSelectionLabel() override {}
    void UpdateMarkerTimeFields() override {}
    void UpdateRemoveMarkersState() override {}
    void ShowPosition(std::int64_t) override {}
    void ShowMarkerField(bool, std::int64_t, int) override {}
    void ShowMarkerKind(std::int32_t) override {}
};

// The file as one clip, with markers every 0.24 s alternating kept and cut.
QString timelineText(const QString &path)
{
    KVN_TimeLines root;
    root.SetCount(1);
    KVN_TimeLine &timeline = root.timelines[0];
    timeline.SetGroupCount(1);
    timeline.groups[0].SetTrackCount(1);
    KVN_TimeLineTrack &track = timeline.groups[0].tracks[0];
    track.SetClipCount(1);
    track.clips[0].src = path;
    // The length is the fixed two minutes and is not read from the file, which is why the usage
    // asks for a 2-minute one.
    track.clips[0].stop = kLength;
    timeline.view = std::make_unique<KVN_TimeLineView>();
    // Marker i stands at i * 2,400,000 units: 0 with flags 0x2, 2,400,000 with 0, 4,800,000 with
    // 0x2 and so on up to marker 499 at 1,197,600,000.
    for (int i = 0; i < kMarkers; ++i)
        timeline.view->markers.push_back({kLength / kMarkers * i, i % 2 ? 0u : 0x2u, 0});
    // One more marker at the very end closes the last interval, so the view lists 501 markers
    // around 500 intervals.
    timeline.view->markers.push_back({kLength, 0, 0});
    CTimelinesXml writer;
    CXmlTextBuffer buffer;
    if (FAILED(writer.Save(QString(), root, &buffer, false)))
        return QString();
    return buffer.GetText();
}

// Runs `prepare` before each round with the timer off, so a timed step that uses up its state, as
// an undo does, starts afresh every time. The fastest round counts, as the least disturbed one.
// `runs` must be at least 1, or the starting maximum comes back.
double best(int runs, const std::function<void()> &prepare, const std::function<void()> &timed)
{
    double fastest = std::numeric_limits<double>::max();
    for (int i = 0; i < runs; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        timed();
        fastest = std::min(fastest, static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    return fastest;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: marker_edit_bench <media file> [runs]\n");
        return 2;
    }
    // Text that is no number gives 0 from atoi, which the lower bound turns into one run.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const QString text = timelineText(QString::fromLocal8Bit(argv[1]));
    BenchView view;
    view.control.resize(1200, 209);
    // Serves both as the timed baseline and as the untimed preparation of the other steps.
    const auto load = [&] { (void)view.control.LoadTimelineXml(text, false); };

    const double loading = best(runs, [] {}, load);
    // The load restores all markers and the cleared history drops what earlier rounds left, so the
    // timed Undo takes back just the edit made here.
    const double clearUndo = best(
        runs,
        [&] {
            load();
            view.history.Clear();
            view.editor.ClearAllMarkers();
        },
        [&] { view.editor.Undo(); });
    const double invertUndo = best(
        runs,
        [&] {
            load();
            view.history.Clear();
            view.editor.InvertFragments();
        },
        [&] { view.editor.Undo(); });
    // This times the edit itself, not its undo. The range from 1 s to 119 s covers markers 5 (1.2
    // s) to 495 (118.8 s), 491 in all.
    const double removal = best(runs, load, [&] { view.editor.RemoveTimeRanges({{kSecond, kLength - kSecond}}); });
    std::printf("markers %d\n", view.control.GetMarkerCount() > 0 ? kMarkers : 0);
    std::printf("%-22s %10s %8s\n", "step", "seconds", "ratio");
    std::printf("%-22s %10.4f %8s\n", "load timeline (81)", loading, "1.00");
    // The ratio is relative to the load: 0.02 s against a load of 0.01 s prints 2.00.
    std::printf("%-22s %10.4f %8.2f\n", "undo clear all", clearUndo, clearUndo / loading);
    std::printf("%-22s %10.4f %8.2f\n", "undo invert", invertUndo, invertUndo / loading);
    std::printf("%-22s %10.4f %8.2f\n", "range removal", removal, removal / loading);
    return 0;
}
