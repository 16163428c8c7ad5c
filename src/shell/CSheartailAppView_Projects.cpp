#include "shell/CSheartailAppView.h"

#include "shell/ProjectFileDialogs.h"

#include "core/CLogger.h"
#include "core/FileNameUtils.h"
#include "core/FileSystemUtils.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "dialogs/CDialogTimeModeSwitchInfo.h"
#include "timeline/CLegacyTimelineXml.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/FileWrite.h"
#include "timeline/TimelineCodes.h"

#include "platform/base/Text.h"
#include "platform/ui/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QWidget>

#include <algorithm>
#include <cmath>

// Projects from the view: opening current and older-format projects and preview projects, applying a
// project's timeline to the editor, writing projects, and the join-list commands forwarded to the
// join manager.

namespace {

QString localized(const char *key, const char *defaultText)
{
    return GetLocalizedString(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

void projectBox(QWidget *owner, const QString &text)
{
    (void)platform::ui::MessageBox(owner, text, QStringLiteral("Clipwright"), MB_OK | MB_ICONERROR);
}

void projectBox(QWidget *owner, const char *key, const char *defaultText)
{
    projectBox(owner, localized(key, defaultText));
}

// Names the file the user chose.
void cantOpenBox(QWidget *owner, const QString &path)
{
    projectBox(owner, localized("spl_err_open_project_file", "Can't open project file") + QStringLiteral("\n\n") +
                          QDir::toNativeSeparators(path));
}

void cantWriteBox(QWidget *owner)
{
    projectBox(owner, "spl_err_write_project_file", "Can't write project file");
}

QString projectFilter()
{
    QString filter = QStringLiteral("Clipwright Project Files (*.cwp)|*.cwp|All files (*.*)|*.*||");
    LocalizeFilterString(filter);
    return filter;
}

constexpr UINT kProjectDialogFlags = 0x801006;
constexpr int kEditingTabBitmap = 609;
constexpr int kEditingTabCloseBitmap = 612;
constexpr double kZoomTolerance = 0.001;
// Marker flags of a kept interval that the next marker closes.
constexpr std::uint32_t kKeptIntervalFlags = 2;

// The text of a timelines document as a tab keeps it: UTF-16LE after its mark, else 8-bit text.
QString readDocumentText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    return platform::hasUtf16LeMark(bytes) ? platform::fromUtf16Le(bytes) : platform::fromWindows1252(bytes);
}

} // namespace

// ---- opening ----

HRESULT CSheartailAppView::OpenProjectFile(const QString &path)
{
    KVN_TimeLine timeline;
    QString text;
    HRESULT hr = E_FAIL;
    {
        CTimelinesXml reader;
        if (reader.LoadFile(path) != S_OK) {
            hr = ReadProjectFile(path, timeline);
        } else {
            hr = reader.ReadTimeline(timeline);
            text = readDocumentText(path);
        }
    }
    if (FAILED(hr)) {
        cantOpenBox(GetWidget(), path);
        return hr;
    }
    if (!ResolveMissingSources(&timeline, GetWidget()))
        return E_FAIL;
    if (m_tempProjectPath.isEmpty())
        m_tempProjectPath = MakeTempFileName(QStringLiteral(".cwp"));

    // Read and accepted: only now the edited work gives way.
    DiscardReplacedProject();
    ResetForNextFile();
    if (m_sourceLoaded)
        CloseCurrentSource();

    // The library and the tabs are rebuilt from the project.
    const MediaFileEntries files =
        timeline.view ? BuildMediaFileListFromView(*timeline.view) : MediaFileEntries();
    ClearMediaFiles();
    if (!files.empty())
        (void)AppendFilesToMediaLibrary(files, false);
    ResetProjectTabs();

    // A recovered backup opens under its document's own name, without a folder and changed, so that
    // saving asks for a name and never writes over the backup.
    const bool recovered = m_projectRecoveryShown;
    const QString projectName = recovered ? dialogs::CDialogProjectFilesRecovery::DisplayNameOf(path) : path;
    if (m_projectTabs) {
        const int tab = m_projectTabs->AddTab(kEditingTabBitmap, kEditingTabCloseBitmap,
                                              GetFileNamePart(projectName, false), -1, -1);
        std::vector<std::int32_t> ids;
        for (const MediaLibraryItemInfo &item : m_mediaLibraryItems)
            ids.push_back(item.GetItemId());
        m_tabItemIds[tab] = ids;
        m_tabTimelines[tab] = text;
        m_tabProjectNames[tab] = projectName;
        (void)GetUndoManager(tab);
        m_projectTabs->SelectTabById(tab);
        m_activeEditingTabId = tab;
        highlightActiveTabItems();
        PrepareTabStreamSelection(tab, timeline);
    }
    if (recovered)
        m_projectModified = true;

    std::vector<int> required;
    if (CMediaLibraryCtrlThumbnails *control = GetMediaLibraryControl())
        control->GetRequiredIndexationItems(required);
    if (!required.empty()) {
        auto pending = std::make_shared<KVN_TimeLine>();
        pending->Assign(timeline);
        if (IndexMediaLibraryItems(required, 2, pending))
            return hr;
    }
    ApplyProjectTimeline(timeline);
    return hr;
}

HRESULT CSheartailAppView::ReadProjectFile(const QString &path, KVN_TimeLine &timeline)
{
    CLegacyTimelineXml reader;
    // A file that is no project at all gets the caller's one box, naming it.
    const HRESULT loaded = reader.LoadFile(path);
    if (FAILED(loaded))
        return loaded;
    // A parse failure comes as a success code; it fails the group count below.
    KVN_TimeLineView view;
    const bool hasView = SUCCEEDED(reader.ReadView(view));
    std::int32_t groups = 0;
    if (loaded != S_OK || FAILED(reader.GetGroupCount(&groups)))
        return E_FAIL;
    if (groups < 1) {
        projectBox(GetWidget(), "spl_err_empty_project_file", "Project file is empty");
        return E_FAIL;
    }
    LegacyTimelineGroup legacy;
    if (FAILED(reader.ReadGroup(0, legacy))) {
        projectBox(GetWidget(), "spl_err_read_project_file", "Project file read error");
        return E_FAIL;
    }
    if (reader.UsesTime10msFormat()) {
        if (m_ShowTimeSwitchWarnings1 != 0) {
            CDialogTimeModeSwitchInfo notice(GetWidget());
            notice.SetTimeFormats(2, m_timeMode, 0);
            notice.DoModal();
            if (notice.GetDontShowAgain()) {
                m_ShowTimeSwitchWarnings1 = 0;
                if (platform::ui::Menu *viewMenu = frameSubMenu(2))
                    viewMenu->CheckMenuItem(33148, MF_BYCOMMAND | MF_UNCHECKED);
            }
        }
    }
    KVN_TimeLineGroup group;
    ConvertLegacyGroup(group, legacy);
    timeline.SetGroupCount(0);
    timeline.AddGroup(group);
    if (hasView) {
        timeline.ResetView();
        timeline.view->Assign(view);
    }
    return S_OK;
}

// ---- applying a project's timeline ----

void CSheartailAppView::ApplyProjectTimeline(const KVN_TimeLine &timeline)
{
    if (timeline.groups.empty() || timeline.groups[0].tracks.empty())
        return;
    KVN_TimeLines root;
    root.version = 2;
    root.SetCount(1);
    KVN_TimeLine &copy = root.timelines[0];
    copy.Assign(timeline);
    copy.groups[0].tracks[0].clips.clear();

    bool opened = false;
    const KVN_TimeLineFileList *files = timeline.view ? timeline.view->timelineFiles.get() : nullptr;
    if (files && !files->entries.empty()) {
        std::vector<std::pair<QString, QString>> pairs;
        for (const KVN_TimeLineFileEntry &entry : files->entries)
            pairs.emplace_back(entry.src, entry.index);
        for (KVN_TimeLineGroup &group : copy.groups) {
            if (group.tracks.empty())
                continue;
            std::vector<KVN_TimeLineClip> &clips = group.tracks[0].clips;
            clips.clear();
            (void)AreFilesInMediaLibrary(clips, pairs);
            for (KVN_TimeLineClip &clip : clips)
                if (!clip.index.isEmpty() && !CanOpenFileForReading(clip.index))
                    clip.index.clear();
        }
        if (m_tempProjectPath.isEmpty())
            m_tempProjectPath = MakeTempFileName(QStringLiteral(".cwp"));
        CTimelinesXml writer;
        if (!m_tempProjectPath.isEmpty() && SUCCEEDED(writer.Save(m_tempProjectPath, root, nullptr, true)))
            opened = LoadProjectSource(m_tempProjectPath) != 0;
    }
    if (opened && timeline.view)
        applyProjectView(*timeline.view);
}

void CSheartailAppView::applyProjectView(const KVN_TimeLineView &view)
{
    ISliderControl *control = TimelineControl();
    if (!control)
        return;
    // A change of kind inverts the fragments on the control, so with stored markers the kind goes
    // first: the markers restored afterwards stay as they were saved.
    const auto applyKind = [this, &view] {
        if (view.presentation.mode == timeline::PresentationMode::None)
            return;
        const std::int32_t kind = view.presentation.mode == timeline::PresentationMode::Cut ? 0 : 1;
        if (kind != GetMarkerEditor().GetMarkerKind())
            SetMarkerKind(kind);
    };
    if (!view.markers.empty()) {
        applyKind();
        control->RemoveAllMarkers();
        RestoreProjectMarkers(view.markers);
        control->Refresh();
    }
    // A record that never stored a zoom holds 0.
    if (view.presentation.scale > 0 && std::abs(view.presentation.scale - control->GetZoom()) > kZoomTolerance)
        control->SetZoom(view.presentation.scale);
    SetCurrentPosition(view.sliderTime);
    if (view.presentation.scroll > 0) {
        // The control stores the start of the visible range (100-ns units), not a pixel offset: it
        // goes back the same way, the visible span kept.
        SliderViewState state;
        control->GetViewState(state);
        const double span = state.visibleEnd - state.visibleStart;
        state.visibleStart = static_cast<double>(view.presentation.scroll);
        state.visibleEnd = state.visibleStart + span;
        control->SetViewState(state);
    }
    if ((view.presentation.thumbnails != 0) != control->GetFrameStripShown())
        ShowFrameThumbnails(view.presentation.thumbnails != 0);
    if ((view.presentation.audio_waveform != 0) != control->GetWaveformShown())
        ShowAudioWaveform(view.presentation.audio_waveform != 0);
    if (view.markers.empty())
        applyKind();
}

// ---- preview projects ----

HRESULT CSheartailAppView::LoadPreviewProjectFile(const QString &path)
{
    m_previewProjectLoaded = true;
    UpdateMediaLibraryPanel();
    if (ISliderControl *control = TimelineControl())
        control->EnableEditing(false);

    CTimelinesXml reader;
    HRESULT hr = reader.LoadFile(path);
    if (hr != S_OK) {
        g_Logger << u"ERRROR  parser.LoadXTLFile CSheartailAppView::LoadPreviewProjectFile\r\n";
        return FAILED(hr) ? hr : E_FAIL;
    }
    KVN_TimeLine timeline;
    hr = reader.ReadTimeline(timeline);
    if (FAILED(hr)) {
        cantOpenBox(GetWidget(), path);
        return hr;
    }
    if (!ResolveMissingSources(&timeline, GetWidget()))
        return E_FAIL;
    for (const KVN_TimeLineGroup &group : timeline.groups)
        if (!group.tracks.empty() && (group.tracks[0].clips.empty() || group.tracks[0].clips[0].src.isEmpty()))
            return E_FAIL;

    // The user's file is never written: the (repaired) timeline goes into the view's own temporary
    // project, which is what the editor plays and later writes.
    if (m_tempProjectPath.isEmpty())
        m_tempProjectPath = MakeTempFileName(QStringLiteral(".cwp"));
    KVN_TimeLines root;
    root.SetCount(1);
    root.timelines[0].Assign(timeline);
    CTimelinesXml writer;
    if (m_tempProjectPath.isEmpty() || FAILED(writer.Save(m_tempProjectPath, root, nullptr, true)))
        return E_FAIL;
    OpenPreviewTimeline(m_tempProjectPath, timeline);
    if (ISliderControl *control = TimelineControl())
        SetCurrentPosition(control->GetClipStartTime(0));
    return hr;
}

void CSheartailAppView::OpenPreviewTimeline(const QString &path, const KVN_TimeLine &timeline)
{
    if (timeline.groups.empty() || timeline.groups[0].tracks.empty() || timeline.groups[0].tracks[0].clips.empty())
        return;
    (void)LoadProjectSource(path);
    if (!m_sourceLoaded)
        return;
    const std::vector<KVN_TimeLineClip> &clips = timeline.groups[0].tracks[0].clips;
    KVN_TimeLineView view;
    std::int64_t end = 0;
    view.markers.push_back({0, kKeptIntervalFlags, 0});
    for (const KVN_TimeLineClip &clip : clips) {
        end += clip.stop - clip.start;
        view.markers.push_back({end, kKeptIntervalFlags, 0});
    }
    view.markers.back().flags = 0;
    if (ISliderControl *control = TimelineControl())
        (void)control->SetMarkerList(view);

    if (platform::ui::Menu *menu = frameMenu()) {
        const UINT state = menu->GetMenuState(33108, MF_BYCOMMAND);
        if (state != kMenuStateMissing && (state & (MF_GRAYED | MF_DISABLED)) == 0)
            menu->CheckMenuItem(33108, MF_BYCOMMAND | (IsFrameAccuracyModeOn() ? MF_CHECKED : MF_UNCHECKED));
    }
    m_outputFileName = timeline.groups[0].output;
    if (!m_outputFileName.isEmpty()) {
        if (platform::ui::Menu *menu = frameMenu())
            menu->EnableMenuItem(32920, MF_BYCOMMAND | MF_ENABLED);
        ShowOutputDestination(m_outputFileName);
    }
}

// ---- writing ----

QString CSheartailAppView::SaveProjectFile(const QString &path, bool ask, bool &saved, CXmlTextBuffer *memory)
{
    saved = false;
    QString target = path;
    if (ask) {
        const QString initial = path.isEmpty() ? GetSourceTitle() + QStringLiteral(".cwp") : path;
        CDialogSaveProject dialog(QStringLiteral(".cwp"), initial, kProjectDialogFlags, projectFilter(), GetWidget());
        dialog.SetFolderWhenNoneRemembered(mediaSourceFolder());
        if (dialog.DoModal() != IDOK)
            return path;
        target = dialog.GetPathName();
        if (target.isEmpty()) {
            cantWriteBox(GetWidget());
            return QString();
        }
    }

    const int textTab = projectTabForSave();
    if (m_activeEditingTabId == m_playerTabId && textTab != -1) {
        // The Player tab shows no edit: the project is the stored text of the tab whose path is used.
        const QString text = GetTabTimelineText(textTab);
        // A tab whose project never loaded has no text: the user's file is left as it is.
        if (text.isEmpty()) {
            if (!memory)
                cantWriteBox(GetWidget());
            return target;
        }
        const QByteArray bytes = platform::toUtf16Le(text, true);
        if (memory) {
            saved = memory->Append(bytes.constData(), static_cast<std::uint32_t>(bytes.size()));
        } else if (FAILED(timeline::writeFileReplacing(target, bytes))) {
            cantWriteBox(GetWidget());
            return target;
        } else {
            saved = true;
        }
        return target;
    }

    KVN_TimeLines root;
    (void)BuildTimelinesFromEditor(root);
    std::vector<editing::TimelineFile> files;
    GetTimelineClips(files);
    ExpandClipsOfTasks(root, files);
    CTimelinesXml writer;
    if (FAILED(writer.Save(target, root, memory, true))) {
        if (!memory)
            cantWriteBox(GetWidget());
        return target;
    }
    saved = true;
    return target;
}

int CSheartailAppView::projectTabForSave() const
{
    if (m_activeEditingTabId != m_playerTabId)
        return m_activeEditingTabId;
    for (const auto &[tab, name] : m_tabProjectNames)
        if (tab != m_playerTabId && !name.isEmpty())
            return tab;
    return -1;
}

int CSheartailAppView::saveProject(bool alwaysAsk)
{
    if (m_mediaLibraryItems.empty())
        return 0;
    const int tab = projectTabForSave();
    const QString path = GetDefaultProjectFileName();
    const bool ask = alwaysAsk || !path.contains(u'/');
    bool saved = false;
    const QString written = SaveProjectFile(path, ask, saved, nullptr);
    if (!saved)
        return 0;
    m_app.AddToRecentFileList(written);
    DeleteProjectBackups();
    m_projectModified = false;
    if (written != path && tab != -1) {
        if (m_projectTabs)
            m_projectTabs->SetTabText(m_projectTabs->FindTabById(tab), GetFileNamePart(written, false));
        m_tabProjectNames[tab] = written;
    }
    return 1;
}

int CSheartailAppView::OnSaveProject()
{
    return saveProject(false);
}

int CSheartailAppView::OnSaveProjectAs()
{
    return saveProject(true);
}

void CSheartailAppView::OnOpenProject()
{
    CDialogOpenProject dialog(QString(), QString(), kProjectDialogFlags, projectFilter(), GetWidget());
    dialog.SetFolderWhenNoneRemembered(mediaSourceFolder());
    if (dialog.DoModal() != IDOK)
        return;
    LoadFile(dialog.GetPathName(), true, true);
}

void CSheartailAppView::OnLoadJoinList()
{
    if (!m_projectState.joinManager)
        return;
    const QString path = m_projectState.joinManager->AskJoinListFileName();
    if (!path.isEmpty())
        LoadFile(path, true, true);
}

void CSheartailAppView::OnSaveJoinList()
{
    if (m_projectState.joinManager)
        m_projectState.joinManager->OnSaveJoinList();
}

void CSheartailAppView::OnSaveJoinListAs()
{
    if (m_projectState.joinManager)
        m_projectState.joinManager->OnSaveJoinListAs();
}

// ---- helpers ----

void CSheartailAppView::mapProjectCommands()
{
    MapCommand(33034, [this] { OnOpenProject(); });
    MapCommand(33208, [this] { (void)OnSaveProject(); });
    MapCommand(33041, [this] { (void)OnSaveProjectAs(); });
    MapCommand(33081, [this] { OnLoadJoinList(); });
    MapCommand(33214, [this] { OnSaveJoinList(); });
    MapCommand(33082, [this] { OnSaveJoinListAs(); });
    MapCommand(32845, [this] { OnLoadTaskList(); });
    MapCommand(33209, [this] { OnSaveTaskList(); });
    MapCommand(32846, [this] { OnSaveTaskListAs(); });
}

void CSheartailAppView::SetCurrentPosition(std::int64_t time)
{
    ISliderControl *control = TimelineControl();
    if (!control)
        return;
    control->SetPosition(time);
    SetPositionTimeField(time, true);
    SeekEditingPlayer(control->ToSourceTime(time));
    control->GetCurrentMarkers(m_markerPair[0], m_markerPair[1]);
    UpdateMarkerTimeFields();
    if (QWidget *widget = GetWidget())
        widget->setFocus();
}

MediaFileEntries CSheartailAppView::BuildMediaFileListFromView(const KVN_TimeLineView &view)
{
    MediaFileEntries entries;
    if (!view.mediaLibrary)
        return entries;
    const bool anyWithoutIndex = std::any_of(view.mediaLibrary->entries.begin(), view.mediaLibrary->entries.end(),
                                             [](const KVN_TimeLineFileEntry &entry) { return entry.index.isEmpty(); });
    // Entries that all bring their index files are not indexed again.
    for (const KVN_TimeLineFileEntry &entry : view.mediaLibrary->entries)
        entries.push_back({entry.src, entry.index, anyWithoutIndex ? 2 : 1, true});
    return entries;
}

void CSheartailAppView::RemoveFilesFromTabTimelines(const QStringList &paths)
{
    for (auto &[tab, text] : m_tabTimelines) {
        if (tab == m_playerTabId || text.isEmpty())
            continue;
        CTimelinesXml reader;
        KVN_TimeLine timeline;
        if (reader.LoadString(text) != S_OK || FAILED(reader.ReadTimeline(timeline)))
            continue;
        std::vector<std::int32_t> &ids = m_tabItemIds[tab];
        bool emptied = false;
        for (KVN_TimeLineGroup &group : timeline.groups) {
            if (group.tracks.empty())
                continue;
            std::erase_if(group.tracks[0].clips, [&](const KVN_TimeLineClip &clip) {
                if (!paths.contains(clip.src))
                    return false;
                if (const MediaLibraryItemInfo *item = FindMediaFileByPath(clip.src))
                    std::erase(ids, item->GetItemId());
                return true;
            });
            emptied = emptied || group.tracks[0].clips.empty();
        }
        if (emptied)
            timeline.groups.clear();
        if (timeline.view && timeline.view->timelineFiles)
            std::erase_if(timeline.view->timelineFiles->entries,
                          [&paths](const KVN_TimeLineFileEntry &entry) { return paths.contains(entry.src); });
        KVN_TimeLines root;
        root.SetCount(1);
        root.timelines[0] = std::move(timeline);
        CTimelinesXml writer;
        CXmlTextBuffer buffer;
        if (FAILED(writer.Save(QString(), root, &buffer, false)))
            continue;
        text = buffer.GetText();
    }
}
