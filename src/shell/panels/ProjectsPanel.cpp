/*
 * Opens, applies and saves projects, and does the matching work for task lists, join lists and
 * their backups. OpenProjectFile() reads a file and settles its missing sources before the current
 * work is closed, then fills the library and a tab and hands the timeline to
 * ApplyProjectTimeline(), at once or after indexing. Applying lays the listed files out whole in a
 * temporary project, loads that and restores the stored view. SaveProjectFile() serves both the
 * user's saves and, through a memory buffer, the backups. While m_projectRecoveryShown is set, an
 * opened file counts as a recovered backup and starts out modified.
 */
#include "shell/panels/ProjectsPanel.h"

#include "shell/CommandIds.h"
#include "shell/CommandTable.h"
#include "shell/MediaLibIndexationRecord.h"
#include "shell/ProjectFileDialogs.h"
#include "shell/StartupChecks.h"
#include "shell/ViewOptions.h"
#include "shell/panels/IProjectLibrary.h"
#include "shell/panels/IProjectOutput.h"
#include "shell/panels/IProjectSteps.h"
#include "shell/panels/IProjectTabs.h"
#include "shell/panels/IProjectsPanelHost.h"
#include "shell/panels/SourceLoaderPanel.h"
#include "shell/panels/TaskClipsOnTimeline.h"

#include "components/slider/SliderApi.h"
#include "core/CLogger.h"
#include "core/FileNameUtils.h"
#include "core/FileSystemUtils.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "dialogs/CDialogTimeModeSwitchInfo.h"
#include "editing/EditingRun.h"
#include "editing/IJoinManager.h"
#include "editing/MarkerEditor.h"
#include "editing/SourcePreparation.h"
#include "medialib/MediaLibraryItemInfo.h"
#include "tasks/TaskListIds.h"
#include "timeline/CLegacyTimelineXml.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/CXmlTextBuffer.h"
#include "timeline/FileWrite.h"
#include "timeline/TimelineCodes.h"

#include "platform/base/Text.h"
#include "platform/ui/MessageBox.h"
#include "editing/JobBuilder.h"

#include <QDir>
#include <QFile>
#include <QWidget>

#include <algorithm>
#include <map>
#include <optional>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace shell {

namespace {

void projectBox(QWidget *owner, const QString &text)
{
    (void)platform::ui::MessageBox(owner, text, ProductCaption(), MB_OK | MB_ICONERROR);
}

void projectBox(QWidget *owner, const char *key, const char *defaultText)
{
    projectBox(owner, GetLocalizedString(key, defaultText));
}

// Names the file the user chose.
void cantOpenBox(QWidget *owner, const QString &path)
{
    projectBox(owner, GetLocalizedString("spl_err_open_project_file", "Can't open project file") +
                          QStringLiteral("\n\n") + QDir::toNativeSeparators(path));
}

void cantWriteBox(QWidget *owner)
{
    projectBox(owner, "spl_err_write_project_file", "Can't write project file");
}

QString projectFilter()
{
    // Labels and patterns alternate between single bars, and a double bar ends the list. The text
    // is localized in place, hence the variable.
    QString filter = QStringLiteral("Clipwright Project Files (*.cwp)|*.cwp|All files (*.*)|*.*||");
    LocalizeFilterString(filter);
    return filter;
}

constexpr UINT kFileDialogFlags = 0x801006;
constexpr double kZoomTolerance = 0.001;
// Marker flags of a kept interval that the next marker closes.
constexpr std::uint32_t kKeptIntervalFlags = 2;

// The text of a timelines document as a tab keeps it: UTF-16LE after its mark, else 8-bit text.
QString readDocumentText(const QString &path)
{
    QFile file(path);
    // An unreadable file gives empty text, which SaveProjectFile() takes as a tab whose project
    // never loaded.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    return platform::hasUtf16LeMark(bytes) ? platform::fromUtf16Le(bytes) : platform::fromWindows1252(bytes);
}

// An index that cannot be read is left out: the source goes without it.
void dropUnreadableIndex(KVN_TimeLineClip &clip)
{
    // An empty index is already the "no index" state, so only a named file is tried.
    if (!clip.index.isEmpty() && !CanOpenFileForReading(clip.index))
        clip.index.clear();
}

// Save Batch List is greyed while its rule says so; before the batch manager's first report the
// item is as built, enabled.
bool batchSaveGreyed(const shell::CommandContext &context)
{
    return !shell::CommandEnabled(shell::kCmdSaveBatchList, context).value_or(true);
}

} // namespace

ProjectsPanel::ProjectsPanel(IProjectsPanelHost &host, IProjectSteps &steps, const WindowOptions &window,
                             const ControlOptions &control, const SourceLoaderPanel &source, IProjectTabs &tabs,
                             IProjectOutput &output, IProjectLibrary &library)
    : m_host(host), m_steps(steps), m_window(window), m_control(control), m_source(source), m_tabs(tabs),
      m_output(output), m_library(library), m_backups([] { return GetBackupFolder(); })
{}

// Defined here, where the types held by the unique_ptr members are complete, as deleting them
// requires.
ProjectsPanel::~ProjectsPanel() = default;

// ---- opening ----

