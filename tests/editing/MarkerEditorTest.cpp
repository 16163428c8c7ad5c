/*
 * Drives the marker editor against a real slider control, with a recording view between them that
 * supplies the undo histories and logs what the editor asks of it. A typical test places markers
 * straight into the control, selects an interval or marker, calls an editor command and reads the
 * result back as marks or a keep/cut pattern. Undo and Redo then have to reproduce the states
 * before and after the edit. Selection and cursor position are inputs to many commands, so they
 * are set after the markers. The final test needs no view, as it works on stored marker lists
 * alone.
 */
#include "editing/MarkerEditor.h"

#include "components/slider/SliderWidget.h"
#include "timelineedit/CURActionAddFileToSlider.h"
#include "timelineedit/CURActionClearAllMarkers.h"
#include "timelineedit/CURActionIntervalAudioSilence.h"
#include "timelineedit/CURActionIntervalKeepCut.h"
#include "timelineedit/CURActionIntervalsInvert.h"
#include "timelineedit/CURActionKeyFrameCheckBox.h"
#include "timelineedit/CURActionMarkerAdd.h"
#include "timelineedit/CURActionMarkerMove.h"
#include "timelineedit/CURActionMarkersRemove.h"
#include "timelineedit/CUndoRedoManager.h"
#include "timeline/TimelineCodes.h"
#include "timeline/TimelineRecords.h"

#include "../common/TestEnv.h"

#include "common/SliderMarks.h"
#include "common/TimeUnits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

using editing::MarkerEditor;
using editing::TimeRange;

namespace {

using clipwright::test::kFrame;
using clipwright::test::kSecond;
// At 25 frames a second this is 250 frames. With key frames 12 apart the last one is frame 240,
// which leaves frames after it for the tests that start past the last key frame.
constexpr std::int64_t kLength = 10 * kSecond;

// A 25 fps source with a key frame every 12 frames, answered as the control's configuration.
class FrameConfig final : public platform::RefCounted<platform::graph::IModuleConfig>
{
public:
    // Bounds the answers of GetValue: the next frame stops here when snapping is off, and the last
    // key frame is derived from it.
    std::int64_t length = kLength;
    // Chooses the grid for next, previous and nearest: 12 frames when on, one frame when off. It
    // keeps its value between calls, so a query depends on the last SetValue.
    bool snapping = false;

    HRESULT QueryInterface(const IID &, void **object) override
    {
        *object = nullptr;
        // The out pointer is nulled before the refusal, as COM requires, so a caller that ignores
        // the result does not use a stale pointer.
        return E_NOINTERFACE;
    }
    HRESULT SetValue(const GUID *parameter, const platform::Variant *value) override
    {
        // Snapping is the one setting that can be written; another parameter is refused and
        // changes nothing.
        if (*parameter != slider::Config::KeyFrameSnapping)
            return E_INVALIDARG;
        snapping = value->toInt64() != 0;
        return S_OK;
    }
    HRESULT GetValue(const GUID *parameter, platform::Variant *value) override
    {
        // The value is both input and output: it arrives holding a time and leaves holding the
        // frame time found. The next lookup gives a time strictly after the input on the grid, so
        // frame 12 with snapping gives 24, and the previous lookup one strictly before, so frame
        // 12 gives 0.
        const std::int64_t step = snapping ? 12 * kFrame : kFrame;
        // Subtracting one keeps a key frame from landing exactly on the end: a movie of 240 frames
        // has its last key at 228, not 240. With snapping on, the next lookup is capped here, so
        // from frame 245 it answers 240, a time behind the one asked about.
        const std::int64_t lastKey = (length - 1) / (12 * kFrame) * 12 * kFrame;
        const std::int64_t time = value->toInt64();
        if (*parameter == slider::Config::NextKeyFrame)
            *value = platform::Variant(std::min(time / step * step + step, snapping ? lastKey : length));
        else if (*parameter == slider::Config::PreviousKeyFrame)
            *value = platform::Variant(std::max<std::int64_t>((time - 1) / step * step, 0));
        else if (*parameter == slider::Config::NearestKeyFrame)
            *value = platform::Variant((time + step / 2) / step * step);
        else if (*parameter == slider::Config::LastKeyFrame)
            *value = platform::Variant(lastKey);
        else
            return E_INVALIDARG;
        // Reached only after one of the four lookups has replaced the value; an unknown parameter
        // has already returned and left the value as it came.
        return S_OK;
    }
    HRESULT CommitChanges(platform::Variant *) override { return S_OK; }
};

// The editing view as the editor sees it: the real timeline control, one history per tab (each
// reporting its steps to the editor from when it is made) and counters of what the view was asked
// to do.
class TestView final : public editing::IMarkerEditorHost
{
public:
    // The length has to be set before markers are placed, since the tests put their last marker at
    // kLength.
    TestView() { control.SetLength(kLength); }

