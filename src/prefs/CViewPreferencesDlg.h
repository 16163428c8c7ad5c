#pragma once

#include "prefs/CheckBoxPage.h"
#include "prefs/PrefsIds.h"
#include "prefs/PreferencePageRecords.h"

#include <array>

namespace controls {
class CSkinStatic;
} // namespace controls

// The View page: eleven on/off options of which panels and windows the interface shows (two of
// them shown, the others carried in hidden boxes) and the interface's three text colours, each a
// swatch that opens the colour chooser. Its owner fills it from the section's record when it is
// shown and takes the values back when it is hidden. GUI thread only.
class CViewPreferencesDlg : public prefs::CheckBoxPage<prefs::ViewPreferences>
{
public:
    static constexpr int kTemplateId = prefs::viewPage::kTemplateId;
    static constexpr int kKind = 6;
    static constexpr int kResetId = prefs::viewPage::kResetId;
    static constexpr int kCollapseCutOutIntervalsId = prefs::viewPage::kCollapseCutOutIntervalsId;
    static constexpr int kShowMediaLibraryId = prefs::viewPage::kShowMediaLibraryId;
    static constexpr int kShowTutorialId = prefs::viewPage::kShowTutorialId;
    static constexpr int kColorHeadingId = prefs::viewPage::kColorHeadingId;
    // The swatches of the main, highlighted and information-panel colours.
    static constexpr const int (&kSwatchIds)[3] = prefs::viewPage::kSwatchIds;

    static QString PageKey() { return QStringLiteral("VIEW_PREFERENCES"); }

    explicit CViewPreferencesDlg(IPreferencesHost *host, QWidget *parent = nullptr);

    bool GetCollapseCutOutIntervals() const { return GetOption(kCollapseCutOutIntervalsId); }
    void SetCollapseCutOutIntervals(bool on) { SetOption(kCollapseCutOutIntervalsId, on); }
    void SetShowTutorial(bool on) { SetOption(kShowTutorialId, on); }

    // Main, highlighted, information panel.
    std::array<COLORREF, 3> GetTextColors() const { return m_colors; }
    void SetTextColors(COLORREF main, COLORREF highlighted, COLORREF informationPanel);

    // The boxes and the colours.
    void Fill(const prefs::ViewPreferences &record) override;
    void Write(prefs::ViewPreferences &record) const override;
    void OnResetToDefaults() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool OnInitDialog() override;
    void OnPaint(QPainter &painter) override;
    void SetTexts() override;

private:
    void ChooseSwatchColor(int index);

    std::array<COLORREF, 3> m_colors{0xE6E6E6, 0x32A4FB, 0x7E7E7E};
    std::array<QWidget *, 3> m_swatches{};
    std::array<controls::CSkinStatic *, 3> m_colorLabels{};
    controls::CSkinStatic *m_colorHeading = nullptr;
};