HRESULT ProjectsPanel::OpenProjectFile(const QString &path)
{
    KVN_TimeLine timeline;
    QString text;
    HRESULT hr = E_FAIL;
    {
        CTimelinesXml reader;
        // Compared with S_OK rather than tested with FAILED, because a parse failure can come as
        // another success code. Anything but S_OK sends the file to the older format's reader,
        // which leaves the text empty, so the tab then has only the timeline to go by.
        if (reader.LoadFile(path) != S_OK) {
            hr = ReadProjectFile(path, timeline);
        } else {
            hr = reader.ReadTimeline(timeline);
            text = readDocumentText(path);
        }
    }
    if (FAILED(hr)) {
        cantOpenBox(m_host.GetWidget(), path);
        return hr;
    }
    // May change the timeline's source paths in place. Giving up here leaves the open project as
    // it was, since nothing has been closed yet.
    if (!ResolveMissingSources(&timeline, m_host.GetWidget()))
        return E_FAIL;
    (void)m_tabs.GetTempProjectPath();
    // The project tab's stream selection starts from the project's stream choices.
    const auto restoring = m_host.RestoringStreamChoicesOf(IProjectsPanelHost::kAppliedTimeline, timeline);

    // Read and accepted: only now the edited work gives way.
    m_host.DiscardReplacedProject();
    m_host.ResetForNextFile();
    if (m_source.Source().loaded)
        m_host.CloseCurrentSource();

    // The library and the tabs are rebuilt from the project.
    const MediaFileEntries files = timeline.view ? BuildMediaFileListFromView(*timeline.view) : MediaFileEntries();
    // Emptied even when the project lists no files, so items of the previous project do not stay
    // behind.
    m_library.Clear();
    if (!files.empty())
        (void)m_library.AppendFiles(files, false);
    m_tabs.ResetProjectTabs();

    // A recovered backup opens under its document's own name, without a folder and changed, so that
    // saving asks for a name and never writes over the backup.
    const bool recovered = m_projectRecoveryShown;
    const QString projectName = recovered ? dialogs::CDialogProjectFilesRecovery::DisplayNameOf(path) : path;
    m_tabs.AddProjectTab(projectName, text, timeline);
    if (recovered)
        SetProjectModified(true);

    // Items that still need an index are handled first, and the timeline is applied when that run
    // ends. The run gets its own shared copy because the local timeline is gone once this method
    // returns. If the run does not start, the code falls through and applies the timeline now.
    const std::vector<int> required = m_library.RequiredIndexationItems();
    if (!required.empty()) {
        auto pending = std::make_shared<KVN_TimeLine>();
        pending->Assign(timeline);
        if (m_library.IndexItems(required, IndexingMode::ApplyProject, pending))
            return hr;
    }
    m_steps.ApplyProjectTimeline(timeline);
    return hr;
}

HRESULT ProjectsPanel::ReadProjectFile(const QString &path, KVN_TimeLine &timeline)
{
    CLegacyTimelineXml reader;
    // A file that is no project at all gets the caller's one box, naming it.
    const HRESULT loaded = reader.LoadFile(path);
    // No box here: OpenProjectFile() shows one for every failure it gets back.
    if (FAILED(loaded))
        return loaded;
    // A parse failure comes as a success code; it fails the group count below.
    KVN_TimeLineView view;
    // A project without a view is accepted; it then leaves the timeline's view untouched at the
    // end.
    const bool hasView = SUCCEEDED(reader.ReadView(view));
    std::int32_t groups = 0;
    if (loaded != S_OK || FAILED(reader.GetGroupCount(&groups)))
        return E_FAIL;
    if (groups < 1) {
        projectBox(m_host.GetWidget(), "spl_err_empty_project_file", "Project file is empty");
        return E_FAIL;
    }
    // Only group 0 is converted, however many the file counts.
    LegacyTimelineGroup legacy;
    if (FAILED(reader.ReadGroup(0, legacy))) {
        projectBox(m_host.GetWidget(), "spl_err_read_project_file", "Project file read error");
        return E_FAIL;
    }
    // The notice only informs: the one answer read from it is whether to show it again, and the
    // conversion goes on either way.
    if (reader.UsesTime10msFormat()) {
        if (m_window.m_ShowTimeSwitchWarnings1 != 0) {
            CDialogTimeModeSwitchInfo notice(m_host.GetWidget());
            notice.SetTimeFormats(2, m_window.m_timeMode, 0);
            notice.DoModal();
            if (notice.GetDontShowAgain())
                m_host.StopTimeSwitchWarnings();
        }
    }
    KVN_TimeLineGroup group;
    ConvertLegacyGroup(group, legacy);
    // Cleared first, so the result holds exactly the one converted group.
    timeline.SetGroupCount(0);
    timeline.AddGroup(group);
    if (hasView) {
        // The view has to exist before Assign() is called through the pointer.
        timeline.ResetView();
        timeline.view->Assign(view);
    }
    return S_OK;
}

// ---- applying a project's timeline ----

