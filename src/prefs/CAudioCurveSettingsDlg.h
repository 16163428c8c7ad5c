#pragma once

#include "prefs/CDialogBGColor.h"
#include "prefs/PrefsIds.h"

#include <QString>

namespace controls {
class CSkinButton;
class CSkinCheckButton;
class CSkinEditGeneral;
class CSkinStatic;
} // namespace controls

// The two waveform settings, read from the settings store at every call: whether the view follows
// the slider while a waveform is built (on when nothing is stored), and the folder of the peak
// files (the index folder, created when missing, when nothing is stored). Any thread.
bool GetAudioCurveFollowSlider();
QString GetAudioCurvePeaksFolder();

// The Audio Waveform page: writes its two settings itself, at once, when the user changes them.
// GUI thread only.
class CAudioCurveSettingsDlg : public CDialogBGColor
{
public:
    static constexpr int kTemplateId = prefs::audioCurve::kTemplateId;
    static constexpr int kKind = 4;

    // Control ids.
    static constexpr int kFollowSliderId = prefs::audioCurve::kFollowSliderId;
    static constexpr int kFolderLabelId = prefs::audioCurve::kFolderLabelId;
    static constexpr int kFolderBoxId = prefs::audioCurve::kFolderBoxId;
    static constexpr int kResetId = prefs::audioCurve::kResetId;
    static constexpr int kChangeId = prefs::audioCurve::kChangeId;
    static constexpr int kOpenId = prefs::audioCurve::kOpenId;

    explicit CAudioCurveSettingsDlg(IPreferencesHost *host, QWidget *parent = nullptr);

    QString GetFolderBoxText() const;

    void OnLanguageChanged() override { SetTexts(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool OnInitDialog() override;
    // Enter and Escape do nothing on the page.
    void OnOK() override {}
    void OnCancel() override {}

private:
    void SetTexts();
    void OnFollowSlider();
    void OnChange();
    void OnOpen();
    void OnReset();

    controls::CSkinCheckButton *m_follow = nullptr;
    controls::CSkinStatic *m_label = nullptr;
    controls::CSkinEditGeneral *m_folder = nullptr;
    controls::CSkinButton *m_reset = nullptr;
    controls::CSkinButton *m_change = nullptr;
    controls::CSkinButton *m_open = nullptr;
};
