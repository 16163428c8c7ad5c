#pragma once

#include "dialogs/CDialogSeparateInitialPath.h"
#include "dialogs/DialogIds.h"

#include <QPointer>
#include <QString>

#include <map>

class QCheckBox;
class QPushButton;

// One output type's stream choice and state, by 1-based file type index; owned by the caller.
struct SaveTypeEntry
{
    const void *streamChoice = nullptr;
    int state = 0;
};
using SaveTypeMap = std::map<int, SaveTypeEntry>;

// What a caller hands to the save dialog (the dialog reads the fields it needs; the others are the
// caller's own).
struct SaveDialogParams
{
    int extendedOptions = 1;
    QString title;
    int fileTypeIndex = -1;
    int dontStartNow = 0;
    int useMask = 0;
    QString defaultName;
    QString sourceTitle;
    int browseOutput = 0;
    int showKeepCut = 1;
    int saveAllKeep = 0;
    int saveAllCut = 0;
    const SaveTypeMap *typeMap = nullptr;
};

// The save dialog of every output: name and type, plus the save options (output-name mask, browse
// the output afterwards, save all kept or cut fragments, stream selection) kept in step with the
// Output Files preferences. GUI thread.
class CDialogSaveFile : public CDialogSeparateInitialPath
{
public:
    CDialogSaveFile(const QString &defaultExt, const QString &fileName, UINT flags, const QString &filter,
                    QWidget *parent = nullptr);

    // Before DoModal; true when it changed the file type.
    bool SetOptions(const SaveDialogParams &params);
    int GetTemplateId() const { return m_templateId; }

    bool GetSaveAllKeep() const { return m_bSaveAllKeep; }
    bool GetSaveAllCut() const { return m_bSaveAllCut; }
    int GetDontStartNow() const { return m_params.dontStartNow; }

    // The option handlers (also driven by tests while the dialog is open).
    void OnUseMask();
    void OnBrowseOutput();
    void OnSaveAllKeep();
    void OnSaveAllCut();
    void OnCustomizeMask();
    void OnSelectStreams();

protected:
    void OnInitDone() override;
    void OnTypeChange() override;
    void OnFileNameChange() override;

private:
    void OnKeepCutChanged();
    void OnMaskSettingsChanged();
    void RecomputeFileName();
    void ReplaceExtension();
    void UpdateStreams(int flag);
    bool SelectRequiredType();
    QString currentExtension() const;
    void setNameFrom(const QString &nameOrPath);
    const void *streamChoiceOf(int typeIndex) const;

    bool m_bOptionsSet = false;
    SaveDialogParams m_params;
    bool m_bSaveAllKeep = false;
    bool m_bSaveAllCut = false;
    QString m_strNameBeforeFragments;
    QString m_strNameBeforeMask;
    int m_templateId = dialogs::saveFile::kPlainTemplate;
    // The name box's text now and before its last change.
    QString m_nameNow;
    QString m_namePrevious;

    QPointer<QCheckBox> m_useMask;
    QPointer<QCheckBox> m_browse;
    QPointer<QCheckBox> m_keep;
    QPointer<QCheckBox> m_cut;
    QPointer<QPushButton> m_customize;
    QPointer<QPushButton> m_streams;
};
