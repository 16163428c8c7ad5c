#include "EditRoads.h"

#include "shell/CommandIds.h"
#include "editing/PreviewProject.h"
#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineRecords.h"

#include "common/TestEnv.h"
#include "common/Wait.h"

#include "core/CSettingsStore.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QWidget>

#include <cstddef>

namespace apptest {

using clipwright::test::TestEnv;
using clipwright::test::waitFor;

StoredControlOption::StoredControlOption(const char *name, std::uint32_t value, std::uint32_t usual)
    : m_path(q("HKEY_CURRENT_USER\\Software\\Clipwright\\Controls\\") + QString::fromLatin1(name)), m_before(usual)
{
    EXPECT_TRUE(globalSettingsStore().Open());
    (void)globalSettingsStore().GetDWORD(m_path, &m_before); // the usual value when none is stored
    EXPECT_TRUE(globalSettingsStore().SetDWORD(m_path, value));
}

StoredControlOption::~StoredControlOption()
{
    globalSettingsStore().SetDWORD(m_path, m_before);
}

DistinctFiles DistinctFiles::make(const QString &folder)
{
    DistinctFiles made;
    for (const auto &[name, fixture] :
         {std::pair{"/a.mp4", "mp4_h264_aac.mp4"}, std::pair{"/b.mp4", "mp4_h264_aac_mirror.mp4"},
          std::pair{"/c.mp4", "mp4_h264_aac_negative.mp4"}}) {
        const QString path = folder + QString::fromLatin1(name);
        if (!QFile::copy(TestEnv::fixture(QString::fromLatin1(fixture)), path))
            return {};
        made.paths << path;
        made.decoded.push_back(mediatest::decodeFile(path));
        const std::vector<mediatest::Frame> &frames = made.decoded.back().frames;
        for (std::size_t i = 0; i < frames.size(); ++i)
            made.m_byHash.emplace(frames[i].hash, std::pair{static_cast<int>(made.paths.size()) - 1, static_cast<int>(i)});
    }
    made.duration = made.decoded.front().duration;
    return made;
}

std::vector<std::pair<int, int>> DistinctFiles::sourcesOf(const mediatest::Decoded &output) const
{
    std::vector<std::pair<int, int>> sources;
    for (const mediatest::Frame &frame : output.frames) {
        const auto found = m_byHash.find(frame.hash);
        sources.push_back(found == m_byHash.end() ? std::pair{-1, -1} : found->second);
    }
    return sources;
}

std::string shownTimeline(Program &program)
{
    CSheartailAppView *view = program.view();
    ISliderControl *timeline = program.timeline();
    if (!view->IsSourceLoaded() || !timeline)
        return "nothing loaded";
    QStringList parts;
    KVN_TimeLine shown;
    // A file held in pieces that continue each other shows as one clip.
    QString last;
    std::int64_t lastStop = -1;
    if (SUCCEEDED(timeline->GetTimeline(shown)) && !shown.groups.empty() && !shown.groups[0].tracks.empty())
        for (const KVN_TimeLineClip &clip : shown.groups[0].tracks[0].clips) {
            if (clip.src != last || clip.start != lastStop)
                parts << QFileInfo(clip.src).fileName();
            last = clip.src;
            lastStop = clip.stop;
        }
    parts << q("length %1").arg(timeline->GetLength());
    for (std::int32_t i = 0; i < timeline->GetMarkerCount(); ++i) {
        SliderMarkerInfo marker{};
        if (SUCCEEDED(timeline->GetMarker(i, marker)))
            parts << q("marker %1").arg(marker.timelineTime);
    }
    for (std::int32_t i = 0; i < timeline->GetIntervalCount(); ++i) {
        SliderIntervalInfo interval{};
        if (SUCCEEDED(timeline->GetInterval(i, interval)))
            parts << q("%1 %2-%3").arg(interval.kept ? q("kept") : q("cut")).arg(interval.start).arg(interval.end);
    }
    return parts.join(q("; ")).toStdString();
}

std::vector<platform::ui::ModalRequest::MenuItem> timelineMenu(Program &program, platform::ui::ModalScript &script,
                                                               UINT choice)
{
    script.answerPopupMenu(choice);
    const std::size_t before = script.asked().size();
    QWidget *timeline = program.view()->GetSlider().GetWidget();
    press(timeline, timeline->rect().center(), false, Qt::RightButton);
    EXPECT_EQ(script.asked().size(), before + 1) << "the timeline's menu did not show";
    return script.asked().size() > before ? script.asked().back().menuItems
                                          : std::vector<platform::ui::ModalRequest::MenuItem>{};
}

bool greyed(const std::vector<platform::ui::ModalRequest::MenuItem> &items, UINT id)
{
    for (const platform::ui::ModalRequest::MenuItem &item : items)
        if (item.id == id)
            return (item.flags & MF_GRAYED) != 0;
    ADD_FAILURE() << "no item " << id << " in the menu";
    return true;
}

void libraryMenu(Program &program, platform::ui::ModalScript &script, int index, UINT choice)
{
    CMediaLibraryCtrlThumbnails *library = program.view()->GetMediaLibraryControl();
    const QPoint tile = tileAt(*library, index);
    ASSERT_GE(tile.x(), 0) << "tile " << index << " is not shown";
    script.answerPopupMenu(choice);
    const std::size_t before = script.asked().size();
    press(library, tile, false, Qt::RightButton);
    QContextMenuEvent event(QContextMenuEvent::Mouse, tile, library->mapToGlobal(tile));
    QApplication::sendEvent(library, &event);
    ASSERT_TRUE(waitFor([&] { return script.asked().size() > before && program.idle(); }, kWait, "the tile's menu"))
        << askedText(script);
}

QStringList libraryNames(CMediaLibraryCtrlThumbnails &library)
{
    QStringList names;
    for (int i = 0; i < library.GetItemCount(); ++i)
        names << QFileInfo(library.GetItemInfo(i)->m_path).fileName();
    return names;
}

QString writeProject(const QString &path, const QStringList &files, std::int64_t length)
{
    std::vector<editing::PreviewClipSource> clips;
    for (const QString &file : files)
        clips.push_back({file, QString(), length});
    KVN_TimeLines root;
    editing::BuildPreviewProject(clips, {0, 0, -1}, root);
    CTimelinesXml writer;
    return SUCCEEDED(writer.Save(path, root, nullptr, true)) ? path : QString();
}

::testing::AssertionResult saveMedia(Program &program, platform::ui::ModalScript &script, const QString &output)
{
    CSheartailAppView *view = program.view();
    QFile::remove(output);
    script.answerFileDialog({output});
    if (::testing::AssertionResult chosen = choose(program, kFileMenu, shell::kCmdSaveMediaFileAs); !chosen)
        return chosen << " (Save Media File As...)";
    return waitFor(
               [&] {
                   return QFileInfo::exists(output) && !view->GetProgressWindow()->IsWindowVisible() &&
                          view->IsSourceLoaded() && program.idle();
               },
               kWait, "the saving to end")
           << "\n"
           << askedText(script);
}

} // namespace apptest
