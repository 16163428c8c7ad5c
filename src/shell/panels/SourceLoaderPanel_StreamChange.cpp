/*
 * Applies a stream change by rewriting the project file and putting a new player on it, then
 * restores position and playback. ChangeEditingStream stops the player, saves the project and
 * hands over to ReloadEditingSource, which probes the file again and has the player rebuilt. Since
 * m_editingPlayer can be replaced along the way, it is compared or read afresh after the steps
 * that wait.
 */
#include "shell/panels/SourceLoaderPanel.h"

#include "shell/ViewOptions.h"
#include "shell/panels/ISourceLoaderPanelHost.h"
#include "shell/panels/ISourceLoaderSteps.h"

#include "core/CLogger.h"
#include "core/Globals.h"
#include "editing/SourceSwitch.h"
#include "media/CMediaTypeChecker.h"
#include "media/ProbeIds.h"
#include "medialib/MediaFileList.h"
#include "medialib/MediaLibraryItemInfo.h"
#include "player/CMpegPlayerAdv.h"
#include "timeline/CTimelinesXml.h"

#include <algorithm>
#include <vector>

// Rebuilding the edited source in place: reloading a changed project into a new editing player, and
// changing a stream of the edit through its project.

namespace shell {

// Root is given exactly one timeline before the reader fills it. If the file cannot be loaded root
// stays untouched, but if the read fails it has already been resized, so its content is usable
// only on true.
bool SourceLoaderPanel::ReadFirstTimeline(const QString &path, KVN_TimeLines &root)
{
    CTimelinesXml reader;
    if (path.isEmpty() || reader.LoadFile(path) != S_OK)
        return false;
    root.version = 2;
    root.SetCount(1);
    return SUCCEEDED(reader.ReadTimeline(root.timelines[0]));
}

void SourceLoaderPanel::ReloadEditingSource(const QString &path, std::int64_t offset, bool reloadExtras)
{
    if (!m_editingPlayer)
        return;
    g_Logger << u"CSheartailAppView::SwitchSourceFile " << path << u"\r\n";
    // Read before the old player is replaced, and kept from going below zero: position 300 with
    // offset -500 gives 0, with offset 500 it gives 800.
    const std::int64_t target = std::max<std::int64_t>(0, m_editingPlayer->GetCurrentPosition() + offset);

    probeFile(path);
    CMediaTypeChecker &probe = m_source.probe;
    probe.ReleaseGraph();
    SetProbeAnswer(probe.GetFileType(), path, probe.GetVideoStreamCount(), probe.GetAudioStreamCount());

    SetPath(path);
    // A failure is not reported to the caller, which has to test m_editingPlayer itself, as resume
    // does below.
    if (!m_steps.RebuildEditingPlayer()) {
        g_Logger << u"CSheartailAppView::SwitchSourceFile InitVideoWindow FAILED\r\n";
        return;
    }
    // Has to come before the clamp, which uses m_source.length of the new source.
    m_steps.InitSourceLength();
    m_editingPlayer->ClampStopPosition(m_source.length);
    (void)m_editingPlayer->SetPositionDirect(target, 0);
    (void)m_editingPlayer->Pause();
    m_host.FollowReloadedSource(path, offset, reloadExtras);
}

void SourceLoaderPanel::ChangeEditingStream(int kind, int newIndex)
{
    CMpegPlayerAdv *player = m_editingPlayer.get();
    if (!player || !m_source.loaded || RefuseWhileSourceChanges("ChangeEditingStream"))
        return;
    // Lives until the function returns, so it spans the waits, the reload and the final resume.
    const SourceChangeScope changing(*m_sourceSwitch);
    g_Logger << u"CSheartailAppView::ChangeEditingStream kind " << QString::number(kind) << u" new "
             << QString::number(newIndex) << u"\r\n";

    // Position and state are taken before the ramp and the stop, which would otherwise alter what
    // resume has to restore.
    const std::int64_t position = player->GetCurrentPosition();
    const bool playing = player->GetState(0) == DSUtils::CDSPlayer::kStateRunning;
    if (playing && player->HasAudio())
        RampEditingVolume(false, m_controls.m_volume);
    // The player may have been replaced during the ramp, and the local pointer would then be
    // stale; only its address is compared. The same test follows the stop.
    if (m_editingPlayer.get() != player)
        return;
    if (!player->IsInitialized()) {
        m_host.RestoreVolume(playing);
        return;
    }
    const bool stopped = StopEditingPlayerWaiting(*player);
    if (m_editingPlayer.get() != player)
        return;
    const QString projectPath = m_host.EditedProjectPath();
    // Goes through m_editingPlayer, not the local pointer, because a reload puts another player
    // there. A reload also ends in a pause, so Run is needed if the edit was playing.
    const auto resume = [&] {
        if (!m_editingPlayer)
            return;
        (void)m_editingPlayer->SetPosition(position, 0);
        if (playing)
            (void)m_editingPlayer->Run();
        m_host.RestoreVolume(playing);
    };
    if (!stopped) {
        // A player that does not stop is replaced by one on the unchanged project: the change is
        // abandoned, the old streams play on.
        g_Logger << u"CSheartailAppView::ChangeEditingStream the player did not stop; change abandoned\r\n";
        ReloadEditingSource(projectPath, 0, false);
        resume();
        return;
    }

    KVN_TimeLines root;
    const editing::EditedStreamChange change = m_host.DescribeStreamChange(kind, newIndex);
    if (!ReadFirstTimeline(projectPath, root) || !editing::RewriteEditedStreams(root.timelines[0], change)) {
        g_Logger << u"CSheartailAppView::ChangeEditingStream the project cannot be rewritten\r\n";
        resume();
        return;
    }
    // Written before any state changes, so a failed write leaves the old streams playing.
    if (FAILED(CTimelinesXml().Save(projectPath, root, nullptr, true))) {
        g_Logger << u"CSheartailAppView::ChangeEditingStream Save FAILED\r\n";
        resume();
        return;
    }
    const auto reloadChanged = [&] { ReloadEditingSource(projectPath, 0, true); };
    // For video the host receives the reload as a callback to run within its own timeline change.
    // Other kinds reload directly, and only kind 1 records its new index in m_source.
    if (kind == 0) {
        m_source.videoStream = newIndex;
        m_host.ChangeTimelineVideoStream(newIndex, change.twoCameraEdit, reloadChanged);
    } else {
        if (kind == 1)
            m_source.audioStream = newIndex;
        reloadChanged();
    }
    m_host.ShowChangedStream(kind, newIndex);
    resume();
}

} // namespace shell
