/*
 * Takes one path from the first check to a source marked as loaded, or closes whatever was open
 * when a step refuses. ReLoadFile drives the order: the index path and the probe are settled
 * first, then the host's set-up runs, and only an editing player that exists afterwards counts as
 * success. OpenEditingPlayer takes no arguments and reads path, index and probe from the panel's
 * members, so these must be in place before it is called. IndexMpegAudioFile keeps the caller
 * waiting behind a progress dialog.
 */
#include "shell/panels/SourceLoaderPanel.h"

#include "shell/ViewOptions.h"
#include "shell/panels/ISourceLoaderPanelHost.h"
#include "shell/panels/ISourceLoaderSteps.h"

#include "core/CLogger.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "dialogs/CDialogProgress.h"
#include "dialogs/DialogIds.h"
#include "editing/SourcePreparation.h"
#include "media/CMPAIndexer.h"
#include "media/CMediaTypeChecker.h"
#include "media/MPEG2Helper.h"
#include "media/ProbeIds.h"
#include "medialib/MediaFileList.h"
#include "medialib/MediaLibSupport.h"
#include "medialib/MediaLibraryItemInfo.h"
#include "player/CMpegPlayerAdv.h"
#include "player/IPlayerView.h"
#include "timeline/CTimelinesXml.h"

#include "platform/graph/MediaType.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"

#include <QWidget>

#include <vector>

// A load's steps: the probe, the index checks, the source's preparation (the ASF questions through
// the view, MPEG audio indexing), the editing set-up, in order, and the editing player it opens.

