/*
 * Keeps the two cameras of a recording in step across the preview player, the editing player, the
 * timeline control and the media library. One path decides which camera controls are shown, one
 * links a second file to a library item, and one switches cameras, choosing between the preview's
 * windows, the editing player and a stream change. The paths share the source-switch state, which
 * holds the visibility of the camera switch and the mark that a switch is running. Controls and
 * windows may be absent, so they are checked before use.
 */
#include "shell/panels/CamerasPanel.h"

#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/ICamerasPanelHost.h"
#include "shell/panels/ICameraSource.h"
#include "shell/panels/ILibraryCameras.h"
#include "shell/panels/IPreviewedItem.h"
#include "shell/EditingTabs.h"
#include "shell/LoadedSource.h"
#include "shell/ViewControls.h"
#include "shell/ViewOptions.h"
#include "shell/ViewSourceSwitch.h"

#include "components/slider/SliderApi.h"
#include "controls/CSkinStatic.h"
#include "core/CLogger.h"
#include "core/Globals.h"
#include "dialogs/CDialogCameraExtraView.h"
#include "dialogs/CDialogOpenSourceFile.h"
#include "dialogs/CDlgSmallWnd.h"
#include "editing/SourceHelpers.h"
#include "editing/SourceSwitch.h"
#include "media/ProbeIds.h"
#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "medialib/MediaLibraryItemInfo.h"
#include "player/CMpegPlayerAdv.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineRecords.h"

#include <QFileInfo>
#include <QWidget>

#include <algorithm>

