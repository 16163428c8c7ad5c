#pragma once

#include "prefs/CheckBoxPage.h"
#include "prefs/PrefsIds.h"
#include "prefs/PreferencePageRecords.h"

// The Control page: eighteen on/off options of trimming, indexing, projects, markers, screenshots
// and the media library, two of them shown, the others carried in hidden boxes. Its owner fills it
// from the section's record when it is shown and takes the values back when it is hidden. GUI
// thread only.
class CControlPreferencesDlg : public prefs::CheckBoxPage<prefs::ControlPreferences>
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

    bool GetSyncMedialibraryAndTimeline() const { return GetOption(kSyncMedialibraryAndTimelineId); }
    void SetSyncMedialibraryAndTimeline(bool on) { SetOption(kSyncMedialibraryAndTimelineId, on); }
};
