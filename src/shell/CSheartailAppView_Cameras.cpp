#include "shell/CSheartailAppView.h"
#include "shell/panels/PreviewPanel.h"

#include "core/CLogger.h"
#include "core/FileNameUtils.h"
#include "core/FileSystemUtils.h"
#include "core/Globals.h"
#include "dialogs/CDialogCameraExtraView.h"
#include "dialogs/CDialogOpenSourceFile.h"
#include "dialogs/CDlgSmallWnd.h"
#include "editing/SourceSwitch.h"
#include "timeline/CTimelinesXml.h"

#include "platform/ui/MessageBox.h"

#include <QFileInfo>
#include <QWidget>

// The two cameras of a recording: the camera switch and the add-camera strip, linking a second
// camera file, switching cameras in the preview, in an edited pair and in a two-stream file, and
// the active-camera marks of the media files.

void CSheartailAppView::UpdateCameraSwitchButtons()
{
    bool showStrip = false;
    std::int32_t &visible = GetSourceSwitchState().cameraSwitchVisible;
    switch (GetPlayingPlayer()) {
    case 0: {
        const MediaLibraryItemInfo *item = FindMediaFileById(m_preview->ItemId());
        visible = item && item->m_partner ? 1 : 0;
        if (item && !item->m_partner && item->m_probe.IsTwoCameraFileName() && m_tabs.IsPlayerTabActive()) {
            SetCameraAddTabs(item->m_path);
            showStrip = true;
        }
        break;
    }
    case 1: {
        CTimelinesXml reader;
        KVN_TimeLine timeline;
        visible = reader.LoadFile(m_source.path) == S_OK && SUCCEEDED(reader.ReadTimeline(timeline)) &&
                          timeline.groupCount() > 1
                      ? 1
                      : 0;
        break;
    }
    default: visible = 0; break;
    }
    if (m_controls.m_cameraSwitch)
        m_controls.m_cameraSwitch->setVisible(visible != 0);
    if (m_controls.m_cameraTabs)
        m_controls.m_cameraTabs->setVisible(showStrip);
    UpdateMediaLibraryButtons();
    Invalidate();
}

void CSheartailAppView::MarkActiveCameraFiles()
{
    ApplyCameraFilter();
}

void CSheartailAppView::RefreshCameraState()
{
    MarkActiveCameraFiles();
    RebuildMediaLibraryTiles();
    highlightActiveTabItems();
}

void CSheartailAppView::ShowCameraVideoWindow(int camera, bool show)
{
    if (QWidget *window = GetCameraVideoWindow(camera))
        window->setVisible(show);
}

void CSheartailAppView::ShowCameraExtraView(bool show)
{
    if (!m_cameraExtraView || !m_cameraExtraView->GetWidget())
        return;
    m_cameraExtraView->GetWidget()->setVisible(show && m_options.m_ExtraCamShow == 1);
}

void CSheartailAppView::LinkSecondCameraFile()
{
    if (m_tabs.ActiveTabId() != m_tabs.PlayerTabId())
        return;
    CMediaLibraryCtrlThumbnails *library = GetMediaLibraryControl();
    const MediaLibraryItemInfo *selected = library ? library->GetItemInfo(library->GetFirstSelectedIndex()) : nullptr;
    if (selected)
        linkSecondCameraFileTo(selected->GetItemId());
}