    slider::SliderWidget control;
    // The editor receives this view while the members declared below it are not yet constructed.
    // The histories come after it, so they are destroyed first and their observer pointer never
    // outlives the editor.
    MarkerEditor editor{*this};
    // Keyed by tab and filled on demand by UndoManager. A map keeps its nodes in place, so a
    // returned pointer stays good when another tab is added, but not after histories.clear().
    std::map<int, CUndoRedoManager> histories;
    int activeTab = 0;
    bool sourceLoaded = true;
    bool collapse = true;
    bool playing = false;
    bool hasVideo = false;
    // Borrowed, as is realConfig; the test that sets either one keeps the object alive while the
    // editor uses it.
    FrameConfig *config = nullptr;
    platform::graph::IModuleConfig *realConfig = nullptr;
    std::set<unsigned> checked;
    // Grows with each project change and is never reset here, unlike steps, which tests clear
    // before the stretch they want to examine.
    int projectChanges = 0;
    int pauses = 0, runs = 0;
    int fieldUpdates = 0;
    std::vector<std::int64_t> seeks;
    std::int64_t shownPosition = -1;
    bool undoEnabled = false, redoEnabled = false;
    // What the view was asked, in order; a project change with the marker count it saw.
    std::vector<std::string> steps;

    // Resolves the active tab on each call, so the result changes with activeTab, and creates an
    // empty history if that tab has none yet.
    CUndoRedoManager &history() { return *UndoManager(-1); }

    // IMarkerEditorHost
    ISliderControl *Slider() const override { return const_cast<slider::SliderWidget *>(&control); }
    bool HasSource() const override { return sourceLoaded; }
    CUndoRedoManager *UndoManager(int tab) override
    {
        // A negative tab stands for the active one. The observer is attached just once, when the
        // entry is new; going through operator[] for a missing tab would create a history that
        // reports to nobody.
        const auto [entry, made] = histories.try_emplace(tab < 0 ? activeTab : tab);
        if (made)
            entry->second.SetObserver(&editor);
        return &entry->second;
    }
    void OnProjectChanged() override
    {
        ++projectChanges;
        // The marker count is logged with the entry, so a test can tell at which point of a
        // multi-step edit the change was announced: "project@3" means three markers existed then.
        steps.push_back("project@" + std::to_string(control.GetMarkerCount()));
    }
    void OnUndoHistoryChanged() override {}
    void EnableUndoRedoItems(bool undo, bool redo) override
    {
        undoEnabled = undo;
        redoEnabled = redo;
    }
    QStringList TimelineClipPaths() const override { return {QStringLiteral("/media/a.mp4")}; }
    bool IsCollapseCutOutIntervals() const override { return collapse; }
    void SetCollapseCutOutIntervals(bool on) override { collapse = on; }
    bool IsMenuItemChecked(unsigned command) const override { return checked.count(command) != 0; }
    void SetMenuItemChecked(unsigned command, bool on) override
    {
        if (on)
            checked.insert(command);
        else
            checked.erase(command);
    }
    bool IsPlayerPlaying() const override { return playing; }
    void PausePlayer() override
    {
        // The log entry is written along with the counter, so tests can check the order against
        // project changes as well as the number of pauses. Clearing playing lets the editor see
        // the pause at once.
        steps.push_back("pause");
        ++pauses;
        playing = false;
    }
    void RunPlayer() override
    {
        steps.push_back("run");
        ++runs;
        playing = true;
    }
    void SeekPlayer(std::int64_t time) override
    {
        seeks.push_back(time);
        steps.push_back("seek " + std::to_string(time));
    }
    bool PlayerHasVideo() const override { return hasVideo; }
    bool IsEditingPlaybackRunning() const override { return false; }
    int CorrectTime(std::int64_t &, bool) override { return 0; }
    platform::graph::IModuleConfig *SliderConfig() const override
    {
        // A real configuration wins over the stub when both are set; with neither set the result
        // is null.
        return realConfig ? realConfig : static_cast<platform::graph::IModuleConfig *>(config);
    }
    std::int64_t SourceLength() const override { return kLength; }
    void UpdateSelectionFields(bool) override
    {
        ++fieldUpdates;
        // Read from the control at the moment of the call, so the log shows which interval was
        // selected when the editor refreshed the fields, not the one selected at the end.
        SliderIntervalInfo selected;
        control.GetSelectedInterval(selected);
        steps.push_back("fields " + std::to_string(selected.number));
    }
    void UpdateSelectionLabel() override { steps.push_back("label"); }
    void UpdateMarkerTimeFields() override { steps.push_back("times " + std::to_string(control.GetMarkerCount())); }
    void UpdateRemoveMarkersState() override
    {
        // Starts from marker -1 and state 0, and logs whatever the control then reports as its
        // selection.
        std::int32_t marker = -1, state = 0;
        control.GetSelection(marker, state);
        steps.push_back("removal " + std::to_string(marker) + " " + std::to_string(state));
    }
    void OnCurrentPairChanged(std::int32_t first, std::int32_t second) override
    {
        steps.push_back("pair " + std::to_string(first) + " " + std::to_string(second));
    }
    void ShowPosition(std::int64_t time) override { shownPosition = time; }
    void ShowMarkerField(bool, std::int64_t, int) override {}
    void ShowMarkerKind(std::int32_t) override {}
};

using clipwright::test::Mark;

// Kept (0x2) 0-3 s and 6-10 s, cut 3-6 s; the state word follows the kept bit, the last is 0.
const std::vector<Mark> kThree = {{0, 0x2, 1}, {3 * kSecond, 0, 0}, {6 * kSecond, 0x2, 1}, {kLength, 0, 0}};

// The references below name parts of the view, so the view has to be declared before them.
// GoogleTest builds a new fixture for each test, so histories, logs and marker kind do not carry
// over from one test to the next.
class MarkerEditorTest : public ::testing::Test
{
protected:
    TestView view;
    slider::SliderWidget &control = view.control;
    MarkerEditor &editor = view.editor;

