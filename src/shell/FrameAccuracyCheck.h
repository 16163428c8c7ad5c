#pragma once

#include "platform/base/Guid.h"
#include "platform/base/HResult.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

struct AM_MEDIA_TYPE;
class QWidget;

namespace platform::graph {
class IModuleConfig;
}

// Whether frame-accurate cutting can decode and re-encode a source's video: the capability
// checker component is asked, its usable codecs and chosen pair are read back, and the user is
// warned when it cannot be done. GUI thread.

// One usable codec as the checker lists it.
struct FrameAccuracyFilter
{
    std::int32_t kind = 0;
    GUID classId;
    QString name;
    std::int32_t role = 0;
};

// The reason the warning gives for a verdict, and whether it offers the preferences.
struct FrameAccuracyReason
{
    QString key;
    QString defaultText;
    bool offerPreferences = true;
};
FrameAccuracyReason GetFrameAccuracyReason(HRESULT verdict);

// The warning's text for a verdict and the video's format name (the question included when the
// reason offers the preferences).
QString FrameAccuracyWarningText(HRESULT verdict, const QString &formatName);
// Shows the warning (caption "Clipwright"): Yes and No with the question, else OK; true when the
// user asked for the preferences.
bool ShowFrameAccuracyWarning(QWidget *owner, HRESULT verdict, const QString &formatName);

// What a check is given.
struct FrameAccuracyCheckRequest
{
    // False when the edited video's format is not one frame-accurate cutting supports.
    bool formatSupported = false;
    QString sourcePath;
    // The source's video media type; null for none.
    const AM_MEDIA_TYPE *videoType = nullptr;
    QString logFolder;
    QString componentsKey;
    QString componentProfile;
    // The Smart Mode Settings page's codec preferences (list 1: decoders, list 0: encoders).
    QString preferenceText1;
    QString preferenceText0;
    // The video's format name, for the warning.
    QString formatName;
};

struct FrameAccuracyCheckResult
{
    bool possible = false;
    std::vector<FrameAccuracyFilter> filters;
    // The chosen decoder and encoder; kept as it was unless a check succeeded and gave one.
    QString description;
    // The verdict of the check command (S_OK before it ran).
    HRESULT verdict = S_OK;
};

// Makes the checker; the default creates it through the component loader for the application.
using FrameAccuracyCheckerFactory = std::function<HRESULT(platform::graph::IModuleConfig **checker)>;
HRESULT CreateFrameAccuracyChecker(platform::graph::IModuleConfig **checker);

// The check at load: E_POINTER without a supported format or a media type, E_FAIL when the
// checker cannot be made; a negative verdict makes the result not possible, shows the warning
// (openPreferences runs when the user asks for them) and answers 0; otherwise the result of
// reading the description.
HRESULT CheckFormatEncoderCapability(const FrameAccuracyCheckRequest &request, FrameAccuracyCheckResult &result,
                                     QWidget *owner, const std::function<void()> &openPreferences,
                                     const FrameAccuracyCheckerFactory &factory = CreateFrameAccuracyChecker);
