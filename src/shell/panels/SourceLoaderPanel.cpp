/*
 * Holds the source being edited and the player that shows it. A load probes the file, or reuses
 * the media library's probe, and publishes the type, path and stream counts under a lock for the
 * players' threads, while the rest of the source's state belongs to the GUI thread. The editing
 * player is created and destroyed here together with its positioning thread, which must stop
 * before the player goes. Quick seeks during a drag go to that thread; the direct seek blocks the
 * caller. Several waits serve the message loop, so the player can change while they run.
 */
#include "shell/panels/SourceLoaderPanel.h"

#include "shell/panels/ISourceLoaderPanelHost.h"
#include "shell/ViewHelpers.h"

#include "core/CLogger.h"
#include "core/Globals.h"
#include "editing/SourceHelpers.h"
#include "editing/SourcePreparation.h"
#include "media/ProbeIds.h"
#include "medialib/MediaFileList.h"
#include "medialib/MediaLibraryItemInfo.h"
#include "player/CMpegPlayerAdv.h"

#include "platform/ui/MessageLoop.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace shell {

namespace {

// How long the run-state question waits for a graph in transition.
constexpr std::uint32_t kStateWaitMs = 100;

// Classes of filters the editing player's graph must never use.
constexpr const char *kBlockedFilters[] = {
    "{B86F6BEE-E7C0-4D03-8D52-5B4430CF6C88}", "{0B390488-D80F-4A68-8408-48DC199F0E97}",
    "{69079050-F519-47A1-A4E4-7FA3623EE83A}", "{DBF9000E-F08C-4858-B769-C914A0FBB1D7}",
    "{9852A670-F845-491B-9BE6-EBD841B8A613}", "{272D77A0-A852-4851-ADA4-9091FEAD4C86}"};

// The library item's probe of the file, when it describes the file as the loader would read it
// now: the same path, components and index, and the size the file had when it was added.
const CMediaTypeChecker *libraryProbeOf(const MediaLibraryItemInfo *item, const QString &path,
                                        const QString &indexPath)
{
    // Returns a pointer into the library item, so the caller has to copy the probe before the
    // library can change.
    if (!item || item->m_path != path)
        return nullptr;
    const CMediaTypeChecker &probe = item->m_probe;
    const MediaFileType type = probe.GetFileType();
    // A project's probe depends on the library's other probes, as probeFile shows, so a stored one
    // is not reused. A different index path or component profile also rules the stored probe out,
    // since either would change how the file is read.
    if (type == media::FileType::Unknown || type == media::FileType::TimelineProject ||
        probe.GetTotalStreamCount() == 0 || probe.GetFilePath() != path || probe.GetIndexPath() != indexPath ||
        probe.GetProfile() != g_ComponentProfile)
        return nullptr;
    // The disk is asked last, once the comparisons in memory have passed. A missing file has size
    // 0 and so does not match a recorded size above 0.
    if (QFileInfo(path).size() != item->m_fileSize)
        return nullptr;
    return &probe;
}

// One step of a volume ramp: a wait of at least 1 ms, then one message served. Handlers run in
// here, so callers must look at the player again afterwards.
void fadeStep()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    (void)platform::ui::MessageLoop::PumpOne({});
}

} // namespace

SourceLoaderPanel::SourceLoaderPanel(ISourceLoaderPanelHost &host, ISourceLoaderSteps &steps, IPlayerView *playerView,
                                     const ControlOptions &controls, const medialib::MediaFileList &library)
    : m_host(host), m_steps(steps), m_playerView(playerView), m_controls(controls), m_library(library),
      m_positioningThread(playerView)
{}

SourceLoaderPanel::~SourceLoaderPanel() = default;

// ---- the loaded source ----

void SourceLoaderPanel::BeginLoad()
{
    m_source.loaded = false;
    m_source.silenceChecked = false;
}

void SourceLoaderPanel::ResetForNextFile()
{
    m_source.markerPair[0] = 0;
    m_source.markerPair[1] = 1;
    m_source.videoStream = m_source.audioStream = -1;
}

// Publishes the answer from the copy just stored. m_source.path is not touched, so the caller sets
// it separately.
void SourceLoaderPanel::AdoptProbe(const CMediaTypeChecker &probe, const QString &path)
{
    m_source.probe = probe;
    SetProbeAnswer(m_source.probe.GetFileType(), path, m_source.probe.GetVideoStreamCount(),
                   m_source.probe.GetAudioStreamCount());
}

