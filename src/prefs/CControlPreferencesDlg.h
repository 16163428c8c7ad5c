#pragma once

#include "prefs/CDialogBGColor.h"
#include "prefs/PrefsIds.h"
#include "prefs/PreferencePageRecords.h"

#include <vector>

namespace controls {
class CSkinButton;
class CSkinCheckButton;
} // namespace controls

// The Control page: eighteen on/off options of trimming, indexing, projects, markers, screenshots
// and the media library, two of them shown, the others carried in hidden boxes. Its owner fills it
// when it is shown and takes the values back when it is hidden. GUI thread only.
class CControlPreferencesDlg : public CDialogBGColor
{
public:
    static constexpr int kTemplateId = prefs::controlPage::kTemplateId;
    static constexpr int kKind = 7;
    static constexpr int kResetId = prefs::controlPage::kResetId;
    static constexpr int kAutoBackupProjectsId = prefs::controlPage::kAutoBackupProjectsId;
    static constexpr int kShowMessageAfterScreenshotId = prefs::controlPage::kShowMessageAfterScreenshotId;
    static constexpr int kSyncMedialibraryAndTimelineId = prefs::controlPage::kSyncMedialibraryAndTimelineId;

    static QString PageKey() { return QStringLiteral("CONTROL_PREFERENCES"); }

    explicit CControlPreferencesDlg(IPreferencesHost *host, QWidget *parent = nullptr);

    // The option of the check box with that id; false for an id without one.
    bool GetOption(int id) const;
    void SetOption(int id, bool on);
    bool GetSyncMedialibraryAndTimeline() const { return GetOption(kSyncMedialibraryAndTimelineId); }
    void SetSyncMedialibraryAndTimeline(bool on) { SetOption(kSyncMedialibraryAndTimelineId, on); }

    // What the owner's fill and apply operations hand over.
    void Fill(const prefs::ControlPreferences &values);
    prefs::ControlPreferences Read() const;

    void OnResetToDefaults();

    void OnLanguageChanged() override { SetTexts(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool OnInitDialog() override;

private:
    void SetTexts();
    controls::CSkinCheckButton *Box(int id) const;

    std::vector<controls::CSkinCheckButton *> m_boxes; // in the order of the option table
    controls::CSkinButton *m_reset = nullptr;
};
