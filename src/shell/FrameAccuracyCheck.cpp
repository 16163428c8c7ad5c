/*
 * Asks a capability checker component whether a source's video can be cut frame-accurately, and
 * turns a refusal into a warning. CheckFormatEncoderCapability drives the whole exchange: it makes
 * the checker, sets its inputs, sends the check command, reads the codecs and then either warns
 * the user or reads the description, ending with the finish command. The checker is reached only
 * through parameters set and read on its configuration interface, so the order of these calls
 * matters. The warning functions work from the verdict code alone.
 */
#include "shell/FrameAccuracyCheck.h"

#include "contracts/EditEngineApi.h"
#include "contracts/SmartComponentsApi.h"
#include "core/ComponentLoader.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"

#include "platform/graph/Interfaces.h"
#include "platform/graph/MediaType.h"
#include "platform/ui/MessageBox.h"

#include <cstring>

namespace {

using platform::ByteRef;
using platform::Variant;
using platform::graph::IModuleConfig;

HRESULT setText(IModuleConfig &checker, const GUID &parameter, const QString &text)
{
    const Variant value(text);
    return checker.SetValue(&parameter, &value);
}

HRESULT setCommand(IModuleConfig &checker, std::int32_t command)
{
    const Variant value(command);
    return checker.SetValue(&editengine::CapabilityParam::Command, &value);
}

// Reads the usable codecs: their count, then that many records.
void readFilters(IModuleConfig &checker, std::vector<FrameAccuracyFilter> &filters)
{
    // The same parameter is read twice: with an empty variant for the count, then with a byte
    // block for the records themselves. If either read fails, the caller's list stays as it was; a
    // count of zero or less empties it.
    Variant count;
    if (FAILED(checker.GetValue(&editengine::CapabilityParam::Codecs, &count)))
        return;
    const std::int32_t n = count.toInt32();
    if (n <= 0) {
        filters.clear();
        return;
    }
    // The block below refers to this vector's memory, so the vector must keep its size and stay
    // alive until the second read has filled it.
    std::vector<editengine::CodecDescriptorRecord> records(static_cast<std::size_t>(n));
    Variant block(ByteRef{records.size() * sizeof(editengine::CodecDescriptorRecord), records.data()});
    if (FAILED(checker.GetValue(&editengine::CapabilityParam::Codecs, &block)))
        return;
    filters.resize(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const editengine::CodecDescriptorRecord &r = records[i];
        // The name stops at its terminator or at the end of its field, whichever comes first.
        std::size_t length = 0;
        while (length < std::size(r.name) && r.name[length] != 0)
            ++length;
        filters[i] = {r.kind, r.classId, QString::fromUtf16(r.name, static_cast<qsizetype>(length)), r.role};
    }
}

} // namespace

FrameAccuracyReason GetFrameAccuracyReason(HRESULT verdict)
{
    // Failure codes have the top bit set and are negative as signed numbers; the cast lets them
    // match the unsigned hexadecimal labels.
    switch (static_cast<std::uint32_t>(verdict)) {
    case 0x80040255:
        return {QStringLiteral("spl_err_apropriate_decoder_not_found"), QStringLiteral("An appropriate decoder not found."),
                true};
    case 0x80040216:
        return {QStringLiteral("spl_err_apropriate_encoder_not_found"), QStringLiteral("An appropriate encoder not found."),
                true};
    case 0x80070057:
        return {QStringLiteral("spl_err_system_configuration_inappropriate_for_trimming"),
                QStringLiteral("The system configuration is inappropriate for correct trimming."), false};
    case 0x8004020B:
        return {QStringLiteral("spl_err_windows_media_runtime_11_is_required"),
                QStringLiteral("Windows Media Runtime 11 is required.\nYou can get it by updating Windows Media Player to "
                               "version 11."),
                false};
    // Every other code lands here, so a verdict not listed above still gets a reason and the offer
    // of the preferences.
    default:
        return {QStringLiteral("spl_err_compatible_decoder_encoder_not_found"),
                QStringLiteral("Compatible decoder and encoder not found."), true};
    }
}

QString FrameAccuracyWarningText(HRESULT verdict, const QString &formatName)
{
    // The text is built in lines: the format, the reason, the mode used instead and, for some
    // reasons, a question. Verdict 0x80040255 gives all four, while 0x80070057 stops after the
    // third.
    const FrameAccuracyReason reason = GetFrameAccuracyReason(verdict);
    QString text = GetLocalizedString(QStringLiteral("spl_err_smart_trimming_is_not_possible_for_video_format"),
                                      QStringLiteral("Frame Accuracy(Smart Mode) is not possible for video format")) +
                   u' ' + formatName + QStringLiteral("\r\n");
    text += GetLocalizedString(reason.key, reason.defaultText) + QStringLiteral("\r\n");
    text += GetLocalizedString(QStringLiteral("spl_err_trimming_in_gop_mode"),
                               QStringLiteral("Trimming will be in GOP(K-Frame) mode."));
    if (reason.offerPreferences)
        text += QStringLiteral("\r\n") +
                GetLocalizedString(QStringLiteral("spl_err_would_you_like_to_open_preferences_window"),
                                   QStringLiteral("Would you like to open Preferences window to see filters settings?"));
    return text;
}

