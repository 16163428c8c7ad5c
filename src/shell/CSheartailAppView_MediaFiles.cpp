/*
 * Looks up media files, makes default names, and turns library items into timeline text. The
 * library panel owns the items and the tabs panel owns the ids, so a tab's file is found in two
 * steps, from the tab to its ids and from an id to its item. Either step can come up empty, which
 * callers see as a null pointer or an empty string.
 */
#include "shell/CSheartailAppView.h"
#include "shell/panels/EditingTabsPanel.h"

#include "shell/panels/MediaLibraryPanel.h"

#include "core/CLogger.h"
#include "core/Globals.h"
#include "media/MediaSubtypes.h"
#include "timeline/CTimelinesXml.h"
#include "timelineedit/CUndoRedoManager.h"
#include "shell/EditingTabs.h"

#include <QFileInfo>

#include <utility>

// The media-file list's lookups (the library panel's list), the default names of tabs and
// projects, and the timelines of media files in their tabs.

const MediaLibraryItemInfo *CSheartailAppView::FindMediaFileByPath(const QString &path) const
{
    return m_mediaLibrary->FindByPath(path);
}

const MediaLibraryItemInfo *CSheartailAppView::FindMediaFileById(std::int32_t id) const
{
    return m_mediaLibrary->FindById(id);
}

// The translated word fills the first place and the counter the second: with the fallback word,
// counter 3 gives "Project-3.cwp".
QString CSheartailAppView::FormatDefaultName(int counter) const
{
    return QStringLiteral("%1-%2.cwp")
        .arg(m_app.GetLocalizedString(QStringLiteral("spl_default_project"), QStringLiteral("Project")))
        .arg(counter);
}

QString CSheartailAppView::GetDefaultTabName()
{
    // The number is taken from the panel, while GetDefaultProjectFileName only reads it; use that
    // one when no new tab is being named.
    return FormatDefaultName(m_tabsPanel->takeDefaultNameNumber());
}

QString CSheartailAppView::GetDefaultProjectFileName() const
{
    // The fallback when no stored name fits. A selected tab other than the player's uses its own
    // stored name; the player's tab borrows the first stored name, if there is one.
    QString name = FormatDefaultName(m_tabsPanel->tabs().DefaultNameNumber());
    const int selected = m_controls.m_projectTabs ? m_controls.m_projectTabs->GetCurSelId() : -1;
    if (selected >= 0 && selected != m_tabsPanel->tabs().PlayerTabId()) {
        if (const auto it = m_tabsPanel->tabs().ProjectNames().find(selected);
            it != m_tabsPanel->tabs().ProjectNames().end())
            name = it->second;
    } else if (selected == m_tabsPanel->tabs().PlayerTabId() && !m_tabsPanel->tabs().ProjectNames().empty()) {
        name = m_tabsPanel->tabs().ProjectNames().begin()->second;
    }
    return name;
}

// Searches only the active tab's items, so a file that is in the library but not in this tab gives
// null.
const MediaLibraryItemInfo *CSheartailAppView::FindTimelineFileByPath(const QString &path) const
{
    const std::vector<std::int32_t> *ids = m_tabsPanel->tabs().FindItemIds(m_tabsPanel->tabs().ActiveTabId());
    if (!ids)
        return nullptr;
    for (const std::int32_t id : *ids) {
        const MediaLibraryItemInfo *item = FindMediaFileById(id);
        if (!item)
            continue;
        // Case is ignored: "Clip.MP4" finds "clip.mp4".
        if (item->m_path.compare(path, Qt::CaseInsensitive) == 0)
            return item;
        // A match on the partner returns the partner itself, whose id need not be among the tab's
        // ids.
        if (item->m_partner && item->m_partner->m_path.compare(path, Qt::CaseInsensitive) == 0)
            return item->m_partner;
    }
    return nullptr;
}

void CSheartailAppView::ClearMediaFiles()
{
    m_mediaLibrary->Clear();
}

// ---- timelines of media files and their tabs ----

QString CSheartailAppView::BuildTimelineXmlForItems(const std::vector<std::int32_t> &ids)
{
    // The first item stands for the whole list: if its id is unknown the result is empty, even
    // when later ids could be found.
    const MediaLibraryItemInfo *first = ids.empty() ? nullptr : FindMediaFileById(ids.front());
    if (!first)
        return QString();

    KVN_TimeLines root;
    root.SetCount(1);
    KVN_TimeLine &timeline = root.timelines[0];
    timeline.SetGroupCount(1);
    timeline.groups[0].SetTrackCount(1);
    KVN_TimeLineTrack &track = timeline.groups[0].tracks[0];
    // The track's video, audio and text switches come from this one probe, so items with other
    // streams should not share a list.
    const CMediaTypeChecker &probe = first->m_probe;
    track.video = probe.GetVideoStreamCount() > 0 ? 1 : 0;
    track.audio = probe.GetAudioStreamCount() > 0 ? 1 : 0;
    // A data stream without a subtype, or one of GPS or sensor data, is no subtitle to cut.
    const GUID &dataSubtype = probe.GetDataSubtype();
    track.text = probe.GetSubtitleStreamCount() > 0 && dataSubtype != GUID_NULL && !IsGpsDataSubtype(dataSubtype) ? 1 : 0;
    // Both cameras of a two-stream recording.
    if (probe.IsXblbVideo() && track.extraVideo.empty())
        track.extraVideo = {2};

    for (const std::int32_t id : ids) {
        // An item that is no longer in the library is left out, and the track then has fewer clips
        // than there are ids.
        const MediaLibraryItemInfo *item = FindMediaFileById(id);
        if (!item)
            continue;
        KVN_TimeLineClip clip;
        clip.start = 0;
        // Each clip covers its whole file, from 0 to the probed duration.
        clip.stop = item->m_probe.GetDuration();
        clip.flags = 0;
        clip.src = item->m_path;
        clip.index = item->GetIndexPath();
        track.clips.push_back(std::move(clip));
    }
    g_Logger << u"DropFilesToTimeLineFromMediaLibrary Detect cobra 2cam file\n";

    QString text;
    // A failed write gives an empty string, the same answer as for a missing first item.
    return WriteTimelinesText(root, text) ? text : QString();
}

std::vector<int> CSheartailAppView::AddItemsToTimelineTabs(const std::vector<std::vector<std::int32_t>> &groups)
{
    return m_tabsPanel->addItemsToTimelineTabs(groups);
}