// Marking the check as done makes QuerySilenceCapableStreams return this list without a query.
void SourceLoaderPanel::SetSilenceCapableStreams(std::vector<int> streams)
{
    m_source.silenceCapable = std::move(streams);
    m_source.silenceChecked = true;
}

void SourceLoaderPanel::ForgetFileValues()
{
    m_source.lastKeyFrameTime = 0;
    m_source.videoStream = -1;
    m_source.audioStream = -1;
    m_source.fileSize = 0;
}

// The path and the probe remain, so IsFileLoaded stays true until the path is emptied too.
void SourceLoaderPanel::CloseSource()
{
    m_source.audioOnlyVideoArea = false;
    m_source.loaded = false;
}

QString SourceLoaderPanel::MediaSourcePath() const
{
    return m_source.probe.GetFileType() == kTimelineSourceType ? m_source.probe.GetTimelineSourcePath() : m_source.path;
}

QString SourceLoaderPanel::MediaSourceFolder() const
{
    const QString path = MediaSourcePath();
    // A bare name such as clip.mp4 has no folder part and gives an empty string.
    return path.contains(u'/') ? folderOf(path) : QString();
}

// m_indexFilePath must be set before the call: it is compared with the library's probe and used
// for a fresh one.
std::int32_t SourceLoaderPanel::ProbeSource(const QString &path, const QString &componentsKey)
{
    CMediaTypeChecker &probe = m_source.probe;
    probe.SetProfile(g_ComponentProfile);
    probe.SetComponentsLocation(componentsKey);
    if (const CMediaTypeChecker *known = libraryProbeOf(m_library.findByPath(path), path, m_indexFilePath)) {
        // The file was probed as it joined the library.
        probe = *known;
        // The copy has just overwritten the components location set above, so it is set again. The
        // profile needs no second call, because libraryProbeOf accepts only a probe with the
        // current one.
        probe.SetComponentsLocation(componentsKey);
        return probe.GetFileType();
    }
    g_TimingProfiler.Begin("ReloadFile_mtc_Process");
    probeFile(path);
    g_TimingProfiler.End("ReloadFile_mtc_Process");
    return probe.GetFileType();
}

// Probes in two passes: the first finds only the file type, the second reads the streams in the
// way that type needs.
void SourceLoaderPanel::probeFile(const QString &path)
{
    CMediaTypeChecker &probe = m_source.probe;
    HRESULT hr = S_OK;
    probe.ProbeFile(path, nullptr, media::FileType::Unknown, &hr, 0);
    if (probe.GetFileType() == media::FileType::TimelineProject) {
        std::vector<const CMediaTypeChecker *> probes;
        // Only pointers to the library's probes are collected, so the library must not change
        // until ProbeTimelineFile returns.
        for (const MediaLibraryItemInfo &item : m_library)
            probes.push_back(&item.m_probe);
        (void)probe.ProbeTimelineFile(path, probes, kProbeStreams);
    } else {
        // The type found by the first pass is handed in, and an empty index path goes as null
        // rather than as an empty string.
        probe.ProbeFile(path, m_indexFilePath.isEmpty() ? nullptr : &m_indexFilePath, probe.GetFileType(), &hr,
                        kProbeStreams);
    }
}

// Releases the probe's graph first, then hands the type and stream counts, which the probe still
// holds, to the players' threads.
void SourceLoaderPanel::PublishProbe(const QString &path)
{
    g_TimingProfiler.Begin("ReloadFile_mtc_DestroyGraph");
    m_source.probe.ReleaseGraph();
    g_TimingProfiler.End("ReloadFile_mtc_DestroyGraph");
    SetProbeAnswer(m_source.probe.GetFileType(), path, m_source.probe.GetVideoStreamCount(),
                   m_source.probe.GetAudioStreamCount());
}

const std::vector<int> &SourceLoaderPanel::QuerySilenceCapableStreams(const QString &componentsKey)
{
    if (m_source.silenceChecked)
        return m_source.silenceCapable;
    // The flag is set whatever the query finds, so an empty answer is kept as well and not asked
    // for again. The returned reference is to the member, which the next load's query overwrites.
    m_source.silenceChecked = true;
    editing::SilenceQuery query;
    query.sourcePath = m_source.path;
    query.fileType = m_source.probe.GetFileType();
    query.audioStreams = m_source.probe.GetAudioStreamCount();
    query.profile = m_source.probe.GetProfile();
    query.componentsKey = componentsKey;
    m_source.silenceCapable = editing::QuerySilenceCapableStreams(query);
    return m_source.silenceCapable;
}

