/*
 * Shows the choice of video renderer and AVI demultiplexer and copies the playback settings to and
 * from a preferences record. Fill puts a record on the page and Write reads it back; clicks reach
 * WindowProc, which uses the same setters as Fill. Renderer and demultiplexer live in m_renderer
 * and m_demuxer, with the radios only mirroring them. The two remaining flags live in hidden check
 * boxes, so they can be set only after OnInitDialog has created those.
 */
#include "prefs/CPlaybackSettingsDialog.h"

#include "prefs/PageLook.h"

#include "controls/CSkinButton.h"
#include "controls/CSkinCheckButton.h"
#include "controls/CSkinStatic.h"
#include "core/FileNameUtils.h"
#include "core/InterfaceLanguage.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Messages.h"

#include <QWidget>

using namespace platform::ui;
namespace look = prefs::look;

namespace {

// The renderer radios in value order, 22 pixels apart from y 33; the demultiplexer block follows
// the last of them.
constexpr int kRendererIds[] = {CPlaybackSettingsDialog::kDefaultRendererId, CPlaybackSettingsDialog::kVmr7Id,
                                CPlaybackSettingsDialog::kVmr9Id, CPlaybackSettingsDialog::kEvrId};
// Equals 33 + 4 * 22, the row after the last renderer radio. Another renderer would need this
// moved down by 22, and the reset button follows it.
constexpr int kDemuxerBlockTop = 121;

} // namespace

CPlaybackSettingsDialog::CPlaybackSettingsDialog(IPreferencesHost *host, QWidget *parent)
    : CDialogBGColor(kTemplateId, kKind, host, parent)
{}

// Creates the controls as Qt children of w, which deletes them, and then brings them in line with
// the stored values.
bool CPlaybackSettingsDialog::OnInitDialog()
{
    CDialogBGColor::OnInitDialog();
    QWidget *w = GetWidget();
    const LOGFONTW font = MakeLogFont(QStringLiteral("Arial"), -12);
    const LOGFONTW bold = MakeLogFont(QStringLiteral("Arial"), -12, FW_BOLD);

    const auto label = [&](int id, const QRect &rect) {
        auto *l = new controls::CSkinStatic(w);
        l->Create(QString(), rect, id);
        l->SetFont(&bold);
        l->SetBkColor(look::kPageColor, true);
        l->SetTextColor(look::kCaptionColor);
        l->SetSingleLine(true);
        return l;
    };
    const auto radio = [&](int id, int top) {
        auto *r = new controls::CSkinRadioButton(w);
        r->Create(QString(), QRect(30, top, 503, 19), id);
        (void)r->SetBitmap(489, true);
        // Restores the full row width after the bitmap, so the caption has room.
        r->resize(503, 19);
        r->SetFont(&font);
        r->SetTextAlign(TA_LEFT);
        r->SetBkColor(look::kPageColor);
        r->SetTextColor(look::kCaptionColor);
        r->SetHoverTextColor(look::kCaptionColor);
        r->SetPressedTextColor(look::kCaptionColor);
        r->SetDisabledTextColor(look::kDisabledCaptionColor);
        return r;
    };
    // Makes a check box the user does not see. It serves as the store of its flag, so removing it
    // would make Fill lose the value and Write put 0 in the record.
    const auto hiddenCheck = [&](int id) {
        auto *c = new controls::CSkinCheckButton(w);
        c->Create(QString(), QRect(0, 0, 503, 19), id, false);
        (void)c->SetBitmap(414, true);
        c->resize(503, 19);
        c->SetFont(&font);
        c->hide();
        return c;
    };

    m_rendererLabel = label(kRendererLabelId, QRect(16, 11, 503, 19));
    // Gives y 33, 55, 77 and 99. The index is the renderer value itself, which SetVideoRenderer
    // and WindowProc rely on.
    for (int i = 0; i < 4; ++i)
        m_renderers[i] = radio(kRendererIds[i], 33 + 22 * i);
    m_demuxerLabel = label(kDemuxerLabelId, QRect(16, kDemuxerBlockTop + 22, 503, 19));
    m_makerSplitter = radio(kMakerSplitterId, kDemuxerBlockTop + 44);
    m_systemSplitter = radio(kSystemSplitterId, kDemuxerBlockTop + 66);

    m_reset = new controls::CSkinButton(w);
    m_reset->Create(QString(), QRect(16, kDemuxerBlockTop + 110, 224, 32), kResetId);
    (void)m_reset->SetBitmap(407, true);
    m_reset->move(16, kDemuxerBlockTop + 110);
    m_reset->SetFont(&font);
    m_reset->SetTextColor(look::kCaptionColor);
    m_reset->SetHoverTextColor(look::kCaptionColor);
    m_reset->SetPressedTextColor(look::kCaptionColor);
    m_reset->SetDisabledTextColor(look::kDisabledCaptionColor);

    m_restoreFrames = hiddenCheck(kRestoreFramesId);
    m_playCutOut = hiddenCheck(kPlayCutOutId);

    // Passing the members back in checks the matching radios, so values set before the controls
    // existed appear now.
    SetVideoRenderer(m_renderer);
    SetAviDemuxer(m_demuxer);
    SetTexts();
    return true;
}