void ProjectsPanel::ApplyProjectTimeline(const KVN_TimeLine &timeline)
{
    // A task opened without markers is laid out by this apply only, whether it comes now or after
    // indexing; any other timeline forgets it.
    const std::unique_ptr<KVN_TimeLine> unmarkedTask = std::move(m_unmarkedTask);
    // Guards the unchecked groups[0].tracks[0] below. The remembered task was moved out above, so
    // it is forgotten on this path too.
    if (timeline.groups.empty() || timeline.groups[0].tracks.empty())
        return;
    const auto restoring = m_host.RestoringStreamChoicesOf(IProjectsPanelHost::kAppliedTimeline, timeline);
    KVN_TimeLines root;
    root.version = 2;
    root.SetCount(1);
    KVN_TimeLine &copy = root.timelines[0];
    copy.Assign(timeline);
    // Only the copy loses its clips. The caller's timeline keeps them, as they are still needed
    // for the second camera and for markers made from clips.
    copy.groups[0].tracks[0].clips.clear();

    // Stays false when the project lists no timeline files; then no source is loaded and the
    // stored view is not applied.
    bool opened = false;
    const KVN_TimeLineFileList *files = timeline.view ? timeline.view->timelineFiles.get() : nullptr;
    if (files && !files->entries.empty()) {
        // Every group's first track gets one whole-file clip per listed file.
        std::vector<std::pair<QString, QString>> pairs;
        for (const KVN_TimeLineFileEntry &entry : files->entries)
            pairs.emplace_back(entry.src, entry.index);
        std::vector<KVN_TimeLineClip> listed;
        (void)m_output.AreFilesInMediaLibrary(listed, pairs);
        for (KVN_TimeLineClip &clip : listed)
            dropUnreadableIndex(clip);
        // With two or more groups, group 0 is the first camera and group 1 the second. Groups from
        // the third on keep the listed files as they are.
        const bool twoCameras = copy.groups.size() >= 2;
        for (std::size_t g = 0; g < copy.groups.size(); ++g) {
            if (copy.groups[g].tracks.empty())
                continue;
            std::vector<KVN_TimeLineClip> &clips = copy.groups[g].tracks[0].clips;
            clips = listed;
            if (!twoCameras || g >= 2)
                continue;
            // The project's own clips for this camera, matched to the listed files by position:
            // clip 2 of the group stands in for listed file 2. A shorter group gives null for the
            // rest.
            const std::vector<KVN_TimeLineClip> *ownClips =
                g < timeline.groups.size() && !timeline.groups[g].tracks.empty() ? &timeline.groups[g].tracks[0].clips
                                                                                 : nullptr;
            for (std::size_t c = 0; c < clips.size(); ++c)
                clips[c] = cameraClip(clips[c], static_cast<int>(g),
                                      ownClips && c < ownClips->size() ? &(*ownClips)[c] : nullptr);
        }
        // The source is loaded from a file, so the rebuilt timeline goes into the temporary
        // project first and the user's own file is not written.
        const QString tempProject = m_tabs.GetTempProjectPath();
        CTimelinesXml writer;
        if (!tempProject.isEmpty() && SUCCEEDED(writer.Save(tempProject, root, nullptr, true)))
            opened = m_steps.LoadProjectSource(tempProject) != 0;
    }
    if (!opened || !timeline.view)
        return;
    std::vector<KVN_TimeLineMarker> markers = timeline.view->markers;
    ISliderControl *control = m_steps.TimelineControl();
    // Markers are made from clips only when none are stored and this is the very task that was
    // remembered; IsEqual() keeps another timeline without markers from being treated that way.
    if (markers.empty() && control && unmarkedTask && unmarkedTask->IsEqual(timeline))
        markers = clipsAsKeptMarkers(*control, timeline);
    applyProjectView(*timeline.view, markers);
}

KVN_TimeLineClip ProjectsPanel::cameraClip(const KVN_TimeLineClip &listed, int camera,
                                           const KVN_TimeLineClip *ownClip) const
{
    // A file the library does not know has no pair to look up, so it stays as listed.
    const MediaLibraryItemInfo *item = m_library.FindByPath(listed.src);
    if (!item)
        return listed;
    KVN_TimeLineClip clip = listed;
    // Cameras are counted from 0 here and from 1 in the library, so group 1 asks for camera 2. The
    // pair's path, index and duration replace the listed ones; the clip's other fields stay.
    if (const MediaLibraryItemInfo *file = m_library.FindCameraPairItem(*item, camera + 1)) {
        clip.src = file->m_path;
        clip.index = file->GetIndexPath();
        clip.stop = file->m_probe.GetDuration();
    } else if (camera == 1 && ownClip) {
        // The library has no second-camera file, but the project names one itself: its clip is
        // taken whole, with its own times.
        clip = *ownClip;
    } else {
        // For the first camera, or without a clip of its own, the listed file is the fallback.
        return listed;
    }
    dropUnreadableIndex(clip);
    return clip;
}

void ProjectsPanel::applyProjectView(const KVN_TimeLineView &view, const std::vector<KVN_TimeLineMarker> &markers)
{
    ISliderControl *control = m_steps.TimelineControl();
    if (!control)
        return;
    // A change of kind inverts the fragments on the control, so with stored markers the kind goes
    // first: the markers restored afterwards stay as they were saved.
    const auto applyKind = [this, &view] {
        // A project that stores no mode leaves the present marker kind alone.
        if (view.presentation.mode == timeline::PresentationMode::None)
            return;
        const std::int32_t kind = view.presentation.mode == timeline::PresentationMode::Cut ? 0 : 1;
        // Set only on a real difference, because each change inverts the fragments.
        if (kind != m_host.GetMarkerKind())
            m_host.SetMarkerKind(kind);
    };
    if (!markers.empty()) {
        applyKind();
        control->RemoveAllMarkers();
        m_host.RestoreProjectMarkers(markers);
        control->Refresh();
    }
    // A record that never stored a zoom holds 0.
    if (view.presentation.scale > 0 && std::abs(view.presentation.scale - control->GetZoom()) > kZoomTolerance)
        control->SetZoom(view.presentation.scale);
    // Set after the markers and the zoom, so the cursor lands on a timeline that already has its
    // final scale.
    m_host.SetCurrentPosition(view.sliderTime);
    if (view.presentation.scroll > 0) {
        // The control stores the start of the visible range (100-ns units), not a pixel offset: it
        // goes back the same way, the visible span kept.
        SliderViewState state;
        // The state is read after SetZoom(), so the span belongs to the restored zoom. If 0 to
        // 600,000,000 (60 s) is visible and the stored scroll is 200,000,000, the range becomes
        // 200,000,000 to 800,000,000. A scroll of 0 leaves the range as it is.
        control->GetViewState(state);
        const double span = state.visibleEnd - state.visibleStart;
        state.visibleStart = static_cast<double>(view.presentation.scroll);
        state.visibleEnd = state.visibleStart + span;
        control->SetViewState(state);
    }
    // The strip and the waveform are switched only when the stored state differs from the one
    // shown; the comparison with 0 turns the stored number into a yes or no.
    if ((view.presentation.thumbnails != 0) != control->GetFrameStripShown())
        m_host.ShowFrameThumbnails(view.presentation.thumbnails != 0);
    if ((view.presentation.audio_waveform != 0) != control->GetWaveformShown())
        m_host.ShowAudioWaveform(view.presentation.audio_waveform != 0);
    // Without stored markers there is nothing an inversion could spoil, so the kind can go last.
    if (markers.empty())
        applyKind();
}