// ---- the editing player ----

CMpegPlayerAdv &SourceLoaderPanel::CreateEditingPlayer()
{
    // The old player goes, after its positioning thread, before the new one is made, so the two do
    // not exist side by side.
    DestroyEditingPlayer();
    m_editingPlayer = std::make_unique<CMpegPlayerAdv>(m_playerView);
    ++m_editingPlayerGeneration;
    // The filters are blocked before the player is handed to the caller, and so before any graph
    // is built with it.
    for (const char *blocked : kBlockedFilters)
        m_editingPlayer->AddToBlackList(QString::fromLatin1(blocked));
    return *m_editingPlayer;
}

void SourceLoaderPanel::DestroyEditingPlayer()
{
    // The positioning thread seeks the player it was started on: it ends first.
    m_positioningThread.Stop();
    m_editingPlayer.reset();
}

// The state question may block for up to kStateWaitMs. A paused player, or one still changing
// state after that wait, counts as not playing.
bool SourceLoaderPanel::IsEditingPlayerPlaying() const
{
    CMpegPlayerAdv *player = m_editingPlayer.get();
    return player && player->GetState(kStateWaitMs) == DSUtils::CDSPlayer::kStateRunning;
}

// Without a player the answer is 0, which a caller cannot tell from the start of the file.
std::int64_t SourceLoaderPanel::EditingPlayerPosition() const
{
    return m_editingPlayer ? m_editingPlayer->GetPosition() : 0;
}

void SourceLoaderPanel::SetEditingPlayerVolume(int volume)
{
    if (m_editingPlayer)
        (void)m_editingPlayer->SetVolume(volume);
}

void SourceLoaderPanel::ZoomEditingPlayer(bool in, QPoint anchor)
{
    if (!m_editingPlayer)
        return;
    // Each step doubles or halves the current zoom about the anchor: from 2.0, in gives 4.0 and
    // out gives 1.0.
    const double zoom = m_editingPlayer->GetZoom();
    (void)m_editingPlayer->SetZoom(in ? zoom * 2.0 : zoom / 2.0, anchor.x(), anchor.y());
}

void SourceLoaderPanel::PauseEditingPlayer()
{
    if (CMpegPlayerAdv *player = m_editingPlayer.get())
        (void)player->Pause();
}

void SourceLoaderPanel::RunEditingPlayer()
{
    if (CMpegPlayerAdv *player = m_editingPlayer.get())
        (void)player->Run();
}

void SourceLoaderPanel::PositionEditingPlayer(std::int64_t sourceTime)
{
    CMpegPlayerAdv *player = m_editingPlayer.get();
    if (!player)
        return;
    // The thread starts with the first seek and keeps the player it was given.
    // DestroyEditingPlayer stops it, so a running thread has the current player.
    if (!m_positioningThread.IsRunning())
        m_positioningThread.Start(player);
    m_positioningThread.SetPosition(sourceTime);
}

void SourceLoaderPanel::StopPositioning()
{
    m_positioningThread.Stop();
}

// Blocks until the seek is done. It does not stop the positioning thread itself, so
// StopPositioning comes first, or a target still pending there could move the player again.
void SourceLoaderPanel::SeekEditingPlayerNow(std::int64_t sourceTime)
{
    CMpegPlayerAdv *player = m_editingPlayer.get();
    if (!player)
        return;
    // Forced: the thread may have dropped its last target when it was stopped, and seeks of other
    // routes leave the player's remembered target behind.
    (void)player->SetPositionDirect(sourceTime, 1);
    (void)player->WaitForOperationCompleted();
    (void)player->CheckGraphState();
}

void SourceLoaderPanel::SeekEditingPlayer(std::int64_t time)
{
    // Stop 0 keeps the play end: a stop at the length would pin every later seek to the last frame
    // once the player stands there. A time at the length still shows the last frame.
    if (m_editingPlayer)
        (void)m_editingPlayer->SetPosition(time, 0);
}

void SourceLoaderPanel::RepaintEditingPlayer()
{
    if (CMpegPlayerAdv *player = m_editingPlayer.get())
        player->RepaintVideo();
}