void CPlaybackSettingsDialog::SetTexts()
{
    // The label stands for all the controls, since OnInitDialog creates every one before it calls
    // this.
    if (!m_rendererLabel)
        return;
    m_rendererLabel->SetText(GetLocalizedString("spl_video_renderer", "Video Renderer"));
    m_renderers[0]->SetWindowText(GetLocalizedString("spl_vr_default", "Default"));
    m_renderers[1]->SetWindowText(GetLocalizedString("spl_vr_vmr7", "VMR-7"));
    m_renderers[2]->SetWindowText(GetLocalizedString("spl_vr_vmr9", "VMR-9"));
    m_renderers[3]->SetWindowText(GetLocalizedString("spl_vr_evr", "EVR"));
    m_demuxerLabel->SetText(GetLocalizedString("spl_avi_demuxer", "AVI Demultiplexer"));
    m_makerSplitter->SetWindowText(GetLocalizedString("spl_avi_korvane", "Korvane AVI Splitter"));
    m_systemSplitter->SetWindowText(GetLocalizedString("spl_avi_microsoft", "Microsoft AVI Splitter"));
    m_reset->SetWindowText(ToUpperCase(GetLocalizedString("spl_reset_to_defaults", "Reset to Defaults")));
    m_restoreFrames->SetWindowText(
        GetLocalizedString("spl_restore_frames_with_errors_avc", "Restore frames with errors on AVC video"));
    m_playCutOut->SetWindowText(
        GetLocalizedString("spl_play_intervals_marked_as_cut_out", "Play intervals marked as cut out"));
    if (QWidget *w = GetWidget())
        w->update();
}

void CPlaybackSettingsDialog::SetVideoRenderer(int value)
{
    // Values outside 1 to 3 become 0, the default renderer: 3 stays 3, while 4 and -1 both give 0.
    // The member is set even when there are no radios yet.
    m_renderer = value >= 1 && value <= 3 ? value : 0;
    for (int i = 0; i < 4; ++i)
        if (m_renderers[i])
            m_renderers[i]->SendMessage(BM_SETCHECK, i == m_renderer ? BST_CHECKED : BST_UNCHECKED);
}

void CPlaybackSettingsDialog::SetAviDemuxer(int value)
{
    // Only 1 selects the first splitter radio; any other value is stored as 0 and selects the
    // second. The two radios are always set to opposite states.
    m_demuxer = value == 1 ? 1 : 0;
    if (m_makerSplitter)
        m_makerSplitter->SendMessage(BM_SETCHECK, m_demuxer == 1 ? BST_CHECKED : BST_UNCHECKED);
    if (m_systemSplitter)
        m_systemSplitter->SendMessage(BM_SETCHECK, m_demuxer == 1 ? BST_UNCHECKED : BST_CHECKED);
}

// Gives false while the check box does not exist.
bool CPlaybackSettingsDialog::GetRestoreFramesWithErrorAVC() const
{
    return m_restoreFrames && m_restoreFrames->GetCheck() == BST_CHECKED;
}

void CPlaybackSettingsDialog::SetRestoreFramesWithErrorAVC(bool on)
{
    if (m_restoreFrames)
        m_restoreFrames->SendMessage(BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED);
}

bool CPlaybackSettingsDialog::GetPlayIntervalsMarkedAsCutOut() const
{
    return m_playCutOut && m_playCutOut->GetCheck() == BST_CHECKED;
}

void CPlaybackSettingsDialog::SetPlayIntervalsMarkedAsCutOut(bool on)
{
    if (m_playCutOut)
        m_playCutOut->SendMessage(BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED);
}

// The setters correct renderer and demultiplexer values that are out of range, so a later Write
// may return other numbers than the record held. Any nonzero flag counts as on.
void CPlaybackSettingsDialog::Fill(const prefs::PlaybackPreferences &record)
{
    SetVideoRenderer(record.m_VideoRenderer);
    SetAviDemuxer(record.m_AviDemuxer);
    SetRestoreFramesWithErrorAVC(record.m_RestoreFramesWithErrorAVC != 0);
    SetPlayIntervalsMarkedAsCutOut(record.m_PlayIntervalsMarkedAsCutOut != 0);
}

// Flags are written as exactly 1 or 0, so a flag that came in as 5 goes back as 1.
void CPlaybackSettingsDialog::Write(prefs::PlaybackPreferences &record) const
{
    record.m_VideoRenderer = GetVideoRenderer();
    record.m_RestoreFramesWithErrorAVC = GetRestoreFramesWithErrorAVC() ? 1 : 0;
    record.m_PlayIntervalsMarkedAsCutOut = GetPlayIntervalsMarkedAsCutOut() ? 1 : 0;
    record.m_AviDemuxer = GetAviDemuxer();
}

// Changes the page only; a record gets these values at the next Write.
void CPlaybackSettingsDialog::OnReset()
{
    SetRestoreFramesWithErrorAVC(false);
    SetPlayIntervalsMarkedAsCutOut(false);
    SetVideoRenderer(0);
    SetAviDemuxer(kDefaultAviDemuxer);
}

LRESULT CPlaybackSettingsDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only the control id is looked at, not the notification code in the high word.
    if (message == WM_COMMAND) {
        const int id = LOWORD(wParam);
        if (id == kResetId) {
            OnReset();
            return 0;
        }
        for (int i = 0; i < 4; ++i) {
            if (id == kRendererIds[i]) {
                // The setter updates all four radios, which unchecks the one chosen before.
                SetVideoRenderer(i);
                return 0;
            }
        }
        if (id == kMakerSplitterId || id == kSystemSplitterId) {
            SetAviDemuxer(id == kMakerSplitterId ? 1 : 0);
            return 0;
        }
    }
    return CDialogBGColor::WindowProc(message, wParam, lParam);
}