// ---- preview projects ----

HRESULT ProjectsPanel::LoadPreviewProjectFile(const QString &path)
{
    // The preview state is set and timeline editing switched off before the file is read, so both
    // hold even when a later step fails.
    m_host.SetPreviewProjectLoaded();
    m_steps.UpdateMediaLibraryPanel();
    if (ISliderControl *control = m_steps.TimelineControl())
        control->EnableEditing(false);

    CTimelinesXml reader;
    HRESULT hr = reader.LoadFile(path);
    if (hr != S_OK) {
        g_Logger << u"ERRROR  parser.LoadXTLFile CSheartailAppView::LoadPreviewProjectFile\r\n";
        // A parse failure may arrive as a success code such as S_FALSE; it is turned into E_FAIL
        // so that a caller testing FAILED() sees it.
        return FAILED(hr) ? hr : E_FAIL;
    }
    KVN_TimeLine timeline;
    hr = reader.ReadTimeline(timeline);
    if (FAILED(hr)) {
        cantOpenBox(m_host.GetWidget(), path);
        return hr;
    }
    if (!ResolveMissingSources(&timeline, m_host.GetWidget()))
        return E_FAIL;
    // Each group that has a track must start with a clip that names a source. Groups without
    // tracks are let through.
    for (const KVN_TimeLineGroup &group : timeline.groups)
        if (!group.tracks.empty() && (group.tracks[0].clips.empty() || group.tracks[0].clips[0].src.isEmpty()))
            return E_FAIL;

    // The user's file is never written: the (repaired) timeline goes into the view's own temporary
    // project, which is what the editor plays and later writes.
    const QString tempProject = m_tabs.GetTempProjectPath();
    // The writer takes a document of timelines, so the single timeline is wrapped in one.
    KVN_TimeLines root;
    root.SetCount(1);
    root.timelines[0].Assign(timeline);
    CTimelinesXml writer;
    if (tempProject.isEmpty() || FAILED(writer.Save(tempProject, root, nullptr, true)))
        return E_FAIL;
    OpenPreviewTimeline(tempProject, timeline);
    // The cursor goes to the start of the first clip, if loading gave a timeline control.
    if (ISliderControl *control = m_steps.TimelineControl())
        m_host.SetCurrentPosition(control->GetClipStartTime(0));
    return hr;
}

void ProjectsPanel::OpenPreviewTimeline(const QString &path, const KVN_TimeLine &timeline)
{
    // Guards the unchecked indexing below; the last marker also relies on there being at least one
    // clip.
    if (timeline.groups.empty() || timeline.groups[0].tracks.empty() || timeline.groups[0].tracks[0].clips.empty())
        return;
    (void)m_steps.LoadProjectSource(path);
    // The loaded source is the test of success, not the call's return value.
    if (!m_source.Source().loaded)
        return;
    const std::vector<KVN_TimeLineClip> &clips = timeline.groups[0].tracks[0].clips;
    KVN_TimeLineView view;
    std::int64_t end = 0;
    // The clips are laid end to end whatever their times in their own files. Two clips of 10 s and
    // 5 s give markers at 0, 100,000,000 and 150,000,000.
    view.markers.push_back({0, kKeptIntervalFlags, 0});
    for (const KVN_TimeLineClip &clip : clips) {
        end += clip.stop - clip.start;
        view.markers.push_back({end, kKeptIntervalFlags, 0});
    }
    // The last marker only closes the final interval. Left with the kept flag, it would open
    // another one after the end.
    view.markers.back().flags = 0;
    if (ISliderControl *control = m_steps.TimelineControl())
        (void)control->SetMarkerList(view);

    const QString output = timeline.groups[0].output;
    // An empty output name is shown as well and clears an older one; only a real name marks the
    // output folder as known.
    m_output.SetOutputFileNameText(output);
    if (!output.isEmpty()) {
        m_host.ChangeCommandState([](CommandContext &c) { c.outputFolderKnown = true; });
        m_output.ShowOutputDestination(output);
    }
}

// ---- writing ----

