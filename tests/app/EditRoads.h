#pragma once

#include "AppDriver.h"

#include "common/MediaDecode.h"

#include "platform/ui/ModalHook.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CMediaLibraryCtrlThumbnails;

// What the end-to-end tests of edits over several files share: the files told apart by their
// pictures, the looks at the timeline and the library, and the context menus a right click opens.

namespace apptest {

// A stored option of the Controls section as an earlier run left it, for one test.
class StoredControlOption
{
public:
    StoredControlOption(const char *name, std::uint32_t value, std::uint32_t usual);
    ~StoredControlOption();
    StoredControlOption(const StoredControlOption &) = delete;
    StoredControlOption &operator=(const StoredControlOption &) = delete;

private:
    QString m_path;
    std::uint32_t m_before;
};

// Three MP4 files of one kind in a folder of the test's, a.mp4 (plain pictures), b.mp4 (mirrored)
// and c.mp4 (the negative), each picture of them told apart by its hash.
struct DistinctFiles
{
    QStringList paths;
    std::int64_t duration = 0; // of each, as the container tells it (100-ns)
    // Per file, its pictures in presentation order.
    std::vector<mediatest::Decoded> decoded;

    // Copies the fixtures into `folder`; empty paths when a copy failed.
    static DistinctFiles make(const QString &folder);
    // Which file and picture each decoded picture shows: (file, index), (-1, -1) when none.
    std::vector<std::pair<int, int>> sourcesOf(const mediatest::Decoded &output) const;

private:
    std::map<std::uint64_t, std::pair<int, int>> m_byHash;
};

// What the timeline shows: its files, its length, its markers and its fragments.
std::string shownTimeline(Program &program);

// A right click on the timeline; the context menu as it showed, answered with `choice`.
std::vector<platform::ui::ModalRequest::MenuItem> timelineMenu(Program &program, platform::ui::ModalScript &script,
                                                               UINT choice);
bool greyed(const std::vector<platform::ui::ModalRequest::MenuItem> &items, UINT id);

// A right click on the tile of item `index`, its menu answered with `choice`.
void libraryMenu(Program &program, platform::ui::ModalScript &script, int index, UINT choice);
QStringList libraryNames(CMediaLibraryCtrlThumbnails &library);

// A project whose one timeline holds the files end to end, each `length` long, with their first
// video and sound streams; empty when it could not be written.
QString writeProject(const QString &path, const QStringList &files, std::int64_t length);

// Where each file lies on the timeline: [start, end) in timeline times.
using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;
Ranges fileRanges(Program &program);
std::vector<std::int64_t> markerTimes(Program &program);
// The intervals with neighbours joined (empty ones left out).
Intervals joined(Intervals intervals);

// A time typed into the position field, clicked first as a user clicks it (the main window, left
// inactive by a menu, active again).
::testing::AssertionResult typePosition(Program &program, const char *digits);

// The Cut kind, chosen from the marker-kind button's drop-down.
void chooseCutKind(Program &program, platform::ui::ModalScript &script);
// A Ctrl+click on the tile of item `index`: it joins the library's selection.
void addTileToSelection(CMediaLibraryCtrlThumbnails &library, int index);

// Three files opened (kept in step) or loaded as a project (kept apart), then two cuts marked with
// the Cut kind: one from the middle of the first file to the middle of the second, one inside the
// third.
void editThreeFiles(Program &program, platform::ui::ModalScript &script, const DistinctFiles &distinct, bool inStep,
                    const QString &folder);

// File > Save Media File As... into `output`, waited for until the progress window closed.
::testing::AssertionResult saveMedia(Program &program, platform::ui::ModalScript &script, const QString &output);

} // namespace apptest
