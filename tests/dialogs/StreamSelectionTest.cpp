/*
 * Drives the stream selection dialog without a user and compares its state with short strings. A
 * compact spec such as "vaa" becomes a list of entries, SetData hands it to the dialog, and Create
 * builds the window. The tests then call the dialog's methods or send it control messages, and
 * read the entries back as text such as "pe|.e". A recording host collects the notices that the
 * dialog sends out. The checks belong to the dialog object and not to its window, so they can be
 * read after the window is destroyed.
 */
#include "DialogsTestSupport.h"

#include "controls/CSkinCheckButton.h"
#include "dialogs/CDialogStreamSelection.h"
#include "dialogs/CStreamElement.h"
#include "dialogs/CStreamSelectionContentsWnd.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <tuple>

using namespace dialogs::test;

namespace {

// One call of the host. The indexes count within a kind, not over the whole entry list: in "vaa",
// moving the preview from entry 1 to entry 2 arrives as {1, 0, 1}. An index of -1 means that no
// stream of that kind is previewed. The defaulted comparison lets EXPECT_EQ compare whole vectors.
struct Notice
{
    int kind, oldIndex, newIndex;
    bool operator==(const Notice &) const = default;
};

// The dialog holds a plain pointer to this host, so the tests declare the host before the dialog
// and it is destroyed after it.
struct RecordingHost : IStreamSelectionHost
{
    std::vector<Notice> notices;
    void OnStreamsChanged(int kind, int oldIndex, int newIndex) override
    {
        notices.push_back({kind, oldIndex, newIndex});
    }
};

// Entries from a compact spec: one letter per stream (v, a, s), optionally followed by a program
// digit; side files are written "S".
StreamSelectionItem makeItem(const std::string &streams, std::int32_t fileType)
{
    StreamSelectionItem item;
    item.fileType = fileType;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const char c = streams[i];
        if (c >= '0' && c <= '9') {
            // The digit belongs to the entry pushed last, so a spec must not begin with one:
            // back() on an empty list is undefined. "v1v2a1a2" gives four entries with the
            // programs 1, 2, 1 and 2.
            item.entries.back().program = c - '0';
            continue;
        }
        StreamMenuItem e;
        // Both "s" and "S" end up as kind 2; the capital letter differs by the file path set
        // below.
        e.kind = (c == 'v') ? 0 : (c == 'a') ? 1 : 2;
        // The number is the position in the spec, with digits counted, so "v1v2" gives the titles
        // "Stream 0" and "Stream 2".
        e.title = QStringLiteral("Stream %1").arg(i);
        if (c == 'S')
            e.sideFilePath = QStringLiteral("/media/side%1.srt").arg(i);
        item.entries.push_back(e);
    }
    return item;
}

// The checks as text: per entry "p" or "." for preview, "e" or "." for editing, "|" between.
std::string checks(const CDialogStreamSelection &d)
{
    std::string s;
    for (const StreamMenuItem &e : d.GetEntries()) {
        if (!s.empty())
            s += '|';
        s += e.preview ? 'p' : '.';
        s += e.edit ? 'e' : '.';
    }
    return s;
}

// One digit per entry, in entry order: "011" for "vaa" means that the video's edit box is disabled
// and both audio boxes are enabled.
std::string editEnabled(const CDialogStreamSelection &d)
{
    std::string s;
    for (const StreamMenuItem &e : d.GetEntries())
        s += e.editEnabled ? '1' : '0';
    return s;
}

// Steps of a row run in order on the same dialog, so an expected result includes the effect of the
// steps before it. Inserting or moving a step changes what the later ones must expect.
struct SelectionStep
{
    std::function<void(CDialogStreamSelection &)> act;
    std::string checks;
    std::vector<Notice> notices; // since the previous step
    std::string enabled = {};    // edit boxes enabled, when checked
};

// One scenario with its own dialog. The initial text is compared after Create and before the first
// step, so it pins the default checks for that file type.
struct Row
{
    const char *name;
    std::string streams;
    std::int32_t fileType;
    bool twoCameras;
    std::string initial;
    std::vector<SelectionStep> steps;
};

// Applied with key 5 to "vaa" it gives the enabled text "011": the video can no longer be kept,
// both audios can.
const StreamOutputFormat kAudioOnly{1, {{1, {0, 1}}}};

} // namespace

