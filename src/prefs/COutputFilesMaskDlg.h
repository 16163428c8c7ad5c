#pragma once

#include "prefs/CDialogBGColor.h"
#include "prefs/PrefsIds.h"

#include "core/FileNameUtils.h"
#include "platform/xml/Node.h"

#include <QString>
#include <QStringList>

class CXmlConfigFile;

namespace controls {
class CSkinButton;
class CSkinCheckButton;
class CSkinComboButton;
class CSkinEditGeneral;
class CSkinRadioButton;
class CSkinStatic;
} // namespace controls

// The Output Files page: whether output names come from a mask (and which one, with the recently
// used masks), where output files go and whether their folder is opened after a run. It keeps its
// values itself and stores them in its element of the preferences file. GUI thread only.
class COutputFilesMaskDlg : public CDialogBGColor
{
public:
    static constexpr int kTemplateId = prefs::outputFiles::kTemplateId;
    static constexpr int kKind = 5;
    static constexpr int kMaxRecentMasks = 10;  // kept after a new mask goes on top
    static constexpr int kMaxWrittenMasks = 12; // written to the file
    static constexpr int kMaxNameLength = 260;  // a formatted name this long is refused

    // Control ids.
    static constexpr int kUseMaskId = prefs::outputFiles::kUseMaskId;
    static constexpr int kMaskLabelId = prefs::outputFiles::kMaskLabelId;
    static constexpr int kMaskComboId = prefs::outputFiles::kMaskComboId;
    static constexpr int kDefaultsId = prefs::outputFiles::kDefaultsId;
    static constexpr int kSampleId = prefs::outputFiles::kSampleId;
    static constexpr int kSourceTokenId = prefs::outputFiles::kSourceTokenId;
    static constexpr int kNumberTokenId = prefs::outputFiles::kNumberTokenId;
    static constexpr int kPaddedNumberTokenId = prefs::outputFiles::kPaddedNumberTokenId;
    static constexpr int kTimeTokenId = prefs::outputFiles::kTimeTokenId;
    static constexpr int kFolderLabelId = prefs::outputFiles::kFolderLabelId;
    static constexpr int kSameFolderId = prefs::outputFiles::kSameFolderId;
    static constexpr int kLastFolderId = prefs::outputFiles::kLastFolderId;
    static constexpr int kSpecifiedFolderId = prefs::outputFiles::kSpecifiedFolderId;
    static constexpr int kFolderBoxId = prefs::outputFiles::kFolderBoxId;
    static constexpr int kChangeFolderId = prefs::outputFiles::kChangeFolderId;
    static constexpr int kBrowseOutputId = prefs::outputFiles::kBrowseOutputId;

    static constexpr COLORREF kSampleColor = RGB(198, 216, 244);
    static constexpr COLORREF kSampleErrorColor = RGB(236, 166, 166);

    static QString DefaultMask() { return QStringLiteral("[source]_[n:4]"); }
    static QString PageKey() { return QStringLiteral("OUTPUT_MASK"); }

    explicit COutputFilesMaskDlg(IPreferencesHost *host, QWidget *parent = nullptr);

    // ---- what the save commands, the save dialog and the split window read ----
    bool IsMaskEnabled() const;
    QString GetMask() const { return m_currentMask; }
    bool IsBrowseOutputEnabled() const;
    // 0 next to the source, 1 the last folder of the save dialog, 2 the specified folder.
    int GetOutputFolderMode() const { return m_folderOption; }
    QString GetSpecifiedFolder() const { return m_specifiedFolder; }
    // The current mask applied to the input; empty when the mask cannot be used.
    QString FormatMaskedName(const OutputNameInput &input) const;
    // True when the current mask numbers its outputs, else the user's answer to a Yes/No question.
    bool ConfirmMaskWithoutNumber();
    void SetMaskEnabled(bool enabled);
    void SetBrowseOutputEnabled(bool enabled);

    // ---- the preferences file ----
    // Reads the page's element; false without one.
    bool LoadFromXML(const platform::xml::Node &node);
    void SaveToXML(CXmlConfigFile &file);

    // Formats the shown mask into the sample label; a usable one becomes the current mask.
    void UpdateSample();
    // The folder chooser for the specified folder.
    void BrowseOutputFolder();
    // Leaves the specified-folder option when no folder is shown for it.
    void ValidateSpecifiedFolder();

    // ---- what the page shows ----
    QString GetShownMask() const;
    void SetShownMask(const QString &mask);
    QStringList GetRecentMasks() const;
    QString GetSampleText() const;
    COLORREF GetSampleColor() const { return m_sampleColor; }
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
    bool OnCommand(int id, int code);
    void AppendToken(const QString &token);
    void OnDefaults();
    void OnFolderOption(int option);
    // Checks the option's radio and enables the folder box and Change only for the specified folder.
    void SelectFolderOption(int option);
    void SetFolderBoxText(const QString &text);

    QString m_currentMask = DefaultMask();
    QString m_sampleName;
    QString m_specifiedFolder;
    int m_folderOption = 1;
    int m_rememberedOption = 1;
    COLORREF m_sampleColor = kSampleColor;

    controls::CSkinCheckButton *m_useMask = nullptr;
    controls::CSkinCheckButton *m_browseOutput = nullptr;
    controls::CSkinStatic *m_maskLabel = nullptr;
    controls::CSkinStatic *m_sample = nullptr;
    controls::CSkinStatic *m_folderLabel = nullptr;
    controls::CSkinComboButton *m_mask = nullptr;
    controls::CSkinButton *m_defaults = nullptr;
    controls::CSkinButton *m_tokens[4] = {};
    controls::CSkinRadioButton *m_folderOptions[3] = {};
    controls::CSkinEditGeneral *m_folderBox = nullptr;
    controls::CSkinButton *m_change = nullptr;
};