    // Writes to the control without going through the editor, so the starting layout adds no step
    // to the history. Old intervals go first, otherwise markers of the previous layout would mix
    // with the new ones.
    void setMarkers(const std::vector<Mark> &marks)
    {
        control.RemoveAllIntervals();
        clipwright::test::addMarks(control, marks);
    }
    // Reads through the editor and keeps time, flags and state, so comparing two results catches a
    // lost flag even when the keep/cut pattern looks the same.
    std::vector<Mark> marks() const
    {
        std::vector<Mark> out;
        for (const SliderMarkerInfo &m : editor.ReadMarkers(false))
            out.push_back({m.timelineTime, m.flags, m.state});
        return out;
    }
    // "K" kept, "C" cut, per interval.
    std::string pattern() const
    {
        std::string out;
        // Intervals lie between neighbouring markers, so four markers give three letters: kThree
        // reads "KCK".
        for (std::int32_t i = 0; i < control.GetIntervalCount(); ++i) {
            SliderIntervalInfo info;
            EXPECT_EQ(control.GetInterval(i, info), S_OK);
            out += info.kept ? 'K' : 'C';
        }
        return out;
    }
    // Undo gives back `before`, Redo gives back what the edit made.
    void expectUndoRedo(const std::vector<Mark> &before)
    {
        const std::vector<Mark> after = marks();
        editor.Undo();
        EXPECT_EQ(marks(), before) << "undo";
        editor.Redo();
        EXPECT_EQ(marks(), after) << "redo";
    }
};

// Each row is one starting layout, marker kind, begin or end command, selection and cursor time.
// Kind 0 marks what to cut and kind 1 what to keep. Take "cut begin inside": a begin marker at 4 s
// in a wholly kept movie cuts 4-10 s and gives "KC", while an end marker there cuts 0-4 s and
// gives "CK".
TEST_F(MarkerEditorTest, AddMarkerTablesPickTheStepByKindSelectionAndPosition)
{
    const std::vector<Mark> whole = {{0, 0x2, 1}, {kLength, 0x2, 1}};
    const std::vector<Mark> wholeCut = {{0, 0, 0}, {kLength, 0, 0}};
    const struct
    {
        const char *name;
        std::vector<Mark> start;
        std::int32_t kind;
        bool end;
        std::int32_t interval; // selected; -1 the pair around the cursor
        std::int64_t position;
        std::string pattern;
        // Steps expected in the history. It is 0 where the fragment already has the wanted state,
        // and also where the call changes just the 0x30 bits, as in "cut end at a kept end".
        int pushed;
        std::vector<std::pair<int, std::uint32_t>> viewFlags; // marker, expected bits 0x30
    } rows[] = {
        {"cut begin inside", whole, 0, false, -1, 4 * kSecond, "KC", 1, {}},
        {"cut end inside", whole, 0, true, -1, 4 * kSecond, "CK", 1, {{0, 0x20}}},
        {"keep begin inside", wholeCut, 1, false, -1, 4 * kSecond, "CK", 1, {}},
        {"keep end inside", wholeCut, 1, true, -1, 4 * kSecond, "KC", 1, {{0, 0x20}}},
        {"cut begin at a cut start", kThree, 0, false, 1, 3 * kSecond, "KCK", 0, {}},
        {"cut begin at a cut end", kThree, 0, false, 1, 6 * kSecond, "KCC", 1, {{3, 0x20}}},
        {"cut begin at a kept start", kThree, 0, false, 0, 0, "CCK", 1, {{0, 0x20}}},
        {"keep begin at a kept start", kThree, 1, false, 0, 0, "KCK", 0, {}},
        {"keep begin at a kept end", kThree, 1, false, 0, 3 * kSecond, "KKK", 1, {{0, 0}}},
        {"cut end at a cut end", kThree, 0, true, 1, 6 * kSecond, "KCK", 0, {}},
        {"cut end at a cut start", kThree, 0, true, 1, 3 * kSecond, "KKK", 1, {{0, 0x20}}},
        {"cut end at a kept end", kThree, 0, true, 0, 3 * kSecond, "KCK", 0, {{0, 0x20}, {1, 0x20}}},
        {"keep end at a kept end", kThree, 1, true, 0, 3 * kSecond, "KCK", 0, {}},
        {"keep end at a kept start", kThree, 1, true, 0, 0, "CCK", 1, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Drops the steps of the previous row, so the count checked below belongs to this row
        // alone.
        view.histories.clear();
        view.sourceLoaded = false; // the kind switch inverts only with a source
        editor.SetMarkerKind(row.kind);
        view.sourceLoaded = true;
        view.playing = true; // a marker addition pauses and resumes it
        setMarkers(row.start);
        control.SetPosition(row.position);
        // With -1 no interval is selected here, and the editor has to find the markers around the
        // cursor itself.
        if (row.interval >= 0)
            control.Model().SelectInterval(row.interval);
        const std::vector<Mark> before = marks();
        if (row.end)
            editor.AddEndMarker();
        else
            editor.AddBeginMarker();
        EXPECT_EQ(pattern(), row.pattern);
        EXPECT_EQ(view.history().GetCount(), row.pushed);
        EXPECT_TRUE(view.playing);
        // The counters run on through all rows, so they are compared with each other rather than
        // with a fixed number: a pause without its matching run would show up here.
        EXPECT_EQ(view.pauses, view.runs);
        for (const auto &[marker, bits] : row.viewFlags) {
            SliderMarkerInfo info;
            ASSERT_EQ(control.GetMarker(marker, info), S_OK);
            EXPECT_EQ(info.flags & 0x30, bits) << "marker " << marker;
        }
        // Rows that push nothing have no step to take back, so undo is checked just for the
        // others.
        if (row.pushed)
            expectUndoRedo(before);
    }
}

// Both passes end in the same pattern: the begin marker at 1 s splits the kept 0-3 s, giving 0-1
// kept, 1-3 cut, 3-6 cut and 6-10 kept. What differs is bit 0x10 on the new marker, which follows
// the collapse option.
TEST_F(MarkerEditorTest, CollapseRuleMarksTheCutIntervalOnlyWhileTheOptionIsOn)
{
    for (const bool collapse : {true, false}) {
        SCOPED_TRACE(collapse ? "collapse on" : "collapse off");
        view.collapse = collapse;
        view.histories.clear();
        setMarkers(kThree);
        // An end marker at a kept fragment's end remembers marker 1; a begin marker inside that
        // fragment then cuts up to it.
        control.Model().SelectInterval(0);
        control.SetPosition(3 * kSecond);
        editor.AddEndMarker();
        control.Model().ClearSelection();
        control.SetPosition(1 * kSecond);
        editor.AddBeginMarker();
        EXPECT_EQ(pattern(), "KCCK");
        SliderMarkerInfo added;
        ASSERT_EQ(control.GetMarker(1, added), S_OK);
        EXPECT_EQ(added.timelineTime, 1 * kSecond);
        EXPECT_EQ((added.flags & 0x10) != 0, collapse);
    }
}

// A command that would leave a fragment as it is must add no step, otherwise the user would have
// to undo something that had no visible effect.
TEST_F(MarkerEditorTest, KeepCutAndCutPreviousChangeOnlyWhatDiffers)
{
    setMarkers(kThree);
    const std::vector<Mark> start = marks();
    control.Model().SelectInterval(0);
    editor.KeepSelectedFragment(); // already kept
    control.Model().SelectInterval(1);
    editor.CutOutSelectedFragment(); // already cut
    control.Model().SelectInterval(0);
    editor.CutOutPreviousFragment(); // no fragment before 0
    EXPECT_EQ(view.history().GetCount(), 0);
    EXPECT_EQ(marks(), start);

    control.Model().SelectInterval(1);
    editor.KeepSelectedFragment();
    EXPECT_EQ(pattern(), "KKK");
    expectUndoRedo(start);

    // The redo inside expectUndoRedo left everything kept, so fragment 2 now has a kept neighbour
    // before it. Cutting that neighbour, 3-6 s, gives "KCK" again.
    control.Model().SelectInterval(2);
    const std::vector<Mark> allKept = marks();
    editor.CutOutPreviousFragment();
    EXPECT_EQ(pattern(), "KCK");
    expectUndoRedo(allKept);
    // Two edits, two steps: undoing and redoing them in between adds nothing to the history.
    EXPECT_EQ(view.history().GetCount(), 2);
}

TEST_F(MarkerEditorTest, UndoOfRemovalsPutsBackMarkersWithTheirKeptState)
{
    // Remove Marker(s): the removed marker and its interval's state come back.
    setMarkers(kThree);
    const std::vector<Mark> start = marks();
    // Marker 2 stands at 6 s. Without it the cut that begins at 3 s runs on to the end, hence
    // "KC".
    control.Model().SelectMarker(2, false);
    editor.RemoveMarkers();
    EXPECT_EQ(pattern(), "KC");
    expectUndoRedo(start);

    // Clear All Markers: states, flags and the first interval's kept state back after Undo. The
    // first interval starts cut, which the control's fresh edge marker would lose.
    const std::vector<Mark> firstCut = {{0, 0x20, 0}, {3 * kSecond, 0x2, 1}, {6 * kSecond, 0, 0}, {kLength, 0, 0}};
    setMarkers(firstCut);
    editor.ClearAllMarkers();
    // The two edge markers remain after clearing, so there is still one interval, and it is kept
    // although the first one was cut before.
    EXPECT_EQ(control.GetMarkerCount(), 2);
    EXPECT_EQ(pattern(), "K");
    expectUndoRedo(firstCut);
    EXPECT_EQ(pattern(), "K");
}

TEST_F(MarkerEditorTest, TheViewFollowsEveryStepTheHistoryTakes)
{
    setMarkers(kThree);
    control.Model().SelectMarker(2, false);
    editor.RemoveMarkers();
    // Set after the removal, so the single pause and run counted below come from the undo.
    view.playing = true;
    int fields = view.fieldUpdates;
    editor.Undo();
    EXPECT_EQ(view.pauses, 1) << "paused while the removed marker goes back";
    EXPECT_EQ(view.runs, 1);
    EXPECT_TRUE(view.playing);
    EXPECT_GT(view.fieldUpdates, fields) << "fields after undo";
    fields = view.fieldUpdates;
    // The pause count stays at 1 across this call, which shows that a redo of the removal does not
    // stop playback.
    editor.Redo();
    EXPECT_EQ(view.pauses, 1) << "a removal adds nothing";
    EXPECT_GT(view.fieldUpdates, fields) << "fields after redo";
    EXPECT_EQ(control.GetMarkerCount(), 3);

    // The item starts checked, so the switch clears it, undo sets it and redo clears it again.
    view.checked.insert(32903);
    editor.SwitchKeyFramePositioning(32903);
    editor.Undo();
    EXPECT_TRUE(view.IsMenuItemChecked(32903));
    editor.Redo();
    EXPECT_FALSE(view.IsMenuItemChecked(32903)) << "redo switches the item again";
}

TEST_F(MarkerEditorTest, RedoOfARemovalShowsWhatTheRemovalShowed)
{
    // The view follows the markers the removal leaves, before the step puts back its after-state.
    setMarkers(kThree);
    control.SetPosition(7 * kSecond);
    control.Model().SelectMarker(1, false);
    // Cleared after the cursor and selection are set up, so the log holds just what the removal
    // itself asks of the view.
    view.steps.clear();
    editor.RemoveMarkers();
    std::vector<std::string> removal = view.steps;
    ASSERT_FALSE(removal.empty());
    EXPECT_EQ(removal.back(), "project@3") << "the command marks the project changed";
    // Redo replays the view updates but not this closing entry, so it is taken off before the two
    // logs are compared.
    removal.pop_back();
    editor.Undo();
    view.steps.clear();
    editor.Redo();
    EXPECT_EQ(view.steps, removal);
    // Without the marker at 3 s the first kept fragment reaches 6 s, where a second kept one
    // begins.
    EXPECT_EQ(marks(), (std::vector<Mark>{{0, 0x2, 1}, {6 * kSecond, 0x2, 1}, {kLength, 0, 0}}));
}

TEST_F(MarkerEditorTest, UndoOfClearAllFollowsEachMarkerItPutsBack)
{
    // Each marker added back pauses and resumes the player around its own follow-ups; a keep/cut
    // step it runs writes the project at that point.
    setMarkers(kThree);
    editor.ClearAllMarkers();
    view.playing = true;
    view.steps.clear();
    editor.Undo();
    // Field, label and selection updates are filtered out, leaving the player calls and project
    // changes whose order matters here. The rfind call with position 0 is a prefix test.
    std::vector<std::string> player;
    for (const std::string &step : view.steps)
        if (step == "pause" || step == "run" || step.rfind("project", 0) == 0)
            player.push_back(step);
    // Two markers return, at 3 s and 6 s, hence two pause and run pairs. The first changes
    // keep/cut while two edge markers and itself exist, hence "project@3"; the second logs no
    // project change.
    EXPECT_EQ(player, (std::vector<std::string>{"pause", "project@3", "run", "pause", "run"}));
    EXPECT_TRUE(view.playing);
    EXPECT_EQ(marks(), kThree);
}

TEST_F(MarkerEditorTest, EveryRedoOfAFilesStepStartsFromAFreshSnapshot)
{
    setMarkers(kThree);
    auto owned = std::make_unique<CURActionAddFileToSlider>(0);
    // The history takes ownership in the push, so this raw pointer is good only while the step
    // stays in the history. It is taken before the move, which empties the owner.
    CURActionAddFileToSlider *files = owned.get();
    ASSERT_NE(editor.PushUndoAction(std::move(owned)), nullptr);
    // Pushing records the step and running it is a separate call; the snapshot in m_pBefore is
    // checked after this.
    editor.ExecuteAction(files);
    EXPECT_EQ(files->m_pBefore->clips, QStringList{QStringLiteral("/media/a.mp4")});
    editor.Undo();
    // The cursor is moved and the snapshot emptied between undo and redo, so the checks below can
    // pass only if redo takes a new snapshot. A reused one would have no markers and no 5 s
    // position.
    control.SetPosition(5 * kSecond);
    files->m_pBefore->Clear();
    editor.Redo();
    EXPECT_EQ(files->m_direction, 0);
    EXPECT_EQ(files->m_pBefore->position, 5 * kSecond);
    EXPECT_EQ(files->m_pBefore->markers.size(), kThree.size());
    EXPECT_EQ(files->m_pBefore->clips, QStringList{QStringLiteral("/media/a.mp4")});
}

TEST_F(MarkerEditorTest, InvertSilenceAndKindSwitch)
{
    setMarkers(kThree);
    const std::vector<Mark> start = marks();
    editor.InvertFragments();
    EXPECT_EQ(pattern(), "CKC");
    expectUndoRedo(start);
    // expectUndoRedo ended on the inverted layout; this returns to the original one before the
    // silence steps begin.
    editor.Undo();

    // Silence on, then off on the same fragment: each undoes to the state before.
    control.Model().SelectInterval(1);
    editor.SetAudioSilence();
    SliderIntervalInfo info;
    ASSERT_EQ(control.GetInterval(1, info), S_OK);
    EXPECT_EQ(info.flags & 1u, 1u);
    // Selected again so that the second call acts on the same fragment. As bit 1 is now set there,
    // the call clears it instead of setting it.
    control.Model().SelectInterval(1);
    editor.SetAudioSilence();
    ASSERT_EQ(control.GetInterval(1, info), S_OK);
    EXPECT_EQ(info.flags & 1u, 0u);
    // Takes back the switching off, so the silence returns; the next undo takes back the switching
    // on and restores the starting marks.
    editor.Undo();
    ASSERT_EQ(control.GetInterval(1, info), S_OK);
    EXPECT_EQ(info.flags & 1u, 1u);
    editor.Undo();
    EXPECT_EQ(marks(), start);

    // The kind switch inverts as an action of its own only when the kind changes.
    const int index = view.history().GetIndex();
    editor.SetMarkerKind(editor.GetMarkerKind());
    EXPECT_EQ(view.history().GetIndex(), index);
    // Kinds are 0 and 1, so subtracting from 1 gives the other one. A source is loaded here, so
    // the change also inverts the fragments.
    editor.SetMarkerKind(1 - editor.GetMarkerKind());
    EXPECT_EQ(view.history().GetIndex(), index + 1);
    EXPECT_EQ(pattern(), "CKC");
}

TEST_F(MarkerEditorTest, MarkerMovesUndoAndRedoWhetherTypedOrDragged)
{
    setMarkers(kThree);
    // Typed or stepped: the action records the marker's time before the move.
    editor.MoveMarkerTo(1, 4 * kSecond);
    EXPECT_EQ(marks()[1].time, 4 * kSecond);
    editor.Undo();
    EXPECT_EQ(marks()[1].time, 3 * kSecond) << "undo finds the marker at its new time";
    editor.Redo();
    EXPECT_EQ(marks()[1].time, 4 * kSecond);

    // Dragged: the control moved it, the action records the time after the move.
    std::int32_t n = 2;
    ASSERT_EQ(control.MoveMarker(n, 7 * kSecond), S_OK);
    // Pushed without being run, since the control has already put the marker at 7 s. Undo then
    // brings it to 6 s, and redo has to look for it there.
    editor.PushUndoAction(std::make_unique<CURActionMarkerMove>(&control, 7 * kSecond, 6 * kSecond, 7 * kSecond));
    editor.Undo();
    EXPECT_EQ(marks()[2].time, 6 * kSecond);
    editor.Redo();
    EXPECT_EQ(marks()[2].time, 7 * kSecond) << "redo finds the marker at its old time";
}

// An action that starts another command while the history runs it.
class NestedCommand final : public IActionBase
{
public:
    // Keeps a reference to the editor, which has to outlive the action in the history. Do is
    // empty, so redoing it changes nothing.
    explicit NestedCommand(MarkerEditor &editor) : m_editor(editor) {}
    void Do() override {}
    void Undo() override { m_editor.ClearAllMarkers(); }
    void GetName(QString &name) const override { name.clear(); }

private:
    MarkerEditor &m_editor;
};

TEST_F(MarkerEditorTest, HistoryIsPerTabAndARefusedPushRunsNothing)
{
    setMarkers(kThree);
    const std::vector<Mark> start = marks();
    // Undo of this action calls ClearAllMarkers while the history is still busy. Were that
    // accepted, the markers would vanish and the history would change under the running step.
    editor.PushUndoAction(std::make_unique<NestedCommand>(editor));
    editor.Undo();
    EXPECT_EQ(marks(), start) << "the push inside a running action is refused and not run";
    EXPECT_EQ(view.history().GetCount(), 1);
    EXPECT_FALSE(view.undoEnabled);
    EXPECT_TRUE(view.redoEnabled);

    view.histories.clear();
    editor.InvertFragments(); // tab 0
    // The tabs share one slider control here, so the keep on tab 1 works on the layout tab 0
    // inverted: "CKC" becomes "KKC".
    view.activeTab = 1;
    control.Model().SelectInterval(0);
    editor.KeepSelectedFragment(); // tab 1
    EXPECT_EQ(pattern(), "KKC");
    editor.Undo();
    EXPECT_EQ(pattern(), "CKC") << "only tab 1's keep is taken back";
    // Tab 1 has nothing left to undo, so this must do nothing; reaching into tab 0 would undo the
    // inversion.
    editor.Undo();
    EXPECT_EQ(pattern(), "CKC");
    // One step applied and none taken back: the undo calls made on tab 1 did not move this index.
    EXPECT_EQ(view.histories[0].GetIndex(), 1);

    view.checked.insert(32902);
    editor.SwitchKeyFramePositioning(32902);
    EXPECT_FALSE(view.IsMenuItemChecked(32902));
    editor.Undo();
    EXPECT_TRUE(view.IsMenuItemChecked(32902));
}

// With video the steps follow the frame grid, and the flag chooses between key frame and single
// frame. Without video the flag chooses between one second and a small fixed step of 250'000 time
// units.
TEST_F(MarkerEditorTest, StepsAndJumpsWithAndWithoutVideo)
{
    FrameConfig config;
    view.config = &config;
    view.hasVideo = true;
    control.SetPosition(0);
    editor.StepForward(true);
    EXPECT_EQ(control.GetPosition(), 12 * kFrame) << "next key frame";
    editor.StepForward(false);
    EXPECT_EQ(control.GetPosition(), 13 * kFrame) << "next frame with snapping off";
    // Frame 245, past the last key frame at 240. The configuration answers 240, which lies behind
    // the cursor, and the editor has to go to the end instead of back.
    control.SetPosition(config.length - 5 * kFrame); // after the last key frame
    editor.StepForward(true);
    EXPECT_EQ(control.GetPosition(), kLength);
    editor.StepBackward(true);
    EXPECT_EQ(control.GetPosition(), (kLength - 1) / (12 * kFrame) * 12 * kFrame);

    view.hasVideo = false;
    control.SetPosition(kSecond);
    editor.StepForward(false);
    EXPECT_EQ(control.GetPosition(), kSecond + 250'000);
    editor.StepForward(true);
    EXPECT_EQ(control.GetPosition(), 2 * kSecond + 250'000);

    control.SetPosition(kSecond);
    // The distance is longer than the movie in both directions, so the result is held at the start
    // and then at the end.
    editor.JumpBy(1'200'000'000, false);
    EXPECT_EQ(control.GetPosition(), 0);
    editor.JumpBy(1'200'000'000, true);
    EXPECT_EQ(control.GetPosition(), kLength);
    editor.JumpToStart();
    EXPECT_EQ(control.GetPosition(), 0);
    EXPECT_EQ(view.seeks.back(), 0);

    // A marker being moved is stepped instead of the cursor, each step undoable.
    setMarkers(kThree);
    // While this names a marker, the step commands move that marker and leave the cursor alone; -1
    // ends this mode.
    editor.m_movedMarker = 1;
    editor.StepForward(false);
    EXPECT_EQ(marks()[1].time, 3 * kSecond + 250'000);
    // The large step without video is one second, so the marker goes from 3 s + 250'000 to 2 s +
    // 250'000. The two undos below take back one step each.
    editor.StepBackward(true);
    EXPECT_EQ(marks()[1].time, 2 * kSecond + 250'000);
    editor.Undo();
    editor.Undo();
    EXPECT_EQ(marks()[1].time, 3 * kSecond);
    editor.m_movedMarker = -1;

    view.sourceLoaded = false;
    control.SetPosition(0);
    editor.StepForward(false);
    EXPECT_EQ(control.GetPosition(), 0) << "nothing without a source";
}

TEST_F(MarkerEditorTest, KeyFrameStepsFollowTheSourcesFrameIndex)
{
    // 25 fps with a key frame every 12 frames, answered by the control's own configuration.
    SliderSourceDescription source;
    source.sourcePath = clipwright::test::TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4"));
    source.fileType = 12;
    ASSERT_EQ(control.SetSourceDescription(&source), S_OK);
    // Held here for the whole test because the view stores a raw pointer to it.
    const platform::ComPtr<platform::graph::IModuleConfig> config = control.GetConfig();
    ASSERT_TRUE(config);
    platform::Variant last(std::int64_t{0});
    ASSERT_EQ(config->GetValue(&slider::Config::LastKeyFrame, &last), S_OK);
    const std::int64_t lastKey = last.toInt64();
    // These bounds are needed by the steps below: a key frame must exist beyond frame 12, and
    // there must be room between the last key frame and the end.
    ASSERT_GT(lastKey, 12 * kFrame);
    ASSERT_LT(lastKey, kLength);

    view.hasVideo = true;
    view.realConfig = config.get();
    control.SetPosition(0);
    editor.StepForward(true);
    // Times taken from a real file are rounded to its own time base, so a difference of up to 20
    // units is accepted, far less than a frame.
    EXPECT_NEAR(static_cast<double>(control.GetPosition()), 12.0 * kFrame, 20.0) << "frame 12";
    editor.StepForward(false);
    EXPECT_NEAR(static_cast<double>(control.GetPosition()), 13.0 * kFrame, 20.0) << "one frame on";
    control.SetPosition(lastKey + kFrame);
    editor.StepForward(true);
    EXPECT_EQ(control.GetPosition(), kLength) << "past the last key frame: the movie's length";
}

// Each SelectMarker call with false replaces the previous selection, so the three cases are
// independent. The edge markers bound the timeline and cannot be removed on their own.
TEST_F(MarkerEditorTest, RemovalStateFollowsTheSelection)
{
    setMarkers(kThree);
    EXPECT_FALSE(editor.CanRemoveMarkers()) << "nothing selected";
    control.Model().SelectMarker(1, false);
    EXPECT_TRUE(editor.CanRemoveMarkers());
    control.Model().SelectMarker(0, false);
    EXPECT_FALSE(editor.CanRemoveMarkers()) << "the marker at 0 alone";
    control.Model().SelectMarker(3, false);
    EXPECT_FALSE(editor.CanRemoveMarkers()) << "the marker at the end alone";
}

TEST_F(MarkerEditorTest, TimeRangesShiftAndMapLaterTimes)
{
    setMarkers(kThree);
    // No marker in 1-2 s: the later markers move back by a second, the timeline is a second shorter.
    editor.RemoveTimeRanges({{1 * kSecond, 2 * kSecond}});
    EXPECT_EQ(control.GetLength(), kLength - kSecond);
    std::vector<std::int64_t> times;
    for (const Mark &m : marks())
        times.push_back(m.time);
    EXPECT_EQ(times, (std::vector<std::int64_t>{0, 2 * kSecond, 5 * kSecond, 9 * kSecond}));
    EXPECT_FALSE(control.IsBusy()) << "the redraw lock is released";

    // Times inside a range fall on its start, and later ones lose the length of all ranges before
    // them. So 15 gives 10, 25 gives 15, 40 gives 30 - 10 = 20, and 60 gives 60 - 10 - 20 = 30.
    const std::vector<TimeRange> ranges = {{10, 20}, {30, 50}};
    const struct
    {
        std::int64_t time, mapped;
    } rows[] = {{5, 5}, {10, 10}, {15, 10}, {20, 10}, {25, 15}, {40, 20}, {60, 30}};
    for (const auto &row : rows)
        EXPECT_EQ(MarkerEditor::MapTimeThroughRanges(row.time, ranges), row.mapped) << row.time;

    // A range over a cut and a kept start: what follows the range keeps its state (kept, as before
    // the range), so no marker is left between them.
    control.SetLength(kLength);
    setMarkers({{0, 0x2, 1}, {4 * kSecond, 0, 0}, {5 * kSecond, 0x2, 1}, {kLength, 0, 0}});
    editor.RemoveTimeRanges({{3 * kSecond, 6 * kSecond}});
    times.clear();
    for (const Mark &m : marks())
        times.push_back(m.time);
    // Three seconds are gone, so the end marker moves from 10 s to 7 s; both markers inside the
    // range disappear with it.
    EXPECT_EQ(times, (std::vector<std::int64_t>{0, 7 * kSecond}));
    EXPECT_EQ(pattern(), "K");

    control.SetLength(kLength);
    setMarkers(kThree);
    editor.SetTimelineLength(0);
    // The length is held at one unit or more, so a timeline of zero length cannot arise, and the
    // cursor is brought inside it.
    EXPECT_EQ(control.GetLength(), 1);
    EXPECT_EQ(control.GetPosition(), 0);
}

// A stored timeline's markers with ranges taken out (a file removed from a tab that is not being
// edited): "time, K for kept or C for cut" each, E for a marker placed at the end.
std::string storedMarkers(const std::vector<KVN_TimeLineMarker> &markers)
{
    std::string text;
    for (const KVN_TimeLineMarker &marker : markers) {
        text += text.empty() ? "" : " ";
        // The position decides before the time does: an end marker prints as "E" with neither time
        // nor state, because its time field does not say where it stands.
        text += marker.position == static_cast<std::int32_t>(timeline::Position::End)
                    ? std::string("E")
                    : std::to_string(marker.time) + ((marker.flags & timeline::MarkerFlag::SelectInterval) ? "K" : "C");
    }
    return text;
}

// Works on plain marker lists with small numbers for times. A marker starts a state that holds
// until the next one, so when a range goes, the state in force at its end must carry on from the
// place where the range closed up.
TEST(StoredMarkers, RangesTakenOutKeepEachStateWhereItsTimesGo)
{
    constexpr std::uint32_t K = timeline::MarkerFlag::SelectInterval;
    constexpr std::int32_t End = static_cast<std::int32_t>(timeline::Position::End);
    const struct
    {
        const char *name;
        std::vector<KVN_TimeLineMarker> markers;
        std::vector<TimeRange> ranges;
        // In "two ranges, the later first" both ranges use the original times. The kept state
        // begun at 5 falls to 0, the cut at 15 moves to 5, and the marker at 35 falls to 30 and
        // then loses 10 more, giving "0K 5C 20K". A marker exactly at a range's end survives even
        // if its state equals the one before, as "0K 10K" shows, while one inside the range is
        // dropped in that case.
        const char *expected;
    } rows[] = {
        {"nothing inside", {{0, 0, 0}, {25, K, 0}, {28, 0, 0}}, {{10, 20}}, "0C 15K 18C"},
        {"a state begun inside runs on", {{0, 0, 0}, {12, K, 0}, {30, 0, 0}}, {{10, 20}}, "0C 10K 20C"},
        {"a marker at the range's end", {{0, K, 0}, {10, 0, 0}, {20, K, 0}}, {{10, 20}}, "0K 10K"},
        {"the first file", {{0, K, 0}, {25, 0, 0}}, {{0, 10}}, "0K 15C"},
        {"a state carried into its like leaves no marker",
         {{0, K, 0}, {12, 0, 0}, {15, K, 0}, {30, 0, 0}},
         {{10, 20}},
         "0K 20C"},
        {"a cut begun in the first file runs on", {{0, K, 0}, {5, 0, 0}, {14, K, 0}}, {{0, 10}}, "0C 4K"},
        {"two ranges, the later first",
         {{0, 0, 0}, {5, K, 0}, {15, 0, 0}, {35, K, 0}},
         {{30, 40}, {0, 10}},
         "0K 5C 20K"},
        {"the end marker stays", {{0, 0, 0}, {20, K, 0}, {0, 0, End}}, {{0, 10}}, "0C 10K E"},
    };
    for (const auto &row : rows) {
        // The function edits its list in place and the rows are const, so it works on a copy.
        std::vector<KVN_TimeLineMarker> markers = row.markers;
        MarkerEditor::RemoveTimeRangesFromMarkers(markers, row.ranges);
        EXPECT_EQ(storedMarkers(markers), row.expected) << row.name;
    }
}

} // namespace