QString ProjectsPanel::SaveProjectFile(const QString &path, bool ask, bool &saved, CXmlTextBuffer *memory)
{
    // Cleared up front, so every early return reports "not saved". Callers must test this flag,
    // since a path is returned after a cancelled or failed save too.
    saved = false;
    QString target = path;
    if (ask) {
        // An unnamed project is offered under its source's title, such as "Trip.cwp" for the title
        // "Trip".
        const QString initial = path.isEmpty() ? m_output.GetSourceTitle() + QStringLiteral(".cwp") : path;
        CDialogSaveProject dialog(QStringLiteral(".cwp"), initial, kFileDialogFlags, projectFilter(),
                                  m_host.GetWidget());
        dialog.SetFolderWhenNoneRemembered(m_output.GetMediaSourceFolder());
        if (dialog.DoModal() != IDOK)
            return path;
        target = dialog.GetPathName();
        if (target.isEmpty()) {
            cantWriteBox(m_host.GetWidget());
            return QString();
        }
    }

    const int textTab = projectTabForSave();
    if (m_tabs.GetActiveTabId() == m_tabs.GetPlayerTabId() && textTab != -1) {
        // The Player tab shows no edit: the project is the stored text of the tab whose path is used.
        const QString text = m_tabs.GetTabTimelineText(textTab);
        // A tab whose project never loaded has no text: the user's file is left as it is.
        if (text.isEmpty()) {
            // With a memory buffer the caller is a backup the user did not ask for, so failures
            // stay without a box and show only in the flag.
            if (!memory)
                cantWriteBox(m_host.GetWidget());
            return target;
        }
        // The stored text goes out as UTF-16LE, a form readDocumentText() reads back, to the
        // buffer or to the file.
        const QByteArray bytes = platform::toUtf16Le(text, true);
        if (memory) {
            saved = memory->Append(bytes.constData(), static_cast<std::uint32_t>(bytes.size()));
        } else if (FAILED(timeline::writeFileReplacing(target, bytes))) {
            cantWriteBox(m_host.GetWidget());
            return target;
        } else {
            saved = true;
        }
        return target;
    }

    // The edited timeline's kept clips each name their own file, at that file's times.
    KVN_TimeLines root;
    (void)m_output.BuildTimelinesFromEditor(root);
    CTimelinesXml writer;
    // A given buffer is passed on beside the target path; WriteProjectBackup() passes an empty
    // path with it.
    if (FAILED(writer.Save(target, root, memory, true))) {
        if (!memory)
            cantWriteBox(m_host.GetWidget());
        return target;
    }
    saved = true;
    return target;
}

// Answers which tab a save is for. On the Player tab, which has no project of its own, it is the
// first other tab with a project name: with unnamed tab 3 and named tab 5, the answer is 5. -1
// means there is none.
int ProjectsPanel::projectTabForSave() const
{
    const int active = m_tabs.GetActiveTabId();
    const int player = m_tabs.GetPlayerTabId();
    if (active != player)
        return active;
    for (const auto &[tab, name] : m_tabs.GetTabProjectNames())
        if (tab != player && !name.isEmpty())
            return tab;
    return -1;
}

int ProjectsPanel::saveProject(bool alwaysAsk)
{
    // Returns 1 only when something was written; an empty library, a cancelled dialog and a failed
    // write all give 0.
    if (m_library.IsEmpty())
        return 0;
    const int tab = projectTabForSave();
    const QString path = m_host.GetDefaultProjectFileName();
    // A name without a slash has no folder, so "Trip.cwp" asks where to save while
    // "C:/Video/Trip.cwp" is written straight away. Recovered backups open under such a bare name.
    const bool ask = alwaysAsk || !path.contains(u'/');
    bool saved = false;
    const QString written = m_steps.SaveProjectFile(path, ask, saved, nullptr);
    if (!saved)
        return 0;
    // Reached only after a successful write, so a failed or cancelled save keeps the backups and
    // the modified mark.
    m_host.AddToRecentFileList(written);
    DeleteProjectBackups();
    SetProjectModified(false);
    // Saved under another name, the tab takes that name over; -1 means there is no tab to rename.
    if (written != path && tab != -1)
        m_tabs.RenameProjectTab(tab, written);
    return 1;
}

int ProjectsPanel::OnSaveProject()
{
    return saveProject(false);
}

int ProjectsPanel::OnSaveProjectAs()
{
    return saveProject(true);
}

void ProjectsPanel::OnOpenProject()
{
    CDialogOpenProject dialog(QString(), QString(), kFileDialogFlags, projectFilter(), m_host.GetWidget());
    dialog.SetFolderWhenNoneRemembered(m_output.GetMediaSourceFolder());
    if (dialog.DoModal() != IDOK)
        return;
    // The dialog only supplies a name; opening goes through the host's general file loading, as it
    // does for task and join lists.
    m_host.LoadFile(dialog.GetPathName(), true, true);
}

MediaFileEntries ProjectsPanel::BuildMediaFileListFromView(const KVN_TimeLineView &view)
{
    MediaFileEntries entries;
    if (!view.mediaLibrary)
        return entries;
    // Decided for the list as a whole: if one of three entries has no index, all three are added
    // with 2, otherwise all with 1.
    const bool anyWithoutIndex = std::any_of(view.mediaLibrary->entries.begin(), view.mediaLibrary->entries.end(),
                                             [](const KVN_TimeLineFileEntry &entry) { return entry.index.isEmpty(); });
    // Entries that all bring their index files are not indexed again.
    for (const KVN_TimeLineFileEntry &entry : view.mediaLibrary->entries)
        entries.push_back({entry.src, entry.index, anyWithoutIndex ? 2 : 1, true});
    return entries;
}