namespace shell {

namespace {

// The source would be cut to nothing: its video is a single frame.
bool isSingleFrameVideo(const CMediaTypeChecker &probe)
{
    // The stream count is tested first, so a format is asked for only where there is a video
    // stream. A format with a null subtype gives false whatever the duration.
    platform::graph::MediaType video;
    return probe.GetVideoStreamCount() > 0 && SUCCEEDED(probe.GetStreamMediaType(kStreamVideo, 0, &video)) &&
           video.subtype != GUID_NULL && editing::IsSingleFrameDuration(probe.GetDuration(), probe.GetVideoFrameTime());
}

} // namespace

// Null without a player view; the message box and the progress dialog are then opened with a null
// owner.
QWidget *SourceLoaderPanel::dialogOwner()
{
    return m_playerView ? m_playerView->GetViewWindow().widget() : nullptr;
}

bool SourceLoaderPanel::ReLoadFile(const QString &givenPath, const QString &indexPath)
{
    medialib::ProfiledStep total("ReLoadFile");
    g_Logger << u"CSheartailAppView::ReLoadFile\r\n";
    // The steps below get this copy, so a change to the string behind givenPath during the load
    // does not reach them.
    QString path = givenPath;
    // A refused or failed load leaves nothing loaded: not the previous source either.
    bool loaded = false;
    // Its destructor runs on each return, so the refusals below need no clean-up of their own. It
    // holds the flag by reference and therefore sees the value at the exit, not the one at
    // construction.
    struct CloseUnlessLoaded
    {
        SourceLoaderPanel &loader;
        const bool &loaded;
        ~CloseUnlessLoaded()
        {
            // With neither a player nor a path there is nothing to close. One of the two is enough
            // to go on, as when a path was set but no player was created.
            if (loaded || (!loader.m_editingPlayer && loader.m_source.path.isEmpty()))
                return;
            loader.m_steps.CloseCurrentSource();
            loader.DestroyEditingPlayer();
        }
    } closeUnlessLoaded{*this, loaded};

    BeginLoad();
    m_host.ResetOutputStreamMode();

    // Refused before anything is probed. The return still passes the guard above, so a source that
    // was open before is closed too.
    if (editing::IsMpeg2IndexPath(path)) {
        platform::ui::MessageBox(
            dialogOwner(), ::GetLocalizedString("spl_err_cant_open_mpeg2_index_file", "Can't open MPEG2 index file"),
            ProductCaption(), MB_OK | MB_ICONERROR);
        return false;
    }
    SetIndexPath(indexPath);

    const QString componentsKey = m_host.ComponentsKey();
    const std::int32_t type = ProbeSource(path, componentsKey);
    // An index that is no longer current is dropped and the load goes on without it. In this chain
    // only the ASF step can end the load.
    if (media::FileType::IsMpegFamily(type) && !m_indexFilePath.isEmpty()) {
        HRESULT hr = S_OK;
        MPEG2Helper helper(componentsKey, g_ComponentProfile, &hr);
        if (!helper.IsIndexCurrent(path, m_indexFilePath, 0))
            ClearIndexPath();
    } else if (type == media::FileType::Asf) {
        if (!m_host.PrepareAsfSource(path))
            return false;
    } else if (type == media::FileType::MpegAudio && m_controls.m_IndexMPA != 0) {
        IndexMpegAudioFile(path);
    }
    PublishProbe(path);

    // The editing set-up.
    {
        medialib::ProfiledStep timing("ReloadFile_InitClipwright");
        if (!m_host.InitClipwright(path)) {
            g_Logger << u"}\r\nCSheartailAppView::ReLoadFile - OUT#1\r\n";
            return false;
        }
    }
    // The set-up reporting success is not enough: everything after this point relies on a player
    // being there.
    if (!m_editingPlayer) {
        g_Logger << u"CSheartailAppView::ReLoadFile - OUT#2\r\n";
        return false;
    }
    m_host.ShowSourceInWindows(path);
    g_Logger << u"ReLoadFile: SetFocus\r\nReLoadFile: ReloadHistory\r\n";
    m_source.smartModeInfo.clear();
    g_Logger << u"ReLoadFile: Empty\r\n";
    {
        medialib::ProfiledStep timing("ReloadFile_InitFACapability");
        m_host.InitFACapability();
    }
    // ChangeEditingStream refuses to work until this flag is set. The local flag of the same name
    // is separate and is raised last, which disarms the guard.
    m_source.loaded = true;
    SetOpeningSlot(-1);
    m_host.ShowLoadedSource(isSingleFrameVideo(m_source.probe));
    loaded = true;
    return true;
}

// Returns the result of Init. A failure is only logged here, and the player is not removed, so the
// caller has to act on the code.
HRESULT SourceLoaderPanel::OpenEditingPlayer()
{
    CMpegPlayerAdv &player = CreateEditingPlayer();
    g_Logger << u"InitVideoWindow: new Success\r\n";

    std::vector<const CMediaTypeChecker *> probes;
    // For a project, the player also gets the probes of the clips on the first track of the first
    // group. Clips not found in the library are skipped, so positions need not match: of three
    // clips with the second unknown, two probes remain. An unreadable or empty project gives none,
    // and null is passed instead of an empty list.
    if (m_source.probe.GetFileType() == media::FileType::TimelineProject) {
        CTimelinesXml reader;
        KVN_TimeLine timeline;
        if (reader.LoadFile(m_source.path) == S_OK && SUCCEEDED(reader.ReadTimeline(timeline)) &&
            !timeline.groups.empty() && !timeline.groups[0].tracks.empty()) {
            for (const KVN_TimeLineClip &clip : timeline.groups[0].tracks[0].clips)
                if (const MediaLibraryItemInfo *item = m_library.findByPath(clip.src))
                    probes.push_back(&item->m_probe);
        }
    }
    player.SetPath(m_source.path, m_indexFilePath, probes.empty() ? nullptr : &probes);
    g_Logger << u"InitVideoWindow: Input set\r\nInitVideoWindow: Before Init\r\n";
    HRESULT hr = S_OK;
    {
        medialib::ProfiledStep timing("InitVideoWindow_MpegPlayerAdv->Init");
        hr = player.Init();
    }
    if (FAILED(hr))
        g_Logger << u"InitVideoWindow: Init res = " << QString::number(hr) << u"\r\n";
    return hr;
}

// Returns nothing, so the load continues whether or not the indexing could be started.
void SourceLoaderPanel::IndexMpegAudioFile(const QString &path)
{
    if (CMPAIndexer::IsIndexed(path))
        return;
    QWidget *parent = dialogOwner();
    CDialogProgress progress(parent);
    (void)progress.Create(dialogs::progress::kTemplate, parent);
    progress.SetOperation(ProgressOperation::IndexSource);
    progress.BeginRun();
    progress.SetPercent(0);
    if (QWidget *window = progress.GetWidget())
        window->show();
    CMPAIndexer indexer;
    // A wait that ends with false is simply repeated. The indexer and the dialog are locals that
    // the running work uses, so the loop must not be left before IsDone reports true.
    if (indexer.StartIndexing(path, &progress))
        while (!platform::ui::WaitPumping([&indexer] { return indexer.IsDone(); }, 1000)) {
        }
    progress.Finish(0);
    progress.DestroyWindow();
}

} // namespace shell