bool SourceLoaderPanel::EditingPlayerHasVideo() const
{
    return m_editingPlayer && m_editingPlayer->HasVideo();
}

bool SourceLoaderPanel::EditingPlayerHasAudio() const
{
    return m_editingPlayer && m_editingPlayer->HasAudio();
}

bool SourceLoaderPanel::EditingPlayerHasMedia() const
{
    return m_editingPlayer && (m_editingPlayer->HasVideo() || m_editingPlayer->HasAudio());
}

// For volume 3 the levels are 0, 1, 2, 3 going up and 3, 2, 1, 0 going down, one for each
// fadeStep.
void SourceLoaderPanel::RampEditingVolume(bool up, int volume)
{
    // The player is tested on each pass because fadeStep serves messages, and a handler may have
    // destroyed it.
    for (int step = 0; step <= volume && m_editingPlayer; ++step) {
        (void)m_editingPlayer->SetVolume(up ? step : volume - step);
        fadeStep();
    }
}

// True can also mean that the player was replaced or freed during the wait, so the caller must not
// use its reference without checking the current player.
bool SourceLoaderPanel::StopEditingPlayerWaiting(CMpegPlayerAdv &player)
{
    (void)player.Stop();
    return platform::ui::MessageLoop::WaitPumping(
        [&] { return m_editingPlayer.get() != &player || m_host.IsEditingPlayerStopped(player); },
        m_sourceSwitch->stopWaitMs);
}

// ---- what the players' threads ask ----

void SourceLoaderPanel::SetProbeAnswer(std::int32_t fileType, const QString &path, int videoStreams, int audioStreams)
{
    std::lock_guard lock(m_probeAnswerLock);
    m_probeAnswerType = fileType;
    m_probeAnswerPath = path;
    m_probeAnswerStreams[0] = videoStreams;
    m_probeAnswerStreams[1] = audioStreams;
}

int SourceLoaderPanel::GetProbeStreamCount(int kind) const
{
    std::lock_guard lock(m_probeAnswerLock);
    // The range test keeps other kinds from reading past the two counts; they get 0.
    return kind == 0 || kind == 1 ? m_probeAnswerStreams[kind] : 0;
}

std::int32_t SourceLoaderPanel::GetProbeFileType() const
{
    std::lock_guard lock(m_probeAnswerLock);
    return m_probeAnswerType;
}

// Returns a copy, because a reference would be read after the lock is released.
QString SourceLoaderPanel::GetProbeFilePath() const
{
    std::lock_guard lock(m_probeAnswerLock);
    return m_probeAnswerPath;
}

bool SourceLoaderPanel::HasTwoCameraItem() const
{
    // The players ask from their threads: they get the value the GUI thread last found.
    if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread())
        return m_hasTwoCameraItem.load();
    // The library is walked only on the GUI thread, or when there is no application object. The
    // result goes into the atomic, from which other threads answer without touching the library.
    const bool found = std::any_of(m_library.begin(), m_library.end(),
                                   [](const MediaLibraryItemInfo &item) { return item.m_partner != nullptr; });
    m_hasTwoCameraItem = found;
    return found;
}

// ---- rebuilding the source in place ----

bool SourceLoaderPanel::RefuseWhileSourceChanges(const char *operation) const
{
    if (!m_sourceSwitch->changingSource)
        return false;
    g_Logger << u"CSheartailAppView::" << QString::fromLatin1(operation)
             << u" refused: the source is being changed\r\n";
    return true;
}

// ---- opening ----

const QString &SourceLoaderPanel::SetFolder(const QString &path, int kind)
{
    QString &target = kind == 1 ? m_outputFolder : m_inputFolder;
    target = editing::FolderOfPath(path);
    return target;
}

// For kind 1 the input folder stands in while no output folder has been set.
QString SourceLoaderPanel::CompleteFileName(const QString &path, int kind) const
{
    QString folder = m_inputFolder;
    if (kind == 1 && !m_outputFolder.isEmpty())
        folder = m_outputFolder;
    return editing::CompleteFileName(path, folder);
}

// After true the caller must call EndSingleFileOpening on every way out, or later openings stay
// refused. After false it must not, since the mark belongs to the opening already running.
bool SourceLoaderPanel::BeginSingleFileOpening()
{
    if (m_singleFileGuard)
        return false;
    m_singleFileGuard = true;
    return true;
}

} // namespace shell
