/*
 * Passes the view's playback calls to the source loader panel, so the view keeps no player state
 * of its own and its answers are the loader's at the moment of the call. The dialog about a file
 * that cannot be rendered is the one part with work of its own: it is carried over to the GUI
 * thread, whichever thread asks.
 */
#include "shell/CSheartailAppView.h"

#include "shell/panels/SourceLoaderPanel.h"

#include "core/CLogger.h"
#include "core/Globals.h"
#include "dialogs/CDialogCantRender.h"

#include "platform/ui/MessageLoop.h"

#include <utility>
#include <vector>

// The editing player's commands the timeline and the playback commands use; the source loader
// owns the player and does them.

bool CSheartailAppView::IsEditingPlayerPlaying() const
{
    return m_sourceLoader->IsEditingPlayerPlaying();
}

void CSheartailAppView::PauseEditingPlayer()
{
    m_sourceLoader->PauseEditingPlayer();
}

void CSheartailAppView::RunEditingPlayer()
{
    m_sourceLoader->RunEditingPlayer();
}

void CSheartailAppView::PositionEditingPlayer(std::int64_t sourceTime)
{
    m_sourceLoader->PositionEditingPlayer(sourceTime);
}

void CSheartailAppView::StopPositioning()
{
    m_sourceLoader->StopPositioning();
}

void CSheartailAppView::DestroyEditingPlayer()
{
    m_sourceLoader->DestroyEditingPlayer();
}

void CSheartailAppView::SeekEditingPlayerNow(std::int64_t sourceTime)
{
    m_sourceLoader->SeekEditingPlayerNow(sourceTime);
}

void CSheartailAppView::RepaintEditingPlayer()
{
    m_sourceLoader->RepaintEditingPlayer();
}

bool CSheartailAppView::EditingPlayerHasMedia() const
{
    return m_sourceLoader->EditingPlayerHasMedia();
}

bool CSheartailAppView::EditingPlayerHasVideo() const
{
    return m_sourceLoader->EditingPlayerHasVideo();
}

bool CSheartailAppView::EditingPlayerHasAudio() const
{
    return m_sourceLoader->EditingPlayerHasAudio();
}

void CSheartailAppView::SeekEditingPlayer(std::int64_t time)
{
    // The time is passed on unconverted. LoadDroppedProject, for one, applies ToSourceTime to its
    // slider position before it calls this.
    m_sourceLoader->SeekEditingPlayer(time);
}

void CSheartailAppView::ShowCantRenderDialog(const QString &firstLine, const QString &secondLine,
                                             const QString &linkSuffix)
{
    // Asked by whichever thread builds a player's graph: the dialog is the GUI thread's, and the
    // asking thread waits until it is closed.
    const bool shown = platform::ui::MessageLoop::CallOnGuiThread(
        [&] {
            // The dialog is created, filled and run inside the callable, because widgets may be
            // used only on the GUI thread.
            CDialogCantRender dialog(GetWidget());
            dialog.SetMessage(firstLine, secondLine, linkSuffix);
            return static_cast<LRESULT>(dialog.DoModal());
        },
        platform::ui::MessageLoop::kSendTimeoutMs, nullptr);
    // False means that the call did not go through. The first line then goes to the log, so that
    // the message leaves some trace.
    if (!shown)
        g_Logger << u"CSheartailAppView::ShowCantRenderDialog not shown: " << firstLine << u"\r\n";
}

const std::unique_ptr<CMpegPlayerAdv> &CSheartailAppView::editingPlayerOwner() const
{
    // The owning pointer is handed out by const reference: a caller can reach the player through
    // it but cannot reset it or take it over.
    return m_sourceLoader->EditingPlayerOwner();
}

const shell::LoadedSource &CSheartailAppView::source() const
{
    // This is a reference and not a snapshot, so copy the fields that must outlast the next load
    // or close.
    return m_sourceLoader->Source();
}

const ViewSourceSwitch &CSheartailAppView::GetSourceSwitchState() const
{
    return m_sourceLoader->GetSourceSwitchState();
}

void CSheartailAppView::SetVideoRenderState(int index)
{
    // The value is handed on as the index of a video stream, not as an on/off state; the audio
    // method below does the same for audio streams.
    m_sourceLoader->SetVideoStream(index);
}

void CSheartailAppView::SetAudioRenderState(int index)
{
    m_sourceLoader->SetAudioStream(index);
}
