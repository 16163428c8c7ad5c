/*
 * Supplies what is needed to paint the panel's captions: a fixed table of keys, texts and
 * positions, and a font and upward shift chosen by language name. Names are matched in upper case,
 * and no state is kept between calls.
 */
#include "shell/InformationCaptions.h"

namespace shell {

std::span<const InformationCaption> InformationCaptionTable()
{
    // Static storage keeps the returned span valid after the call.
    static constexpr InformationCaption kCaptions[] = {
        {"spl_file_inf", "File:", false, 9},        {"spl_duration", "Duration:", false, 36},
        {"spl_byte_size", "Byte size:", false, 63}, {"spl_video_inf", "Video:", false, 91},
        {"spl_audio_inf", "Audio:", false, 119},    {"spl_file_inf", "File:", true, 5},
        {"spl_size_info", "Size:", true, 33},       {"spl_selection", "Selection:", true, 61},
    };
    return kCaptions;
}

LOGFONTW InformationCaptionFont(const QString &languageName, const std::optional<LOGFONTW> &frameMenuFont)
{
    // This test comes first, so with a menu font "RUSSIAN" gets that font, and the Russian and
    // Chinese choices below apply only without one. An empty name is treated like English.
    if (!languageName.isEmpty() && languageName != QStringLiteral("ENGLISH") && frameMenuFont)
        return *frameMenuFont;
    LOGFONTW font;
    if (languageName.contains(QStringLiteral("RUSSIAN"))) {
        font.lfFaceName = QStringLiteral("Arial");
        font.lfHeight = 12;
        font.lfWeight = 600;
    } else {
        font.lfFaceName = QStringLiteral("Verdana");
        font.lfHeight = languageName.contains(QStringLiteral("CHINESE")) ? -12 : -9;
        font.lfWeight = FW_BOLD;
    }
    font.lfCharSet = RUSSIAN_CHARSET;
    font.lfQuality = PROOF_QUALITY;
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    return font;
}

int InformationCaptionLift(const QString &languageName)
{
    return languageName.contains(QStringLiteral("CHINESE")) ? 2 : 0;
}

} // namespace shell
