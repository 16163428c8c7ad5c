#pragma once

#include "prefs/CDialogBGColor.h"
#include "prefs/PrefsIds.h"
#include "prefs/PreferencePageRecords.h"

namespace controls {
class CSkinButton;
class CSkinCheckButton;
class CSkinRadioButton;
class CSkinStatic;
} // namespace controls

// The Playback page: the preview's video renderer and the AVI demultiplexer, and two playback
// options it carries without showing them. Its owner fills it when it is shown and takes the values
// back when it is hidden. GUI thread only.
class CPlaybackSettingsDialog : public CDialogBGColor
{
public:
    static constexpr int kTemplateId = prefs::playbackPage::kTemplateId;
    static constexpr int kKind = 3;

    // Control ids.
    static constexpr int kRendererLabelId = prefs::playbackPage::kRendererLabelId;
    static constexpr int kDefaultRendererId = prefs::playbackPage::kDefaultRendererId;
    static constexpr int kVmr7Id = prefs::playbackPage::kVmr7Id;
    static constexpr int kVmr9Id = prefs::playbackPage::kVmr9Id;
    static constexpr int kEvrId = prefs::playbackPage::kEvrId;
    static constexpr int kDemuxerLabelId = prefs::playbackPage::kDemuxerLabelId;
    static constexpr int kSystemSplitterId = prefs::playbackPage::kSystemSplitterId;
    static constexpr int kMakerSplitterId = prefs::playbackPage::kMakerSplitterId;
    static constexpr int kResetId = prefs::playbackPage::kResetId;
    static constexpr int kRestoreFramesId = prefs::playbackPage::kRestoreFramesId;
    static constexpr int kPlayCutOutId = prefs::playbackPage::kPlayCutOutId;

    static QString PageKey() { return QStringLiteral("PLAYBACK_PREFERENCES"); }
    // The demultiplexer taken when none is stored and by Reset: the maker's on the systems this
    // program runs on.
    static constexpr int kDefaultAviDemuxer = 1;

    explicit CPlaybackSettingsDialog(IPreferencesHost *host, QWidget *parent = nullptr);

    // 1, 2 or 3 for VMR-7, VMR-9 or EVR, else 0. Any value but 1, 2 and 3 selects "Default".
    int GetVideoRenderer() const { return m_renderer; }
    void SetVideoRenderer(int value);
    // 1 the maker's splitter, else 0; any value but 1 selects the system's.
    int GetAviDemuxer() const { return m_demuxer; }
    void SetAviDemuxer(int value);
    bool GetRestoreFramesWithErrorAVC() const;
    void SetRestoreFramesWithErrorAVC(bool on);
    bool GetPlayIntervalsMarkedAsCutOut() const;
    void SetPlayIntervalsMarkedAsCutOut(bool on);

    // The controls from the section's record, or into it.
    void Fill(const prefs::PlaybackPreferences &record);
    void Write(prefs::PlaybackPreferences &record) const;

    void OnLanguageChanged() override { SetTexts(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool OnInitDialog() override;

private:
    void SetTexts();
    void OnReset();

    int m_renderer = 0;
    int m_demuxer = kDefaultAviDemuxer;
    controls::CSkinStatic *m_rendererLabel = nullptr;
    controls::CSkinStatic *m_demuxerLabel = nullptr;
    controls::CSkinRadioButton *m_renderers[4] = {};
    controls::CSkinRadioButton *m_makerSplitter = nullptr;
    controls::CSkinRadioButton *m_systemSplitter = nullptr;
    controls::CSkinCheckButton *m_restoreFrames = nullptr;
    controls::CSkinCheckButton *m_playCutOut = nullptr;
    controls::CSkinButton *m_reset = nullptr;
};