bool ShowFrameAccuracyWarning(QWidget *owner, HRESULT verdict, const QString &formatName)
{
    // The same flag that adds the question to the text also picks the buttons, so a Yes/No box
    // never appears without its question.
    const bool ask = GetFrameAccuracyReason(verdict).offerPreferences;
    const int answer = platform::ui::MessageBox(owner, FrameAccuracyWarningText(verdict, formatName), ProductCaption(),
                                                (ask ? MB_YESNO : MB_OK) | MB_ICONWARNING);
    return ask && answer == IDYES;
}

HRESULT CreateFrameAccuracyChecker(IModuleConfig **checker)
{
    ComponentLoadResult result(reinterpret_cast<void **>(checker));
    return CreateComponentInstance(ComponentRequest(g_ApplicationId, CLSID_FACapabilityChecker, IID_IModuleConfig),
                                   result);
}

HRESULT CheckFormatEncoderCapability(const FrameAccuracyCheckRequest &request, FrameAccuracyCheckResult &result,
                                     QWidget *owner, const std::function<void()> &openPreferences,
                                     const FrameAccuracyCheckerFactory &factory)
{
    // Both tests come before the checker is made, so an unsuitable request costs no component load
    // and leaves the result untouched.
    if (!request.formatSupported || !request.videoType)
        return E_POINTER;
    platform::ComPtr<IModuleConfig> checker;
    // An empty factory is tested first because calling an empty std::function throws. A factory
    // that reports success but gives no checker counts as a failure too.
    if (!factory || FAILED(factory(checker.put())) || !checker)
        return E_FAIL;

    // Empty texts are left unset, so that the checker keeps its own defaults.
    HRESULT hr = setText(*checker, editengine::Param::LogFolder, request.logFolder);
    if (SUCCEEDED(hr) && !request.componentsKey.isEmpty())
        hr = setText(*checker, editengine::Param::ComponentsKey, request.componentsKey);
    if (SUCCEEDED(hr) && !request.componentProfile.isEmpty())
        hr = setText(*checker, editengine::Param::ComponentProfile, request.componentProfile);
    if (SUCCEEDED(hr))
        hr = setText(*checker, editengine::CapabilityParam::Source, request.sourcePath);
    if (SUCCEEDED(hr)) {
        // The variant carries only the size and address of the caller's structure, so videoType
        // must stay valid through this call.
        const Variant type(ByteRef{sizeof(AM_MEDIA_TYPE), request.videoType});
        hr = checker->SetValue(&editengine::CapabilityParam::VideoType, &type);
    }
    if (SUCCEEDED(hr) && !request.preferenceText1.isEmpty())
        hr = setText(*checker, editengine::Param::SmartCodecMode1, request.preferenceText1);
    if (SUCCEEDED(hr) && !request.preferenceText0.isEmpty())
        hr = setText(*checker, editengine::Param::SmartCodecMode0, request.preferenceText0);
    // The first failed set skips the later ones and returns its own code, before the check has
    // run: the result is unchanged and no warning shows.
    if (FAILED(hr))
        return hr;

    g_TimingProfiler.Begin("InitFACapability_FormatEncoder_CheckCapability");
    // The verdict is kept apart from the return value, so a refusal is an outcome of the check and
    // not an error of this function.
    result.verdict = setCommand(*checker, editengine::CapabilityCommand::Check);
    g_TimingProfiler.End("InitFACapability_FormatEncoder_CheckCapability");

    g_TimingProfiler.Begin("InitFACapability_FormatEncoder_EnumFAFilters");
    // The codecs are read whatever the verdict, so the list can be filled even when the cut is not
    // possible.
    readFilters(*checker, result.filters);
    g_TimingProfiler.End("InitFACapability_FormatEncoder_EnumFAFilters");

    HRESULT answer = S_OK;
    if (FAILED(result.verdict)) {
        result.possible = false;
        // The user's answer is awaited before the finish command is sent, and openPreferences may
        // be empty, in which case a Yes does nothing more.
        if (ShowFrameAccuracyWarning(owner, result.verdict, request.formatName) && openPreferences)
            openPreferences();
    } else {
        result.possible = true;
        Variant description;
        // A failed read here becomes the return value although possible is already true, so
        // callers should look at both. An empty description leaves the earlier one in place.
        answer = checker->GetValue(&editengine::CapabilityParam::Description, &description);
        if (SUCCEEDED(answer) && !description.toText().isEmpty())
            result.description = description.toText();
    }
    (void)setCommand(*checker, editengine::CapabilityCommand::Finish);
    return answer;
}