void ProjectsPanel::RemoveFilesFromTabTimelines(const QStringList &paths)
{
    const int player = m_tabs.GetPlayerTabId();
    for (const auto &[tab, stored] : m_tabs.GetTabTimelineTexts()) {
        // The Player tab keeps no edit of its own, and an empty text belongs to a tab whose
        // project never loaded.
        if (tab == player || stored.isEmpty())
            continue;
        CTimelinesXml reader;
        KVN_TimeLine timeline;
        // A text that cannot be read back is left exactly as stored.
        if (reader.LoadString(stored) != S_OK || FAILED(reader.ReadTimeline(timeline)))
            continue;
        // The removed files' places on the timeline, for the markers (clips timed in frames or
        // other units leave the markers as they are). A text kept as a project holds the kept
        // clips in its track: the markers are timed on its files laid out whole.
        std::vector<KVN_TimeLineClip> whole;
        if (const KVN_TimeLineFileList *files = timeline.view ? timeline.view->timelineFiles.get() : nullptr) {
            std::vector<std::pair<QString, QString>> pairs;
            for (const KVN_TimeLineFileEntry &entry : files->entries)
                pairs.emplace_back(entry.src, entry.index);
            // If the lookup fails, a partial layout would put later files at wrong times, so it is
            // dropped and the track's own clips are used instead.
            if (!m_output.AreFilesInMediaLibrary(whole, pairs))
                whole.clear();
        }
        // The clips laid out in timeline order: the whole files, else the track's own.
        const auto rangesOf = [&paths](const std::vector<KVN_TimeLineClip> &clips) {
            // With files of 10 s, 20 s and 5 s and the second one removed, the result is the
            // single range 100,000,000 to 300,000,000. The running position advances over kept and
            // removed files alike, so ranges are in the timeline's times from before the removal.
            std::vector<editing::TimeRange> ranges;
            std::int64_t at = 0;
            for (const KVN_TimeLineClip &clip : clips) {
                if (clip.timeFormat != timeline::TimeUnit::Units100ns)
                    return std::vector<editing::TimeRange>{};
                // A clip that stops before it starts counts as empty, which keeps the running
                // position from going backwards.
                const std::int64_t length = std::max<std::int64_t>(clip.stop - clip.start, 0);
                if (paths.contains(clip.src))
                    ranges.push_back({at, at + length});
                at += length;
            }
            return ranges;
        };
        std::vector<editing::TimeRange> ranges;
        if (!whole.empty()) {
            ranges = rangesOf(whole);
        } else {
            // The first group with clips is enough: the view holds one set of markers for all
            // groups, so taking ranges from a second camera as well would cut the same time twice.
            for (const KVN_TimeLineGroup &group : timeline.groups)
                if (!group.tracks.empty() && !group.tracks[0].clips.empty()) {
                    ranges = rangesOf(group.tracks[0].clips);
                    break;
                }
        }
        QStringList removed;
        bool emptied = false;
        for (KVN_TimeLineGroup &group : timeline.groups) {
            if (group.tracks.empty())
                continue;
            // The predicate also notes what it removes; erase_if calls it exactly once per clip,
            // so no clip is noted twice.
            std::erase_if(group.tracks[0].clips, [&](const KVN_TimeLineClip &clip) {
                if (!paths.contains(clip.src))
                    return false;
                removed.append(clip.src);
                return true;
            });
            // One group left without clips is enough to count as emptied here; the whole-file
            // layout, when there is one, overrules this below.
            emptied = emptied || group.tracks[0].clips.empty();
        }
        // A file whose every part is cut out has no kept clip: the files laid out whole say which
        // go and whether any stays.
        if (!whole.empty()) {
            removed.clear();
            for (const KVN_TimeLineClip &clip : whole)
                if (paths.contains(clip.src))
                    removed.append(clip.src);
            // Every listed file is going, for example 3 removed out of 3. A file that stays counts
            // even if all its parts are cut out.
            emptied = removed.size() == static_cast<qsizetype>(whole.size());
        }
        m_tabs.ForgetTabFiles(tab, removed);
        // With nothing left the groups go and the markers are not adjusted. Otherwise markers and
        // cursor are moved by the same ranges, so they stay in step with each other.
        if (emptied)
            timeline.groups.clear();
        else if (timeline.view) {
            editing::MarkerEditor::RemoveTimeRangesFromMarkers(timeline.view->markers, ranges);
            timeline.view->sliderTime = editing::MarkerEditor::MapTimeThroughRanges(timeline.view->sliderTime, ranges);
        }
        if (timeline.view && timeline.view->timelineFiles)
            std::erase_if(timeline.view->timelineFiles->entries,
                          [&paths](const KVN_TimeLineFileEntry &entry) { return paths.contains(entry.src); });
        KVN_TimeLines root;
        root.SetCount(1);
        // The timeline is moved from here, so all changes to it must come before this line.
        root.timelines[0] = std::move(timeline);
        QString text;
        // If no text can be made, the tab keeps the one it had.
        if (!WriteTimelinesText(root, text))
            continue;
        m_tabs.SetTabTimelineText(tab, text);
    }
}

// ---- join lists ----

void ProjectsPanel::OnLoadJoinList()
{
    if (!m_joinManager)
        return;
    // An empty name means no file was chosen.
    const QString path = m_joinManager->AskJoinListFileName();
    if (!path.isEmpty())
        m_host.LoadFile(path, true, true);
}

void ProjectsPanel::OnSaveJoinList()
{
    if (m_joinManager)
        m_joinManager->OnSaveJoinList();
}

void ProjectsPanel::OnSaveJoinListAs()
{
    if (m_joinManager)
        m_joinManager->OnSaveJoinListAs();
}

void ProjectsPanel::OpenJoinListInJoinManager(const QString &path)
{
    editing::IJoinManager *join = m_joinManager;
    if (!join)
        return;
    join->LoadJoinList(path);
    // Done after the load, which was given the backup's path: the path is cleared so that the
    // backup is not the list's own file, and the join manager takes charge of the backup.
    if (m_projectRecoveryShown) {
        join->SetJoinListPath(QString());
        join->SetModified(true);
        join->AdoptBackupFile(path);
    }
}

// ---- task lists ----

