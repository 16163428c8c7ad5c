#include "shell/panels/SourceLoaderPanel.h"

#include "shell/panels/ISourceLoaderPanelHost.h"

#include "core/CLogger.h"
#include "core/Globals.h"
#include "editing/SourcePreparation.h"
#include "player/CMpegPlayerAdv.h"

#include "platform/ui/MessageLoop.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <thread>

namespace shell {

namespace {

// How long the run-state question waits for a graph in transition.
constexpr std::uint32_t kStateWaitMs = 100;

// Classes of filters the editing player's graph must never use.
constexpr const char *kBlockedFilters[] = {
    "{B86F6BEE-E7C0-4D03-8D52-5B4430CF6C88}", "{0B390488-D80F-4A68-8408-48DC199F0E97}",
    "{69079050-F519-47A1-A4E4-7FA3623EE83A}", "{DBF9000E-F08C-4858-B769-C914A0FBB1D7}",
    "{9852A670-F845-491B-9BE6-EBD841B8A613}", "{272D77A0-A852-4851-ADA4-9091FEAD4C86}"};

void fadeStep()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    (void)platform::ui::MessageLoop::PumpOne({});
}

} // namespace

SourceLoaderPanel::SourceLoaderPanel(ISourceLoaderPanelHost &host, IPlayerView *playerView)
    : m_host(host), m_playerView(playerView), m_positioningThread(playerView)
{}

SourceLoaderPanel::~SourceLoaderPanel() = default;

// ---- the editing player ----

CMpegPlayerAdv &SourceLoaderPanel::CreateEditingPlayer()
{
    DestroyEditingPlayer();
    m_editingPlayer = std::make_unique<CMpegPlayerAdv>(m_playerView);
    ++m_editingPlayerGeneration;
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

bool SourceLoaderPanel::IsEditingPlayerPlaying() const
{
    CMpegPlayerAdv *player = m_editingPlayer.get();
    return player && player->GetState(kStateWaitMs) == DSUtils::CDSPlayer::kStateRunning;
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
    if (!m_positioningThread.IsRunning())
        m_positioningThread.Start(player);
    m_positioningThread.SetPosition(sourceTime);
}

void SourceLoaderPanel::StopPositioning()
{
    m_positioningThread.Stop();
}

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

void SourceLoaderPanel::RampEditingVolume(bool up, int volume)
{
    for (int step = 0; step <= volume && m_editingPlayer; ++step) {
        (void)m_editingPlayer->SetVolume(up ? step : volume - step);
        fadeStep();
    }
}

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
    return kind == 0 || kind == 1 ? m_probeAnswerStreams[kind] : 0;
}

std::int32_t SourceLoaderPanel::GetProbeFileType() const
{
    std::lock_guard lock(m_probeAnswerLock);
    return m_probeAnswerType;
}

QString SourceLoaderPanel::GetProbeFilePath() const
{
    std::lock_guard lock(m_probeAnswerLock);
    return m_probeAnswerPath;
}

bool SourceLoaderPanel::HasTwoCameraItem()
{
    // The players ask from their threads: they get the value the GUI thread last found.
    if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread())
        return m_sourceSwitch->hasTwoCameraItem.load();
    const bool found = m_host.AnyMediaFileHasPartner();
    m_sourceSwitch->hasTwoCameraItem = found;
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

QString SourceLoaderPanel::CompleteFileName(const QString &path, int kind) const
{
    QString folder = m_inputFolder;
    if (kind == 1 && !m_outputFolder.isEmpty())
        folder = m_outputFolder;
    return editing::CompleteFileName(path, folder);
}

bool SourceLoaderPanel::BeginSingleFileOpening()
{
    if (m_singleFileGuard)
        return false;
    m_singleFileGuard = true;
    return true;
}

} // namespace shell
