#pragma once

#include "prefs/CDialogBGColor.h"
#include "prefs/PrefsIds.h"
#include "prefs/PreferencePageRecords.h"

#include <array>
#include <vector>

namespace controls {
class CSkinButton;
class CSkinCheckButton;
class CSkinStatic;
} // namespace controls

// The View page: eleven on/off options of which panels and windows the interface shows (two of
// them shown, the others carried in hidden boxes) and the interface's three text colours, each a
// swatch that opens the colour chooser. Its owner fills it when it is shown and takes the values
// back when it is hidden. GUI thread only.
class CViewPreferencesDlg : public CDialogBGColor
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

    // The option of the check box with that id; false for an id without one.
    bool GetOption(int id) const;
    void SetOption(int id, bool on);
    bool GetCollapseCutOutIntervals() const { return GetOption(kCollapseCutOutIntervalsId); }
    void SetCollapseCutOutIntervals(bool on) { SetOption(kCollapseCutOutIntervalsId, on); }
    void SetShowTutorial(bool on) { SetOption(kShowTutorialId, on); }

    // Main, highlighted, information panel.
    std::array<COLORREF, 3> GetTextColors() const { return m_colors; }
    void SetTextColors(COLORREF main, COLORREF highlighted, COLORREF informationPanel);

    // What the owner's fill and apply operations hand over.
    void Fill(const prefs::ViewPreferences &values);
    prefs::ViewPreferences Read() const;

    void OnResetToDefaults();

    void OnLanguageChanged() override { SetTexts(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool OnInitDialog() override;
    void OnPaint(QPainter &painter) override;

private:
    void SetTexts();
    void ChooseSwatchColor(int index);
    controls::CSkinCheckButton *Box(int id) const;

    std::array<COLORREF, 3> m_colors{0xE6E6E6, 0x32A4FB, 0x7E7E7E};
    std::vector<controls::CSkinCheckButton *> m_boxes; // in the order of the option table
    std::array<QWidget *, 3> m_swatches{};
    std::array<controls::CSkinStatic *, 3> m_colorLabels{};
    controls::CSkinStatic *m_colorHeading = nullptr;
    controls::CSkinButton *m_reset = nullptr;
};
