#pragma once

#include "prefs/CDialogBGColor.h"
#include "prefs/PrefsIds.h"
#include "prefs/PreferencePageRecords.h"

#include <cstdint>

namespace controls {
class CSkinButton;
class CSkinEditGeneral;
class CSkinRadioButton;
class CSkinStatic;
} // namespace controls

// The GIF Export page: the frame-count mode of an animated GIF export and its three numbers. Its
// owner fills it when it is shown and takes the values back when it is hidden. GUI thread only.
class CGifExportSettingsDlg : public CDialogBGColor
{
public:
    static constexpr int kTemplateId = prefs::gifExport::kTemplateId;
    static constexpr int kKind = 10;

    // Control ids.
    static constexpr int kHeadingId = prefs::gifExport::kHeadingId;
    static constexpr int kEquidistantId = prefs::gifExport::kEquidistantId;
    static constexpr int kOverrideFpsId = prefs::gifExport::kOverrideFpsId;
    static constexpr int kKeepFpsId = prefs::gifExport::kKeepFpsId;
    static constexpr int kFramesCountLabelId = prefs::gifExport::kFramesCountLabelId;
    static constexpr int kFramesCountId = prefs::gifExport::kFramesCountId;
    static constexpr int kFrameDurationId = prefs::gifExport::kFrameDurationId;
    static constexpr int kFpsId = prefs::gifExport::kFpsId;
    static constexpr int kFrameDurationLabelId = prefs::gifExport::kFrameDurationLabelId;
    static constexpr int kFpsLabelId = prefs::gifExport::kFpsLabelId;
    static constexpr int kResetId = prefs::gifExport::kResetId;

    static QString PageKey() { return QStringLiteral("GIFEXPORT_PREFERENCES"); }

    explicit CGifExportSettingsDlg(IPreferencesHost *host, QWidget *parent = nullptr);

    // 0 equidistant frames, 1 override fps, 2 keep the original fps.
    int GetGifExportMode() const { return m_mode; }
    // 0 and 2 select their option, any other value "Override fps".
    void SetGifExportMode(int mode);
    // The boxes as decimal numbers: their leading digits, 0 for an empty box.
    std::int32_t GetMaxFrames() const;
    std::int32_t GetFrameDuration() const;
    std::int32_t GetFps() const;
    void SetMaxFrames(std::int32_t value);
    void SetFrameDuration(std::int32_t value);
    void SetFps(std::int32_t value);

    // The controls from the section's record, or into it.
    void Fill(const prefs::GifExportPreferences &record);
    void Write(prefs::GifExportPreferences &record) const;

    void OnLanguageChanged() override { SetTexts(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool OnInitDialog() override;

private:
    void SetTexts();
    void OnReset();
    std::int32_t BoxValue(const controls::CSkinEditGeneral *box) const;
    void SetBoxValue(controls::CSkinEditGeneral *box, std::int32_t value);

    int m_mode = 2;
    controls::CSkinStatic *m_heading = nullptr;
    controls::CSkinStatic *m_labels[3] = {};
    controls::CSkinRadioButton *m_modes[3] = {};
    controls::CSkinEditGeneral *m_maxFrames = nullptr;
    controls::CSkinEditGeneral *m_duration = nullptr;
    controls::CSkinEditGeneral *m_fps = nullptr;
    controls::CSkinButton *m_reset = nullptr;
};