void CSheartailAppView::linkSecondCameraFileTo(std::int32_t itemId)
{
    const MediaLibraryItemInfo *selected = FindMediaFileById(itemId);
    if (!selected)
        return;
    // A file an editing tab uses keeps its single camera.
    for (const auto &[tab, ids] : m_tabs.AllItemIds()) {
        if (tab != m_tabs.PlayerTabId() && std::find(ids.begin(), ids.end(), itemId) != ids.end()) {
            CDlgOK box(GetWidget());
            box.m_strMessage = GetLocalizedString(
                QStringLiteral("spl_unable_to_link_second_camera"),
                QStringLiteral("\n\nUnable to link second camera file,\nbecause current file referenced in editing "
                               "project!\nPlease remove the file from the project!"));
            box.DoModal();
            return;
        }
    }
    const QString ext = QFileInfo(selected->m_path).suffix();
    const QString filter = QStringLiteral("Second File (*.%1)|*.%1|All files (*.*)|*.*||").arg(ext);
    CDialogOpenSourceFile dialog(true, QString(), selected->m_probe.GetSecondCameraFile(), 0x801204, filter,
                                 GetWidget());
    if (dialog.DoModal() != IDOK || dialog.GetPathName().isEmpty())
        return;
    const QString chosen = dialog.GetPathName();
    // The dialog's loop may have changed the list: the item is looked up again by its id.
    MediaLibraryItemInfo *item = FindMediaFileById(itemId);
    if (!item)
        return;
    HRESULT hr = S_OK;
    CMediaTypeChecker probe(chosen, item->m_probe.GetFileType(), &hr, g_ComponentProfile, GetComponentsRegistryPath(),
                            0, 3);
    probe.ReleaseGraph();
    if (FAILED(hr) || probe.GetFileType() == 0) {
        g_Logger << u"LinkSecondCameraFile: " << chosen << u" cannot be read\r\n";
        ShowUnsupportedFileMessage(chosen);
        return;
    }
    if (!item->m_partner) {
        MediaLibraryItemInfo partner;
        partner.SetItemId(GetFreeMediaFileId());
        partner.m_indexWanted = 0;
        const auto at = std::find_if(mediaLibraryItems().begin(), mediaLibraryItems().end(),
                                     [item](const MediaLibraryItemInfo &other) { return &other == item; });
        MediaLibraryItemInfo &added = *mediaLibraryItems().insert(at, partner);
        item->m_partner = &added;
        added.m_partner = item;
    }
    MediaLibraryItemInfo *partner = item->m_partner;
    partner->m_flag = 0;
    partner->m_path = chosen;
    partner->m_probe = probe;
    partner->m_fileSize = QFileInfo(chosen).size();
    GetSourceSwitchState().hasTwoCameraItem = true;
    if (CMediaLibraryCtrlThumbnails *library = GetMediaLibraryControl())
        library->UpdateCameraBadges(item->GetItemId());
    PreviewSelectedMediaLibraryItem();
}

void CSheartailAppView::SwitchCamera(int camera)
{
    if (refuseWhileSourceChanges("SwitchCamera"))
        return;
    if (m_controls.m_cameraSwitch)
        m_controls.m_cameraSwitch->SetCurSel(camera);
    if (MediaLibraryItemInfo *previewed = FindMediaFileById(GetPreviewItemId());
        previewed && !editing::PathNamesCamera(previewed->m_path, camera) && previewed->m_partner) {
        m_preview->SetItemId(previewed->m_partner->GetItemId());
        if (m_controls.m_projectTabs) {
            const int index = m_controls.m_projectTabs->FindTabById(m_tabs.PlayerTabId());
            if (index >= 0)
                m_controls.m_projectTabs->SetTabText(index, QFileInfo(previewed->m_partner->m_path).fileName());
        }
    }
    GetSourceSwitchState().cameraSwitchInProgress = true;
    if (m_previewPlayer) {
        swapPreviewCameraWindows(camera);
        RefreshCameraState();
    } else if (HasTwoCameraItem()) {
        switchEditingCamera(camera);
        RefreshCameraState();
    } else {
        // A two-stream file.
        ChangeEditingStream(0, m_source.videoStream, camera);
    }
    GetSourceSwitchState().cameraSwitchInProgress = false;
    if (m_cameraExtraView && m_cameraExtraView->GetWidget())
        m_cameraExtraView->GetWidget()->update();
}

void CSheartailAppView::swapPreviewCameraWindows(int camera)
{
    CMpegPlayerAdv *player = m_previewPlayer.get();
    if (!player)
        return;
    (void)player->GetState(CMpegPlayerAdv::kStopWaitMs);
    m_source.videoStream = camera;
    QWidget *main = layoutState()->fullScreen != 0 ? GetFullScreenVideoWindow() : nullptr;
    if (!main)
        main = GetCameraVideoWindow(0);
    player->SetVideoWindow(main, GetCameraTabIndex());
    if (m_cameraExtraView)
        player->SetVideoWindow(m_cameraExtraView->GetVideoArea(), IsFirstCameraSelected() ? 1 : 0);
}

void CSheartailAppView::switchEditingCamera(int camera)
{
    CMpegPlayerAdv *player = editingPlayerOwner().get();
    if (!player || !m_source.loaded)
        return;
    const bool playing = player->GetState(CMpegPlayerAdv::kStopWaitMs) == DSUtils::CDSPlayer::kStateRunning;
    m_source.videoStream = camera;
    AttachVideoWindows();
    SetSliderConfig(nullptr);
    if (ISliderControl *control = TimelineControl()) {
        if (playing)
            control->SetPlaying(false);
        control->MakeActive(false);
        (void)control->SetVideoStream(camera);
        control->MakeActive(true);
        if (playing)
            control->SetPlaying(true);
    }
    RefreshSliderConfigInterface();
    ApplyTimelineControlOption();
    InitSourceLength();
    player->ClampStopPosition(m_source.length);
    const bool hasCamera = camera != -1;
    if (hasCamera)
        SetInitialTimeFormat();
    else
        SwitchTimeFormat(0);
    if (QWidget *shot = GetDlgItem(1229))
        shot->setEnabled(hasCamera);
    EnableFrameThumbnails(hasCamera);
    InitFACapability();
}