void ProjectsPanel::OnTaskListCmd(WPARAM argument, LPARAM operation)
{
    // The argument's meaning depends on the operation: a number passed on for starting, editing
    // and opening tasks, a set of bits for the menu state, and unused by the others.
    switch (operation) {
    case tasks::op::Start:
        // The queue starts its own run.
        if (editing::IBatchManager *batch = m_host.GetBatchManager())
            (void)batch->StartBatchProcessing(static_cast<std::int32_t>(argument));
        break;
    case tasks::op::AddTask:
        (void)m_output.AddTaskToBatchList();
        break;
    case tasks::op::LoadList:
        OnLoadTaskList();
        break;
    case tasks::op::SaveList:
        OnSaveTaskList();
        break;
    case tasks::op::SaveListAs:
        OnSaveTaskListAs();
        break;
    case tasks::op::EditTask:
        EditTask(static_cast<int>(argument));
        break;
    case tasks::op::MenuState:
        // The batch manager reports which of its commands are possible as one bit each, and they
        // become separate flags. Each report sets all five, so a cleared bit turns its command off
        // again.
        m_host.ChangeCommandState([bits = static_cast<std::uintptr_t>(argument)](CommandContext &c) {
            c.batchLoad = (bits & tasks::enable::Load) != 0;
            c.batchSave = (bits & tasks::enable::Save) != 0;
            c.batchAdd = (bits & tasks::enable::Add) != 0;
            c.batchUpdate = (bits & tasks::enable::Update) != 0;
            c.batchStart = (bits & tasks::enable::Start) != 0;
        });
        break;
    case tasks::op::OpenClip:
        OpenSelectedTask(static_cast<int>(argument));
        break;
    case tasks::op::UpdateTask:
        (void)m_output.UpdateSelectedBatchTask();
        break;
    case tasks::op::DroppedFiles:
        AddFilesToTaskList();
        break;
    default:
        break;
    }
}

void ProjectsPanel::OnLoadTaskList()
{
    // The first entry matches .cue as well, so CUE files are visible without changing the filter.
    QString filter =
        QStringLiteral("Task List Files (*.xtl)|*.xtl;*.cue|CUE Files (*.cue)|*.cue|All files (*.*)|*.*||");
    LocalizeFilterString(filter);
    CDialogOpenTaskList dialog(QString(), QString(), kFileDialogFlags, filter, m_host.GetWidget());
    if (dialog.DoModal() != IDOK)
        return;
    m_host.LoadFile(dialog.GetPathName(), true, true);
}

QString ProjectsPanel::SaveTaskListFile(const QString &path, bool ask, bool &saved, CXmlTextBuffer *memory)
{
    // As with projects, the flag tells whether anything was written; the returned path does not.
    saved = false;
    editing::IBatchManager *batch = m_host.GetBatchManager();
    if (!batch)
        return path;
    QString target = path;
    if (ask) {
        QString filter = QStringLiteral("Task List Files (*.xtl)|*.xtl|All files (*.*)|*.*||");
        LocalizeFilterString(filter);
        QString initial = batch->GetTaskListFileName();
        // A list that has no name yet is offered under a localized placeholder.
        if (initial.isEmpty())
            initial = GetLocalizedString("spl_tl_noname", "Noname");
        CDialogSaveTaskList dialog(QStringLiteral("xtl"), initial, kFileDialogFlags, filter, m_host.GetWidget());
        if (dialog.DoModal() != IDOK)
            return path;
        target = dialog.GetPathName();
    }
    // The user's saves pass no buffer, while SaveTaskListBackup() passes one together with an
    // empty path.
    saved = batch->WriteTaskList(target, memory);
    return target;
}

void ProjectsPanel::OnSaveTaskList()
{
    editing::IBatchManager *batch = m_host.GetBatchManager();
    // The greyed state is checked here because OnTaskListCmd() calls this without looking at it.
    if (!batch || batchSaveGreyed(m_host.CommandState()))
        return;
    bool saved = false;
    QString written;
    const QString name = batch->GetTaskListFileName();
    // A named list is written without a question. An unnamed one asks, and the list takes the
    // chosen name; a cancelled dialog gives back the empty name, so it stays unnamed.
    if (!name.isEmpty()) {
        written = SaveTaskListFile(name, false, saved, nullptr);
    } else {
        written = SaveTaskListFile(QString(), true, saved, nullptr);
        batch->SetTaskListFileName(written);
    }
    // An unsaved list keeps its backup and its modified mark.
    if (!saved)
        return;
    m_host.AddToRecentFileList(written);
    DeleteTaskListBackup();
    SetTaskListModified(false);
}

void ProjectsPanel::OnSaveTaskListAs()
{
    editing::IBatchManager *batch = m_host.GetBatchManager();
    if (!batch || batchSaveGreyed(m_host.CommandState()))
        return;
    bool saved = false;
    const QString written = SaveTaskListFile(batch->GetTaskListFileName(), true, saved, nullptr);
    // A cancelled dialog gives back the name that was passed in, so this then changes nothing.
    batch->SetTaskListFileName(written);
    if (!saved)
        return;
    m_host.AddToRecentFileList(written);
    DeleteTaskListBackup();
    SetTaskListModified(false);
}

void ProjectsPanel::OpenTaskListInBatchManager(const QString &path, std::vector<KVN_TimeLine> tasks)
{
    editing::IBatchManager *batch = m_host.GetBatchManager();
    if (!batch)
        return;
    // Any result but S_OK means the list was not taken over, and the flag below stays as
    // LoadFile() left it.
    if (batch->TakeTaskList(path, std::move(tasks)) != S_OK)
        return;
    // LoadFile() has no result from the host to go by, so this flag is how it learns that the list
    // really arrived.
    m_listTaken = true;
    if (m_projectRecoveryShown) {
        // A recovered backup is not the user's file: it must be saved under a name of their own.
        batch->SetTaskListFileName(QString());
        SetTaskListModified(true);
    }
}

