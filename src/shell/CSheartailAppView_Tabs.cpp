#include "shell/CSheartailAppView.h"
#include "shell/panels/PreviewPanel.h"

#include "core/CLogger.h"
#include "core/Globals.h"
#include "core/FileSystemUtils.h"
#include "core/InterfaceLanguage.h"
#include "editing/SourcePreparation.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/CXmlTextBuffer.h"
#include "timeline/TimelineCodes.h"

#include <QWidget>

// The editing tabs over the timeline and the player tab: what a switch saves and loads, each tab's
// undo history, which tab an item belongs to, and resetting the timeline when the source goes.

namespace {

QString playerCaption()
{
    return GetLocalizedString(QStringLiteral("spl_player"), QStringLiteral("Player"));
}

constexpr int kTabBitmap = 609;

} // namespace

void CSheartailAppView::EnsurePlayerTab()
{
    if (m_tabs.PlayerTabId() != -1 || !m_controls.m_projectTabs)
        return;
    m_tabs.SetPlayerTabId(m_controls.m_projectTabs->AddTab(kTabBitmap, 0, playerCaption(), -1, -1));
    if (m_tabs.ActiveTabId() == -1)
        m_tabs.SetActiveTabId(m_tabs.PlayerTabId());
}

CUndoRedoManager &CSheartailAppView::TabUndoManager(int tab)
{
    return *GetUndoManager(tab);
}

void CSheartailAppView::SaveActiveTabState()
{
    if (m_tabs.IsPlayerTabActive()) {
        SavePreviewTabState();
        return;
    }
    // A tab whose activation failed holds no source: it keeps the text it had.
    if (!m_source.loaded)
        return;
    KVN_TimeLines root;
    if (!BuildTimelinesFromEditor(root))
        return;
    CTimelinesXml writer;
    CXmlTextBuffer buffer;
    if (FAILED(writer.Save(QString(), root, &buffer, false)))
        return;
    QString text = buffer.GetText();
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    m_tabs.SetTimelineText(m_tabs.ActiveTabId(), text);
}

void CSheartailAppView::SwitchEditingTab(int tab)
{
    if (refuseWhileSourceChanges("SwitchEditingTab"))
        return;
    SaveActiveTabState();
    CloseStreamSelection();
    m_tabs.SetActiveTabId(tab);
    ActivateEditingTab(tab);
    // Highlighting the tab's items comes with the media library pane.
}

void CSheartailAppView::ActivateEditingTab(int tab)
{
    if (tab == m_tabs.PlayerTabId()) {
        CloseCurrentSource();
        ActivatePlayerTab();
        RecalcLayout();
        TabUndoManager(tab).Clear();
        Invalidate();
        return;
    }
    DestroyPreviewPlayer();
    // The activation fails whole: the previous tab's source does not stay in the control.
    const auto fail = [this] {
        if (m_source.loaded || !m_source.path.isEmpty())
            CloseCurrentSource();
        ResetTimeline();
    };
    const QString text = GetTabTimelineText(tab);
    if (text.isEmpty()) {
        fail();
        return;
    }
    if (m_controls.m_projectTabs)
        m_controls.m_projectTabs->SelectTabById(tab);
    if (m_tempProjectPath.isEmpty())
        m_tempProjectPath = MakeTempFileName(QStringLiteral(".cwp"));
    CTimelinesXml writer;
    if (m_tempProjectPath.isEmpty() || FAILED(writer.SaveText(m_tempProjectPath, text, true))) {
        fail();
        return;
    }
    CTimelinesXml reader;
    KVN_TimeLine timeline;
    if (reader.LoadString(text) != S_OK || FAILED(reader.ReadTimeline(timeline))) {
        fail();
        return;
    }
    PrepareTabStreamSelection(tab, timeline);
    if (timeline.groups.empty()) {
        CloseCurrentSource();
    } else {
        if (!timeline.groups[0].tracks.empty()) {
            KVN_TimeLineTrack &track = timeline.groups[0].tracks[0];
            track.video = GetPreviewStreamIndex(0) + 1;
            track.audio = GetPreviewStreamIndex(1) + 1;
            track.text = GetPreviewStreamIndex(2) + 1;
            if (!mediaLibraryItems().empty() && mediaLibraryItems().front().m_probe.IsXblbVideo() &&
                track.extraVideo.empty())
                track.extraVideo = {track.video == 1 ? 2 : 1};
        }
        // A timeline with a view record is applied as a project timeline by the project commands;
        // until they come, it loads like any other.
        if (!LoadMediaFile(m_tempProjectPath, QString())) {
            g_Logger << u"ActivateEditingTab LoadMediaFile FAILED \r\n";
        } else {
            const std::vector<KVN_TimeLineTrack> &tracks = timeline.groups[0].tracks;
            const QString source = tracks.empty() || tracks[0].clips.empty() ? QString() : tracks[0].clips[0].src;
            g_Logger << u"Editing tab ready: " << source << u"\r\n";
        }
    }
    TabUndoManager(tab).UpdateMenuTexts();
}