// Runs a table in which a row is a stream list and its steps are user actions. Steps that touch
// the edit checks alone expect an empty notice list; a moved preview gives one notice per kind
// that moved, so switching a program in "v1v2a1a2" gives two, one for video and one for audio.
TEST(StreamSelection, ChecksFollowTheRulesAndNotifyOnlyUserPreviewChanges)
{
    using D = CDialogStreamSelection;
    // The TS row shows how the edit check follows the preview. From "pe|pe|..", toggling entry 2
    // moves both checks to it. SetEditCheck(1, 1, true) then puts the edit back on entry 1 and
    // counts as the user's own choice. Toggling the preview to entry 1 and back to entry 2
    // therefore ends at "pe|.e|p.": the preview moved, the edit stayed.
    const std::vector<Row> rows = {
        {"single stream: neither check can be cleared",
         "a",
         3,
         false,
         "pe",
         {{[](D &d) { d.TogglePreviewCheck(0, true); }, "pe", {}},
          {[](D &d) { d.SetEditCheck(0, 0, true); }, "pe", {}}}},
        {"two audios in MP4: both kept, the preview moves alone",
         "vaa",
         12,
         false,
         "pe|pe|.e",
         {{[](D &d) { d.TogglePreviewCheck(2, true); }, "pe|.e|pe", {{1, 0, 1}}},
          {[](D &d) { d.SetEditCheck(1, 0, true); }, "pe|..|pe", {}}}},
        {"two audios in TS: one kept, the edit follows the preview until touched",
         "vaa",
         5,
         false,
         "pe|pe|..",
         {{[](D &d) { d.TogglePreviewCheck(2, true); }, "pe|..|pe", {{1, 0, 1}}},
          {[](D &d) { d.SetEditCheck(1, 1, true); }, "pe|.e|p.", {}},
          {[](D &d) { d.TogglePreviewCheck(1, true); }, "pe|pe|..", {{1, 1, 0}}},
          {[](D &d) { d.TogglePreviewCheck(2, true); }, "pe|.e|p.", {{1, 0, 1}}}}},
        {"two programs: a program's box previews and keeps its first streams",
         "v1v2a1a2",
         5,
         false,
         "pe|..|pe|..",
         {{[](D &d) { d.SetProgramPreview(2, 1, true); }, "..|pe|..|pe", {{0, 0, 1}, {1, 0, 1}}},
          {[](D &d) { d.SetEditCheck(0, 1, true); }, ".e|p.|..|pe", {}},
          {[](D &d) { d.SetProgramPreview(1, 1, true); }, "pe|..|p.|.e", {{0, 1, 0}, {1, 1, 0}}}}},
        {"linked cameras: either preview box switches both",
         "vv",
         12,
         true,
         "pe|pe",
         {{[](D &d) { d.TogglePreviewCheck(1, true); }, ".e|.e", {{0, 0, -1}}},
          {[](D &d) { d.TogglePreviewCheck(0, true); }, "pe|pe", {{0, -1, 0}}}}},
        {"audio-only format, then key 1 brings the earlier choices back",
         "vaa",
         12,
         false,
         "pe|pe|.e",
         {{[](D &d) { d.ShowStreamsOfItem(5, kAudioOnly, false); }, "p.|pe|..", {}, "011"},
          {[](D &d) { d.SetEditCheck(2, 1, true); }, "p.|p.|.e", {}, "011"},
          {[](D &d) { d.ShowStreamsOfItem(1, StreamOutputFormat{}, false); }, "pe|pe|.e", {}, "111"},
          {[](D &d) { d.ShowStreamsOfItem(5, kAudioOnly, false); }, "p.|p.|.e", {}, "011"}}},
        {"the save dialog's order: key first, then the format; key 1 brings the choices back",
         "vaa",
         5,
         false,
         "pe|pe|..",
         {{[](D &d) {
               // Here the key is set before the format arrives and the last argument is true. The
               // checks stay "pe|pe|.." although the video's edit box is already disabled. The
               // next edit click gives "p.|p.|.e", which drops the video's edit check too, and key
               // 1 still finds the earlier choices.
               d.SetItemId(5);
               d.ShowStreamsOfItem(5, kAudioOnly, true);
           },
           "pe|pe|..",
           {},
           "011"},
          {[](D &d) { d.SetEditCheck(2, 1, true); }, "p.|p.|.e", {}, "011"},
          {[](D &d) { d.ShowStreamsOfItem(1, StreamOutputFormat{}, false); }, "pe|pe|..", {}, "111"}}},
        {"a format naming no stream keeps the checks",
         "va",
         12,
         false,
         "pe|pe",
         {{[](D &d) { d.ShowStreamsOfItem(7, StreamOutputFormat{}, false); }, "pe|pe", {}, "11"}}},
        {"the last checks are kept",
         "va",
         12,
         false,
         "pe|pe",
         {{[](D &d) { d.SetEditCheck(0, 0, true); }, "p.|pe", {}},
          {[](D &d) { d.SetEditCheck(1, 0, true); }, "p.|pe", {}},
          {[](D &d) { d.TogglePreviewCheck(0, true); }, "..|pe", {{0, 0, -1}}},
          {[](D &d) { d.TogglePreviewCheck(1, true); }, "..|pe", {}}}},
        {"edit only keeps one kind",
         "vas",
         12,
         false,
         "pe|pe|pe",
         {{[](D &d) { d.EditOnlyKind(1); }, "p.|pe|p.", {}},
          {[](D &d) { d.SendMessage(WM_COMMAND, D::kCmdEditSubtitlesOnly, 0); }, "p.|p.|pe", {}}}},
    };
    // Declared outside the loop because the dialog of every row takes it as owner and must be gone
    // before it.
    QWidget owner;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RecordingHost host;
        D dialog(&host, &owner);
        StreamSelectionItem item = makeItem(row.streams, row.fileType);
        item.twoCameraVideo = item.severalVideosEditable = row.twoCameras;
        dialog.SetData(item);
        ASSERT_TRUE(dialog.Create(D::kTemplate, &owner));
        EXPECT_EQ(checks(dialog), row.initial);
        EXPECT_TRUE(host.notices.empty()) << "defaults never notify";
        for (std::size_t i = 0; i < row.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const SelectionStep &step = row.steps[i];
            // Emptied before the action, so the comparison below sees the notices of this step
            // alone.
            host.notices.clear();
            step.act(dialog);
            EXPECT_EQ(checks(dialog), step.checks);
            EXPECT_EQ(host.notices, step.notices);
            // An empty text means that the row does not check the enabled state.
            if (!step.enabled.empty()) {
                EXPECT_EQ(editEnabled(dialog), step.enabled);
            }
        }
    }
}

