#pragma once

#include "prefs/CDialogBGColor.h"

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
    static constexpr int kTemplateId = 404;
    static constexpr int kKind = 4;

    // Control ids.
    static constexpr int kFollowSliderId = 1191;
    static constexpr int kFolderLabelId = 1194;
    static constexpr int kFolderBoxId = 1192;
    static constexpr int kResetId = 1193;
    static constexpr int kChangeId = 1125;
    static constexpr int kOpenId = 1021;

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