namespace shell {

// Shows the camera switch for material that already has two cameras, or the strip for adding one
// to a file whose name suggests a pair. Player 0 is judged by its library item and player 1 by the
// project at the source path; with any other value both are hidden.
void CamerasPanel::updateSwitchButtons()
{
    bool showStrip = false;
    switch (m_host.playingPlayer()) {
    case 0: {
        const MediaLibraryItemInfo *item = m_library.FindById(m_preview.ItemId());
        m_source.SetCameraSwitchVisible(item && item->m_partner);
        if (item && !item->m_partner && item->m_probe.IsTwoCameraFileName() && m_tabs.tabs().IsPlayerTabActive()) {
            setCameraAddTabs(item->m_path);
            showStrip = true;
        }
        break;
    }
    case 1: {
        CTimelinesXml reader;
        KVN_TimeLine timeline;
        // The checks run in order, so the timeline is read only after the file has loaded. A
        // source that does not load as a project simply hides the switch, and so does a project
        // with a single group.
        m_source.SetCameraSwitchVisible(reader.LoadFile(m_source.Source().path) == S_OK &&
                                        SUCCEEDED(reader.ReadTimeline(timeline)) && timeline.groupCount() > 1);
        break;
    }
    default:
        m_source.SetCameraSwitchVisible(false);
        break;
    }
    // Reads back the visibility stored by the case above, so the control agrees with the state the
    // layout uses.
    showCameraControls(m_source.GetSourceSwitchState().cameraSwitchVisible != 0, showStrip);
    m_library.UpdateButtons();
    m_host.invalidate();
}

void CamerasPanel::showExtraView(bool show)
{
    CDialogCameraExtraView *extraView = m_host.cameraExtraView();
    if (!extraView || !extraView->GetWidget())
        return;
    // Hiding works regardless of the option; showing also needs the option to be exactly 1.
    extraView->GetWidget()->setVisible(show && m_window.m_ExtraCamShow == 1);
}

void CamerasPanel::showVideoWindow(int camera, bool show)
{
    if (QWidget *window = m_host.cameraVideoWindow(camera))
        window->setVisible(show);
}

void CamerasPanel::linkSecondCameraFile()
{
    // Linking starts only from the player's tab; in an editing tab the command does nothing.
    if (m_tabs.tabs().ActiveTabId() != m_tabs.tabs().PlayerTabId())
        return;
    CMediaLibraryCtrlThumbnails *library = m_library.GetControl();
    const MediaLibraryItemInfo *selected = library ? library->GetItemInfo(library->GetFirstSelectedIndex()) : nullptr;
    if (selected)
        linkSecondCameraFileTo(selected->GetItemId());
}

// Refuses an item used in an editing tab, asks for the second file, probes it and only then links
// it, so a cancelled dialog or an unreadable file leaves the item as it was. Takes an id because a
// pointer to the item might not survive the dialog.
void CamerasPanel::linkSecondCameraFileTo(std::int32_t itemId)
{
    const MediaLibraryItemInfo *selected = m_library.FindById(itemId);
    if (!selected)
        return;
    // A file an editing tab uses keeps its single camera.
    const EditingTabs &tabs = m_tabs.tabs();
    for (const auto &[tab, ids] : tabs.AllItemIds()) {
        // The player's own tab does not count as use: item 7 listed only there can be linked, but
        // listed in another tab it is refused with a message.
        if (tab != tabs.PlayerTabId() && std::find(ids.begin(), ids.end(), itemId) != ids.end()) {
            CDlgOK box(m_host.widget());
            box.m_strMessage = m_host.localizedString(
                QStringLiteral("spl_unable_to_link_second_camera"),
                QStringLiteral("\n\nUnable to link second camera file,\nbecause current file referenced in editing "
                               "project!\nPlease remove the file from the project!"));
            box.DoModal();
            return;
        }
    }
    const QString ext = QFileInfo(selected->m_path).suffix();
    // Both places take the first file's extension: for mp4 the first entry becomes "Second File
    // (*.mp4)|*.mp4".
    const QString filter = QStringLiteral("Second File (*.%1)|*.%1|All files (*.*)|*.*||").arg(ext);
    CDialogOpenSourceFile dialog(true, QString(), selected->m_probe.GetSecondCameraFile(),
                                 CDialogOpenSourceFile::kSeveralFilesFlags, filter, m_host.widget());
    if (dialog.DoModal() != IDOK || dialog.GetPathName().isEmpty())
        return;
    const QString chosen = dialog.GetPathName();
    // The dialog's loop may have changed the list: the item is looked up again by its id.
    const MediaLibraryItemInfo *item = m_library.FindById(itemId);
    if (!item)
        return;
    HRESULT hr = S_OK;
    CMediaTypeChecker probe(chosen, item->m_probe.GetFileType(), &hr, g_ComponentProfile,
                            m_host.componentsRegistryPath(), 0, 3);
    // Released before the result is tested, so the early return for an unreadable file leaves no
    // graph behind.
    probe.ReleaseGraph();
    // The constructor reports failure through hr; a file that opens but has an unknown type is
    // turned down as well.
    if (FAILED(hr) || probe.GetFileType() == media::FileType::Unknown) {
        g_Logger << u"LinkSecondCameraFile: " << chosen << u" cannot be read\r\n";
        m_library.ShowUnsupportedFileMessage(chosen);
        return;
    }
    // The link comes first, as the badge and the preview refreshed below are to show the item with
    // its partner.
    m_library.LinkCameraPartner(itemId, chosen, probe);
    m_source.NoteTwoCameraItem();
    if (CMediaLibraryCtrlThumbnails *library = m_library.GetControl())
        library->UpdateCameraBadges(item->GetItemId());
    m_library.PreviewSelected();
}

// Moves the preview item to the wanted camera's file, then switches by one of three routes: the
// preview player if there is one, otherwise the editing player for linked files, otherwise another
// stream of the same file.
void CamerasPanel::switchCamera(int camera)
{
    if (m_source.RefuseWhileSourceChanges("SwitchCamera"))
        return;
    // Set before the routes below, because swapPreviewWindows asks the controls for the selected
    // camera and does not rely on its argument alone.
    if (m_controls.m_cameraSwitch)
        m_controls.m_cameraSwitch->SetCurSel(camera);
    // The partner takes over only if the previewed path does not already name this camera, so
    // asking for the same camera twice does not flip back to the other file.
    if (const MediaLibraryItemInfo *previewed = m_library.FindById(m_preview.ItemId());
        previewed && !editing::PathNamesCamera(previewed->m_path, camera) && previewed->m_partner) {
        m_preview.SetItemId(previewed->m_partner->GetItemId());
        setPlayerTabText(QFileInfo(previewed->m_partner->m_path).fileName());
    }
    // No return may be added between here and the matching reset, or the map and the second
    // camera's window would go on waiting.
    m_source.SetCameraSwitchInProgress(true);
    if (m_host.previewPlayer()) {
        swapPreviewWindows(camera);
        refreshCameraState();
    } else if (m_source.HasTwoCameraItem()) {
        switchEditingCamera(camera);
        refreshCameraState();
    } else {
        // A two-stream file.
        m_host.changeEditingStream(0, m_source.Source().videoStream, camera);
    }
    m_source.SetCameraSwitchInProgress(false);
    // Repainted after the reset, since this window holds back while a switch is running.
    if (CDialogCameraExtraView *extraView = m_host.cameraExtraView(); extraView && extraView->GetWidget())
        extraView->GetWidget()->update();
}

void CamerasPanel::setCameraAddTabs(const QString &path)
{
    if (!m_controls.m_cameraTabs)
        return;
    // The strip is reused for each file, so the former file's tabs go first.
    m_controls.m_cameraTabs->RemoveAllTabs();
    const editing::CameraAddTabs tabs = editing::CameraAddTabsFor(path);
    for (int bitmap : tabs.bitmaps)
        m_controls.m_cameraTabs->AddTab(bitmap, QString(), -1, -1);
    // Selected by bitmap id and not by position, so the order of the tabs does not matter.
    m_controls.m_cameraTabs->SelectTabByBitmapId(tabs.selected);
}

// The filter is applied before the tiles are rebuilt, and the highlight comes last so that it
// lands on the new tiles.
void CamerasPanel::refreshCameraState()
{
    m_library.ApplyCameraFilter();
    m_library.RebuildTiles();
    m_library.HighlightActiveTabItems();
}

void CamerasPanel::showCameraControls(bool cameraSwitch, bool addCameraStrip)
{
    if (m_controls.m_cameraSwitch)
        m_controls.m_cameraSwitch->setVisible(cameraSwitch);
    if (m_controls.m_cameraTabs)
        m_controls.m_cameraTabs->setVisible(addCameraStrip);
}

void CamerasPanel::setPlayerTabText(const QString &text)
{
    controls::CSkinProjectTab *strip = m_controls.m_projectTabs.get();
    if (!strip)
        return;
    const int index = strip->FindTabById(m_tabs.tabs().PlayerTabId());
    // A negative index means the strip has no player tab; its texts then stay as they are.
    if (index >= 0)
        strip->SetTabText(index, text);
}

void CamerasPanel::swapPreviewWindows(int camera)
{
    CMpegPlayerAdv *player = m_host.previewPlayer();
    if (!player)
        return;
    (void)player->GetState(CMpegPlayerAdv::kStopWaitMs);
    m_source.SetVideoStream(camera);
    // A full-screen window takes precedence over the first camera's window as the place for the
    // selected camera.
    QWidget *main = m_host.fullScreenVideoWindow();
    if (!main)
        main = m_host.cameraVideoWindow(0);
    player->SetVideoWindow(main, m_controls.selectedCamera());
    // The extra view gets the other camera: with 1 selected the main window shows 1 and this one
    // 0.
    if (CDialogCameraExtraView *extraView = m_host.cameraExtraView())
        player->SetVideoWindow(extraView->GetVideoArea(), m_controls.selectedCamera() == 0 ? 1 : 0);
}

// Switches the editing player and the timeline control to the camera's stream, then brings the
// slider, stop position, time format and camera tools in line. Does nothing without a loaded
// source.
void CamerasPanel::switchEditingCamera(int camera)
{
    CMpegPlayerAdv *player = m_source.GetEditingPlayer();
    if (!player || !m_source.Source().loaded)
        return;
    // Noted before anything changes, since the timeline control is taken out of its playing state
    // and must be put back into it only if it was playing.
    const bool playing = player->GetState(CMpegPlayerAdv::kStopWaitMs) == DSUtils::CDSPlayer::kStateRunning;
    m_source.SetVideoStream(camera);
    m_host.attachVideoWindows();
    m_host.clearSliderConfig();
    // The stream is changed while the control is neither playing nor active; both states are then
    // restored in reverse order.
    if (ISliderControl *control = m_host.timelineControl()) {
        if (playing)
            control->SetPlaying(false);
        control->MakeActive(false);
        (void)control->SetVideoStream(camera);
        control->MakeActive(true);
        if (playing)
            control->SetPlaying(true);
    }
    m_host.reloadSliderConfig();
    // Keeps the stop position within the length of the source.
    player->ClampStopPosition(m_source.Source().length);
    // With -1 no camera is chosen: the time format goes to 0 and the camera tools are disabled.
    // Cameras 0 and 1 get the initial time format and the tools.
    const bool hasCamera = camera != -1;
    if (hasCamera)
        m_host.setInitialTimeFormat();
    else
        m_host.switchTimeFormat(0);
    m_host.enableCameraTools(hasCamera);
}

} // namespace shell