TEST(StreamSelection, QueriesCountStreamsAndSideFilesApart)
{
    // No host is given, so the actions in this test must also work without one.
    CDialogStreamSelection dialog(nullptr, nullptr);
    StreamSelectionItem item = makeItem("vassS", 12);
    dialog.SetData(item);
    ASSERT_TRUE(dialog.Create(CDialogStreamSelection::kTemplate, nullptr));
    EXPECT_EQ(checks(dialog), "pe|pe|pe|.e|.e");
    std::vector<int> list;
    // The last argument picks streams of the source (false) or side files (true), and the returned
    // list counts from 0 in either group. "vassS" has two subtitles in the source, giving {0, 1},
    // and one side file, giving {0}. IsSideFileStream counts differently: over the whole kind,
    // where the side file is index 2.
    EXPECT_EQ(dialog.GetEditingStreams(2, list, false), 2);
    EXPECT_EQ(list, (std::vector<int>{0, 1}));
    EXPECT_EQ(dialog.GetEditingStreams(2, list, true), 1);
    EXPECT_EQ(list, std::vector<int>{0});
    EXPECT_TRUE(dialog.IsSideFileStream(2, 2));
    EXPECT_FALSE(dialog.IsSideFileStream(2, 1));
    QString path;
    EXPECT_FALSE(dialog.GetStreamFilePath(2, 3, path));
    EXPECT_FALSE(dialog.OnlySideFileSubtitlesEdited());
    // Leaves the three subtitles as the edited streams; the next two calls clear the two that come
    // from the source, and the side file remains.
    dialog.EditOnlyKind(2);
    dialog.SetEditCheck(2, 0, true);
    dialog.SetEditCheck(3, 0, true);
    EXPECT_TRUE(dialog.OnlySideFileSubtitlesEdited());

    // Three times -1 names no stream, and the preview stands at the first stream of each kind. The
    // second call names video 0 and subtitle 2, so its -1 for audio is kept as "no preview".
    dialog.RestorePreviewStreams({-1, -1, -1});
    EXPECT_EQ(dialog.GetPreviewStreamIndexes(), (PreviewStreamIndexes{0, 0, 0}));
    dialog.RestorePreviewStreams({0, -1, 2});
    EXPECT_EQ(dialog.GetPreviewStreamIndexes(), (PreviewStreamIndexes{0, -1, 2}));

    EXPECT_EQ(dialog.EditOnlyMenuCommands(),
              (std::vector<int>{CDialogStreamSelection::kCmdEditVideoOnly, CDialogStreamSelection::kCmdEditAudioOnly,
                                CDialogStreamSelection::kCmdEditSubtitlesOnly}));
    CDialogStreamSelection videoOnly(nullptr, nullptr);
    // SetData is enough for this query; no window is created. With a single kind in the list there
    // is nothing to narrow down, so no command is offered.
    videoOnly.SetData(makeItem("vv", 12));
    EXPECT_TRUE(videoOnly.EditOnlyMenuCommands().empty());
}