void CSheartailAppView::ActivatePlayerTab()
{
    ResetTimeline();
    // The picked item (the media library pane, with its selection, comes later).
    if (const MediaLibraryItemInfo *item = FindMediaFileById(m_preview->ItemId()))
        CreatePreviewPlayer({item});
    EnsurePlayerTab();
    if (m_controls.m_projectTabs)
        m_controls.m_projectTabs->SelectTabById(m_tabs.PlayerTabId());
}

void CSheartailAppView::ResetPlayerTab()
{
    if (m_controls.m_projectTabs && m_controls.m_projectTabs->GetCurSelId() == m_tabs.PlayerTabId() &&
        m_tabs.PlayerTabId() != -1) {
        DestroyPreviewPlayer();
        EraseAllSettings();
        if (m_cameraExtraView) {
            m_cameraExtraView->DestroyWindow();
            m_cameraExtraView.reset();
        }
        m_source.loaded = false;
        RecalcLayout();
    }
    if (m_controls.m_projectTabs && m_tabs.PlayerTabId() != -1)
        m_controls.m_projectTabs->SetTabText(m_controls.m_projectTabs->FindTabById(m_tabs.PlayerTabId()),
                                             playerCaption());
    UpdateCameraSwitchButtons();
    UpdateVideoPanelButtons();
}

void CSheartailAppView::ResetProjectTabs()
{
    m_tabs.ResetToPlayerTab();
    EnsurePlayerTab();
    if (m_controls.m_projectTabs && m_tabs.PlayerTabId() != -1) {
        m_controls.m_projectTabs->RemoveAllTabsExcept(m_tabs.PlayerTabId());
        m_controls.m_projectTabs->SetTabText(m_controls.m_projectTabs->FindTabById(m_tabs.PlayerTabId()),
                                             playerCaption());
    }
    m_tabs.SetActiveTabId(m_tabs.PlayerTabId());
}

bool CSheartailAppView::ItemsHaveSameFormat(const MediaLibraryItemInfo &a, const MediaLibraryItemInfo &b) const
{
    // A two-camera item has a partner camera file; it never shares a tab with a single file.
    const auto paired = [](const MediaLibraryItemInfo &item) {
        return item.m_partner != nullptr || item.m_probe.HasSecondCameraFile();
    };
    if (paired(a) != paired(b))
        return false;
    if (editing::ProbesHaveSameFormat(a.m_probe, b.m_probe))
        return true;
    return a.m_partner && editing::ProbesHaveSameFormat(a.m_partner->m_probe, b.m_probe);
}

void CSheartailAppView::GroupItemsByTab(const std::vector<std::int32_t> &items,
                                        std::map<int, std::vector<std::int32_t>> &toTabs,
                                        std::vector<std::vector<std::int32_t>> &newGroups)
{
    const editing::TabAssignment assignment =
        editing::GroupItemsByTab(items, m_tabs.AllItemIds(), [this](std::int32_t a, std::int32_t b) {
            const MediaLibraryItemInfo *itemA = FindMediaFileById(a);
            const MediaLibraryItemInfo *itemB = FindMediaFileById(b);
            return itemA && itemB && ItemsHaveSameFormat(*itemA, *itemB);
        });
    toTabs = assignment.toTabs;
    newGroups = assignment.newGroups;
}

void CSheartailAppView::PrepareTabStreamSelection(int tab, const KVN_TimeLine &timeline)
{
    const std::vector<std::int32_t> *ids = m_tabs.FindItemIds(tab);
    const MediaLibraryItemInfo *first = !ids || ids->empty() ? nullptr : FindMediaFileById(ids->front());
    m_streamChoices.reset();
    if (!first) {
        CloseStreamSelection();
        return;
    }
    // The selection follows the tab's first file; its remembered preview streams lead.
    BuildStreamSelection(*first, false);
    if (GetStreamSelection() && timeline.view && timeline.view->previewStreams) {
        const KVN_TimeLinePreviewStreams &preview = *timeline.view->previewStreams;
        GetStreamSelection()->RestorePreviewStreams({preview.video, preview.audio, preview.text});
        updatePreviewStreamCache();
    }
}

void CSheartailAppView::ResetTimeline()
{
    if (ISliderControl *slider = TimelineControl())
        (void)slider->SetSourceDescription(nullptr);
    for (const int id : {1174, 1173, 139, 200, 141, 140, 202, 1175, 1176, 1267, 1229})
        if (QWidget *control = GetDlgItem(id))
            control->setEnabled(false);
    DestroyEditingPlayer();
    SetSliderConfig(nullptr);
    if (ISliderControl *slider = TimelineControl()) {
        slider->MakeActive(false);
        slider->RemoveAllMarkers();
        slider->ResetZoom(true);
    }
    EnableEditingControls(false);
    UpdateZoomMenuItems(0, 0);
}

void CSheartailAppView::NotifyBatchSourceLoaded()
{
    // The batch manager is told once it exists.
}

// ---- opening items in a tab of their own (the drop dispatcher's road until the media library comes) ----

int CSheartailAppView::AddItemsToNewTab(const std::vector<std::int32_t> &ids)
{
    EnsurePlayerTab();
    const std::vector<int> tabs = AddItemsToTimelineTabs({ids});
    if (tabs.empty())
        return -1;
    SwitchEditingTab(tabs.front());
    return tabs.front();
}