// ---- backups and recovery ----

void ProjectsPanel::RecoverProjects()
{
    // Start-up offers once; nothing is looked at while backups are off.
    if (m_control.m_AutoBackupProjects1 == 0 || (m_recoveryWindow && m_recoveryWindow->IsWindow()))
        return;
    QStringList backups = FindBackupsToRecover(true, GetBackupFolder());
    // One that cannot be read is named in the log and left out.
    backups.removeIf([](const QString &path) {
        // Opening is the whole test; the file closes again when the local object goes.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            return false;
        g_Logger << u"Backup not readable, not offered: " << path << u"\r\n";
        return true;
    });
    if (backups.isEmpty())
        return;
    // Held in a member because the window is shown without a modal loop and must outlive this
    // call. It reports back through the recovery interface, whose LoadFile() opens the chosen
    // backup.
    m_recoveryWindow = std::make_unique<dialogs::CDialogProjectFilesRecovery>(
        static_cast<dialogs::IProjectRecoveryView *>(this), m_host.GetWidget());
    m_recoveryWindow->SetFiles(backups);
    // If the window cannot be created, the member is emptied again so that no dead object stays in
    // it.
    if (!m_recoveryWindow->Create()) {
        m_recoveryWindow.reset();
        return;
    }
    QWidget *mainWindow = m_host.GetWidget() ? m_host.GetWidget()->window() : nullptr;
    m_recoveryWindow->CenterWindow(mainWindow);
    m_recoveryWindow->ShowWindow(true);
}

bool ProjectsPanel::LoadFile(const QString &path)
{
    // The path alone decides the kind; other kinds than projects and task lists are loaded below
    // without being adopted here.
    const editing::OpenKind kind = editing::ClassifyOpenPath(path);
    if (kind == editing::OpenKind::TaskList) {
        // A running batch takes no list: the backup stays offered, and is not the list's backup.
        const editing::IBatchManager *batch = m_host.GetBatchManager();
        if (!batch || batch->IsProcessing())
            return false;
    }
    // Cleared before the load, so a value left by an earlier list cannot pass for success.
    m_listTaken = false;
    m_host.LoadFile(path, false, false);
    if (kind == editing::OpenKind::Project) {
        m_backups.AdoptProject(path);
    } else if (kind == editing::OpenKind::TaskList) {
        // Refused, unreadable or given up at a question: nothing was recovered.
        if (!m_listTaken)
            return false;
        m_backups.AdoptTaskList(path);
    }
    return true;
}

QString ProjectsPanel::GetOutputFolder() const
{
    return m_output.GetRecoveryOutputFolder();
}

COLORREF ProjectsPanel::GetMessageTextColor() const
{
    return m_window.m_clrSettings[0];
}

void ProjectsPanel::WriteProjectBackup()
{
    const int active = m_tabs.GetActiveTabId();
    // The Player tab has no edit to back up, and a negative id means no tab is active.
    if (m_control.m_AutoBackupProjects1 == 0 || active == m_tabs.GetPlayerTabId() || active < 0)
        return;
    // An empty library leaves nothing to recover (as it leaves nothing to save), nor does an edit
    // closed over its library (a list loaded in its place).
    if (m_library.IsEmpty() || !m_source.Source().loaded)
        return;
    const std::map<int, QString> &names = m_tabs.GetTabProjectNames();
    const auto name = names.find(active);
    // Stays empty for a tab that has no project name.
    const QString projectName = name == names.end() ? QString() : GetFileNamePart(name->second, false);
    // The content comes from a callback that saves into memory without asking, so
    // SaveProjectFile() shows no dialog or box and leaves the user's file alone. A failed save
    // gives an empty buffer rather than a partial one.
    m_backups.WriteProject(active, projectName, [this] {
        CXmlTextBuffer buffer;
        bool saved = false;
        (void)m_steps.SaveProjectFile(QString(), false, saved, &buffer);
        return saved ? buffer : CXmlTextBuffer();
    });
}

void ProjectsPanel::SaveTaskListBackup()
{
    editing::IBatchManager *batch = m_host.GetBatchManager();
    if (!batch || m_control.m_AutoBackupProjects1 == 0)
        return;
    // Follows the same rule as the user's own save: while that is greyed, no backup is made
    // either.
    if (batchSaveGreyed(m_host.CommandState()))
        return;
    QString name = GetFileNamePart(batch->GetTaskListFileName(), false);
    // An unnamed list still needs a file name for its backup, by default "Last_Project.xtl".
    if (name.isEmpty())
        name = GetLocalizedString("spl_pfr_last_project", "Last_Project") + QStringLiteral(".xtl");
    // Works like the project's callback: an empty path, no question, and an empty buffer when the
    // list could not be written.
    m_backups.WriteTaskList(name, [this] {
        CXmlTextBuffer buffer;
        bool saved = false;
        (void)SaveTaskListFile(QString(), false, saved, &buffer);
        return saved ? buffer : CXmlTextBuffer();
    });
}

void ProjectsPanel::SaveBackups()
{
    // The three backups do not depend on each other; one that has nothing to write does not hold
    // up the next.
    m_steps.WriteProjectBackup();
    SaveTaskListBackup();
    if (m_joinManager)
        m_joinManager->BackupJoinList();
}

} // namespace shell