TEST(StreamSelection, RowsShowTheChecksAndForwardClicks)
{
    SkinRoot skin;
    RecordingHost host;
    CDialogStreamSelection dialog(&host, nullptr);
    dialog.SetData(makeItem("v1v2a1a2", 5));
    ASSERT_TRUE(dialog.Create(CDialogStreamSelection::kTemplate, nullptr));
    ASSERT_NE(dialog.GetProgramsList(), nullptr);
    EXPECT_EQ(dialog.GetCurrentTab(), 1) << "several programs open on the Programs tab";
    const auto &programs = dialog.GetProgramsList()->Headers();
    ASSERT_EQ(programs.size(), 2u);
    // Headers() hands out a base type, and the boxes of a program are reached through the derived
    // one.
    auto *second = dynamic_cast<CStreamElementHeaderProgram *>(programs[1]);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->EditBox()->GetCheck(), static_cast<UINT>(BST_UNCHECKED));
    // A click on the second program's preview box goes through the dialog's rules.
    second->SendMessage(WM_COMMAND, 1, 0);
    EXPECT_EQ(checks(dialog), "..|pe|..|pe");
    EXPECT_EQ(second->PreviewBox()->GetCheck(), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(second->EditBox()->GetCheck(), static_cast<UINT>(BST_CHECKED));
    // Tracks: one box per kind; the refused clearing of the last preview shows checked again.
    const auto &kinds = dialog.GetTracksList()->Headers();
    ASSERT_EQ(kinds.size(), 2u);
    EXPECT_EQ(kinds[0]->Rows().size(), 2u);
    // The first row of a kind draws the top edge and the last one the bottom edge, so the rows
    // together form one frame.
    EXPECT_EQ(kinds[0]->Rows().front()->GetBorderMask(),
              CStreamElement::kLeft | CStreamElement::kRight | CStreamElement::kTop);
    EXPECT_EQ(kinds[0]->Rows().back()->GetBorderMask(),
              CStreamElement::kLeft | CStreamElement::kRight | CStreamElement::kBottom);
    CStreamElement *audioRow = kinds[1]->Rows().back();
    // A real click changes the box before its parent is told. The command alone would leave the
    // box checked, so the test sets the new state first.
    audioRow->EditBox()->SendMessage(BM_SETCHECK, BST_UNCHECKED, 0);
    // Command 2 stands for the edit box and command 1, used above, for the preview box. Clearing
    // is allowed here because video entry 1 is still edited.
    audioRow->SendMessage(WM_COMMAND, 2, 0);
    EXPECT_EQ(audioRow->EditBox()->GetCheck(), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(checks(dialog), "..|pe|..|p.");
}

TEST(StreamSelection, ListScrollsOnlyWhenTheContentIsTaller)
{
    SkinRoot skin;
    CDialogStreamSelection dialog(nullptr, nullptr);
    dialog.SetData(makeItem("vaaaa", 12));
    ASSERT_TRUE(dialog.Create(CDialogStreamSelection::kTemplate, nullptr));
    dialog.GetWidget()->show();
    CStreamSelectionContentsWnd *list = dialog.GetTracksList();
    const int content = list->GetContentHeight();
    // Two headers of 32, five rows of 47 and 5 more make 304. At exactly that height no scroll bar
    // is needed; at 303 one appears and takes width from the headers.
    EXPECT_EQ(content, 2 * 32 + 5 * 47 + 5);
    list->resize(280, content);
    EXPECT_FALSE(list->NeedsScrollBar());
    EXPECT_EQ(list->Headers()[0]->width(), 280);
    list->resize(280, content - 1);
    EXPECT_TRUE(list->NeedsScrollBar());
    EXPECT_LT(list->Headers()[0]->width(), 280);
    for (int i = 0; i < 5; ++i)
        list->OnVScroll(SB_LINEDOWN, 0);
    EXPECT_EQ(list->GetScrollPos(), 1) << "line down stops where the last row ends";
}

// A window destroyed with its owner is built again for the next showing, over the same checks.
TEST(StreamSelection, AWindowBuiltAgainKeepsTheChecks)
{
    CDialogStreamSelection dialog(nullptr, nullptr);
    dialog.SetData(makeItem("v1v2a1a2", 5));
    ASSERT_TRUE(dialog.Create(CDialogStreamSelection::kTemplate, nullptr));
    dialog.SetProgramPreview(2, 1, true);
    const std::string chosen = checks(dialog);
    // Destroys the window but not the dialog object. The list pointers must become null, since the
    // list windows went with it.
    dialog.DestroyWindow();
    EXPECT_EQ(dialog.GetTracksList(), nullptr);
    platform::ui::ModalScript script;
    bool rebuilt = false;
    // The handler runs while the rebuilt window exists, so the lists are looked at here and the
    // result is carried out in a flag. Its return value becomes the result of DoModal.
    script.answerDialog(CDialogStreamSelection::kTemplate, [&dialog, &rebuilt](platform::ui::Dialog &) {
        rebuilt = dialog.GetTracksList() && dialog.GetProgramsList();
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(rebuilt);
    EXPECT_EQ(checks(dialog), chosen);
}
