#pragma once

#include "platform/ui/Fonts.h"

#include <QString>

#include <optional>
#include <span>

namespace shell {

// One caption the view paints in its input/output panel: its localisation key, English text, and
// its y from the upper group's origin or from the output button's bottom.
struct InformationCaption
{
    const char *key;
    const char *text;
    bool belowOutputButton;
    int y;
};
std::span<const InformationCaption> InformationCaptionTable();

// The captions' font for the interface language's name: Arial 12 at weight 600 for Russian,
// else bold Verdana -12 for Chinese and -9 otherwise; the frame's menu font instead for any named
// language other than English when the frame has one.
LOGFONTW InformationCaptionFont(const QString &languageName, const std::optional<LOGFONTW> &frameMenuFont);
// How far the upper captions move up from the panel's origin for the language.
int InformationCaptionLift(const QString &languageName);

} // namespace shell
