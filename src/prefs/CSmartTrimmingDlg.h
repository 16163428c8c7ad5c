#pragma once

#include "prefs/CDialogBGColor.h"
#include "prefs/PrefsIds.h"

#include "contracts/SmartComponentsApi.h"

#include <QString>

#include <optional>
#include <vector>

namespace controls {
class CSkinButton;
class CSkinCheckButton;
class CSkinListBox;
class CSkinRadioButton;
class CSkinStatic;
} // namespace controls

// The Smart Mode page: the default trimming accuracy, the codecs the editing engine offers (all of
// them, or those that fit the open file's format) and the user's ordered list of preferred codecs,
// which the owner hands to the engine. The codec lists live in memory for the run. GUI thread only.
class CSmartTrimmingDlg : public CDialogBGColor
{
public:
    using CodecDescriptor = editengine::CodecDescriptorRecord;

    static constexpr int kTemplateId = prefs::smartTrimming::kTemplateId;
    static constexpr int kKind = 2;

    // Control ids.
    static constexpr int kFrameAccuracyId = prefs::smartTrimming::kFrameAccuracyId;
    static constexpr int kGopAccuracyId = prefs::smartTrimming::kGopAccuracyId;
    static constexpr int kAvailableListId = prefs::smartTrimming::kAvailableListId;
    static constexpr int kPreferredListId = prefs::smartTrimming::kPreferredListId;
    static constexpr int kDeleteSelectedId = prefs::smartTrimming::kDeleteSelectedId;
    static constexpr int kClearListId = prefs::smartTrimming::kClearListId;
    static constexpr int kMoveUpId = prefs::smartTrimming::kMoveUpId;
    static constexpr int kMoveDownId = prefs::smartTrimming::kMoveDownId;
    static constexpr int kCopyInfoId = prefs::smartTrimming::kCopyInfoId;
    static constexpr int kShowFormatCodecsId = prefs::smartTrimming::kShowFormatCodecsId;
    static constexpr int kChosenCodecsId = prefs::smartTrimming::kChosenCodecsId;
    static constexpr int kForceSelectedId = prefs::smartTrimming::kForceSelectedId;
    static constexpr int kShowPropertiesId = prefs::smartTrimming::kShowPropertiesId;
    static constexpr int kAccuracyLabelId = prefs::smartTrimming::kAccuracyLabelId;
    static constexpr int kAvailableLabelId = prefs::smartTrimming::kAvailableLabelId;
    static constexpr int kPreferredLabelId = prefs::smartTrimming::kPreferredLabelId;
    static constexpr int kChosenLabelId = prefs::smartTrimming::kChosenLabelId;

    explicit CSmartTrimmingDlg(IPreferencesHost *host, QWidget *parent = nullptr);

    // ---- the codec lists (which: 0 all codecs, 1 the open file's format codecs) ----
    // Copies the descriptors into the all-codecs list (all) or the format-codecs list; a replaced
    // list that is shown is shown again.
    void SetCodecList(const CodecDescriptor *descriptors, int count, bool all);
    void ClearCodecList(int which);
    bool IsCodecListEmpty(int which) const;
    // Each format codec updates the all-codecs descriptor of the same name.
    void MergeFormatCodecs();
    // The first all-codecs descriptor with the class id when one is given, else with exactly the name.
    const CodecDescriptor *FindCodec(const std::optional<GUID> &classId, const QString &name) const;

    // 1 "Frame", 0 "GOP(K-frame)", -1 neither.
    int GetAccuracyMode() const;
    void SetAccuracyMode(int value);

    // The preferred codecs of one role (role flag 0 for true, 1 for false) as the engine's text:
    // identifiers joined by "|"; a codec without an identifier adds nothing.
    QString GetPreferredCodecs(bool selector) const;
    // The handler of a video compressor by its friendly name; this system has no compressor
    // enumeration, so nothing is found.
    static QString GetVideoCompressorName(const QString &friendlyName);

    // The engine's chosen decoder and encoder as the owner hands them over.
    void SetChosenCodecsText(const QString &text);
    QString GetChosenCodecsText() const;

    QStringList GetAvailableEntries() const;
    QStringList GetPreferredEntries() const;
    // The support text of Copy info to clipboard.
    QString BuildInfoText() const;

    void OnLanguageChanged() override { SetTexts(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool OnInitDialog() override;
    void OnPaint(QPainter &painter) override;
    // Enter and Escape do nothing on the page.
    void OnOK() override {}
    void OnCancel() override {}

private:
    void SetTexts();
    void FillAvailableList(const std::vector<CodecDescriptor> &descriptors);
    void OnForceSelected();
    void OnDeleteSelected();
    void OnClearList();
    void OnMove(int step);
    void OnCopyInfo();
    void OnShowFormatCodecs();
    void OnAccuracy(int id);
    void PreferredListChanged();

    std::vector<CodecDescriptor> m_allCodecs;
    std::vector<CodecDescriptor> m_formatCodecs;
    bool m_showFormatCodecs = false;

    controls::CSkinStatic *m_accuracyLabel = nullptr;
    controls::CSkinRadioButton *m_frame = nullptr;
    controls::CSkinRadioButton *m_gop = nullptr;
    controls::CSkinStatic *m_availableLabel = nullptr;
    controls::CSkinStatic *m_preferredLabel = nullptr;
    controls::CSkinListBox *m_available = nullptr;
    controls::CSkinListBox *m_preferred = nullptr;
    controls::CSkinButton *m_clear = nullptr;
    controls::CSkinButton *m_copyInfo = nullptr;
    controls::CSkinButton *m_force = nullptr;
    controls::CSkinButton *m_properties = nullptr;
    controls::CSkinCheckButton *m_showFormat = nullptr;
    controls::CSkinStatic *m_chosenLabel = nullptr;
    controls::CSkinStatic *m_chosen = nullptr;
};
