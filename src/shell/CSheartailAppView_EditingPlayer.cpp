#include "shell/CSheartailAppView.h"

#include "core/CLogger.h"
#include "core/Globals.h"
#include "dialogs/CDialogCantRender.h"

#include "platform/ui/MessageLoop.h"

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
    if (!m_positioningThread.IsRunning())
        m_positioningThread.Start(player);
    m_positioningThread.SetPosition(sourceTime);
}

void CSheartailAppView::StopPositioning()
{
    m_positioningThread.Stop();
}

void CSheartailAppView::DestroyEditingPlayer()
{
    // The positioning thread seeks the player it was started on: it ends first.
    m_positioningThread.Stop();
    m_pMpegPlayerAdv.reset();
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

void CSheartailAppView::ShowCantRenderDialog(const QString &firstLine, const QString &secondLine,
                                             const QString &linkSuffix)
{
    // Asked by whichever thread builds a player's graph: the dialog is the GUI thread's, and the
    // asking thread waits until it is closed.
    const bool shown = platform::ui::MessageLoop::CallOnGuiThread(
        [&] {
            CDialogCantRender dialog(GetWidget());
            dialog.SetMessage(firstLine, secondLine, linkSuffix);
            return static_cast<LRESULT>(dialog.DoModal());
        },
        platform::ui::MessageLoop::kSendTimeoutMs, nullptr);
    if (!shown)
        g_Logger << u"CSheartailAppView::ShowCantRenderDialog not shown: " << firstLine << u"\r\n";
}
