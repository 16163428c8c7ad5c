#include "shell/CSheartailAppView.h"

// The editing player's commands the timeline and the playback commands use: its run state, the
// seeks of drags through the positioning thread and the synchronous seek that ends them, and the
// repaint of its video.

namespace {

// How long the run-state question waits for a graph in transition.
constexpr std::uint32_t kStateWaitMs = 100;

} // namespace

bool CSheartailAppView::IsEditingPlayerPlaying() const
{
    CMpegPlayerAdv *player = m_pMpegPlayerAdv.get();
    return player && player->GetState(kStateWaitMs) == DSUtils::CDSPlayer::kStateRunning;
}

void CSheartailAppView::PauseEditingPlayer()
{
    if (CMpegPlayerAdv *player = m_pMpegPlayerAdv.get())
        (void)player->Pause();
}

void CSheartailAppView::RunEditingPlayer()
{
    if (CMpegPlayerAdv *player = m_pMpegPlayerAdv.get())
        (void)player->Run();
}

void CSheartailAppView::PositionEditingPlayer(std::int64_t sourceTime)
{
    CMpegPlayerAdv *player = m_pMpegPlayerAdv.get();
    if (!player)
        return;
    // A thread left on a player since replaced must never seek the new one's predecessor.
    if (m_positioningThread.IsRunning() && m_positioningPlayer != player)
        StopPositioning();
    if (!m_positioningThread.IsRunning()) {
        m_positioningThread.Start(player);
        m_positioningPlayer = player;
    }
    m_positioningThread.SetPosition(sourceTime);
}

void CSheartailAppView::StopPositioning()
{
    m_positioningThread.Stop();
    m_positioningPlayer = nullptr;
}

void CSheartailAppView::SeekEditingPlayerNow(std::int64_t sourceTime)
{
    CMpegPlayerAdv *player = m_pMpegPlayerAdv.get();
    if (!player)
        return;
    // Forced: the thread may have dropped its last target when it was stopped, and seeks of other
    // routes leave the player's remembered target behind.
    (void)player->SetPositionDirect(sourceTime, 1);
    (void)player->WaitForOperationCompleted();
    (void)player->CheckGraphState();
}

void CSheartailAppView::RepaintEditingPlayer()
{
    if (CMpegPlayerAdv *player = m_pMpegPlayerAdv.get())
        player->RepaintVideo();
}
