/*
 * Extends the save-file dialog with a panel for output options: browsing afterwards, keep and cut
 * fragments, a name mask and stream selection. SetOptions has to run before the dialog is shown,
 * because it picks the template from which OnInitDone decides which controls to build. The click
 * handlers pass choices to g_pMainView, which may be null, and most of them rewrite the file name.
 * Two remembered names, one from before the mask and one from before the fragment boxes, let a
 * cleared box bring the old name back. A change of type goes through UpdateStreams, which adjusts
 * the extension and shows the streams belonging to that type.
 */
#include "dialogs/CDialogSaveFile.h"

#include "core/FileNameUtils.h"
#include "core/InterfaceLanguage.h"
#include "dialogs/DialogIds.h"
#include "dialogs/IMainView.h"
#include "platform/ui/Window.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

using namespace platform::ui;
using namespace dialogs::saveFile;

namespace {

constexpr int kWideOptionsWidth = 750;

// The search is case-sensitive and expects the language name in capitals, in English or in
// Russian. Without a loaded language the answer is no.
bool isRussianInterface()
{
    const InterfaceLanguage *language = GetApplicationLanguage();
    if (!language)
        return false;
    const QString name = language->GetInterfaceLanguageName();
    return name.contains(QStringLiteral("RUSSIAN")) || name.contains(QStringLiteral("РУССКИЙ"));
}

// The file-name part of a name or path, without its extension.
QString titleOf(const QString &nameOrPath)
{
    return GetFileNamePart(nameOrPath, true);
}

} // namespace

CDialogSaveFile::CDialogSaveFile(const QString &defaultExt, const QString &fileName, UINT flags,
                                 const QString &filter, QWidget *parent)
    : CDialogSeparateInitialPath(false, defaultExt, fileName, flags, filter, parent, dialogs::kProductSection,
                                 dialogs::kSaveFileKey)
{
}

// Returns true only when SelectRequiredType moved the filter. That call comes last, so a required
// type wins over params.fileTypeIndex, where -1 means leave the filter as it is.
bool CDialogSaveFile::SetOptions(const SaveDialogParams &params)
{
    m_params = params;
    m_bOptionsSet = true;
    if (params.fileTypeIndex != -1)
        SetFilterIndex(params.fileTypeIndex);
    SetFlags(GetFlags() | OFN_ENABLETEMPLATE | OFN_FILEMUSTEXIST);
    // Zero extendedOptions gives the plain template even if showKeepCut is set; the keep and cut
    // boxes need both.
    m_templateId = !params.extendedOptions ? kPlainTemplate : params.showKeepCut ? kKeepCutTemplate : kExtendedTemplate;
    m_bSaveAllKeep = params.saveAllKeep != 0;
    m_bSaveAllCut = params.saveAllCut != 0;
    return SelectRequiredType();
}

void CDialogSaveFile::OnInitDone()
{
    auto *area = new QWidget;
    auto *grid = new QGridLayout(area);
    grid->setContentsMargins(0, 5, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(5);
    const bool extended = m_templateId != kPlainTemplate;
    const auto check = [area](int id, const QString &text, bool on) {
        auto *box = new QCheckBox(text, area);
        Window::SetControlIdOf(box, id);
        box->setChecked(on);
        return box;
    };
    const auto button = [area](int id, const QString &text) {
        auto *b = new QPushButton(text, area);
        // Otherwise Qt could make this button the one that Enter presses while it has the focus.
        b->setAutoDefault(false);
        Window::SetControlIdOf(b, id);
        return b;
    };
    // Counts only the rows really used, so a template without some of the controls leaves no gaps.
    int row = 0;
    if (extended) {
        auto *label = new QLabel(GetLocalizedString("spl_save_options", "Save options:"), area);
        Window::SetControlIdOf(label, kOptionsLabelId);
        grid->addWidget(label, row++, 0, 1, 2);
        m_browse = check(kBrowseOutputId, GetLocalizedString("spl_browse_output", "Browse output file(s)"),
                         m_params.browseOutput != 0);
        grid->addWidget(m_browse, row++, 0, 1, 2);
        QObject::connect(m_browse, &QCheckBox::clicked, area, [this] { OnBrowseOutput(); });
    }
    if (m_templateId == kKeepCutTemplate) {
        m_keep =
            check(kSaveAllKeepId, GetLocalizedString("spl_save_all_keep", "Save all keep fragments"), m_bSaveAllKeep);
        m_cut = check(kSaveAllCutId, GetLocalizedString("spl_save_all_cut", "Save all cut fragments"), m_bSaveAllCut);
        grid->addWidget(m_keep, row, 0);
        grid->addWidget(m_cut, row++, 1);
        QObject::connect(m_keep, &QCheckBox::clicked, area, [this] { OnSaveAllKeep(); });
        QObject::connect(m_cut, &QCheckBox::clicked, area, [this] { OnSaveAllCut(); });
    }
    // The mask controls are created for every template and merely hidden in the plain one, where
    // they also stay out of the grid. The other option controls stay null when their template
    // lacks them.
    m_useMask = check(kUseMaskId,
                      GetLocalizedString("spl_mask_enable", extended ? "Use mask for output file names" : "Use mask"),
                      m_params.useMask != 0);
    m_customize = button(kCustomizeMaskId, GetLocalizedString("spl_mask_customize", "Customize"));
    m_customize->setEnabled(m_params.useMask != 0);
    m_useMask->setVisible(extended);
    m_customize->setVisible(extended);
    if (extended) {
        grid->addWidget(m_useMask, row, 0);
        grid->addWidget(m_customize, row++, 1, Qt::AlignLeft);
    }
    // The clicked signal is not sent by setChecked, so code that corrects the box, as OnUseMask
    // and OnMaskSettingsChanged do, does not start this handler again.
    QObject::connect(m_useMask, &QCheckBox::clicked, area, [this] { OnUseMask(); });
    QObject::connect(m_customize, &QPushButton::clicked, area, [this] { OnCustomizeMask(); });
    if (extended) {
        m_streams = button(kSelectStreamsId, GetLocalizedString("spl_streamselection", "Select Streams..."));
        grid->addWidget(m_streams, row++, 0, 1, 2, Qt::AlignLeft);
        QObject::connect(m_streams, &QPushButton::clicked, area, [this] { OnSelectStreams(); });
    }
    SetExtraWidget(area);
    // Gives OnFileNameChange a starting point, so the first change already has a name to remember
    // as the previous one.
    m_nameNow = GetFileNameText();

    QFileDialog *dlg = GetFileDialogWidget();
    // Only widens: a dialog already 750 wide or more keeps its size.
    if (dlg && extended && isRussianInterface() && dlg->width() < kWideOptionsWidth) {
        dlg->setMinimumWidth(kWideOptionsWidth);
        dlg->resize(kWideOptionsWidth, dlg->height());
    }
    if (g_pMainView && g_pMainView->HasStreamSelection())
        g_pMainView->SetItemId(GetFilterIndex());
    // The flag 1 shows the streams without touching the extension, so the proposed name opens as
    // the caller gave it.
    UpdateStreams(1);
    if (dlg && !m_params.title.isEmpty())
        dlg->setWindowTitle(m_params.title);
}

// The dot is part of the result: "clip.tar.gz" gives ".gz", and a name without a dot gives an
// empty string that can be appended without harm.
QString CDialogSaveFile::currentExtension() const
{
    const QString name = GetFileNameText();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

// Takes over the title and keeps the extension now in the box: with "a.mp4" shown, "dir/movie.avi"
// becomes "movie.mp4".
void CDialogSaveFile::setNameFrom(const QString &nameOrPath)
{
    SetFileNameText(titleOf(nameOrPath) + currentExtension());
}

// Ticking saves the present name and puts the masked one in its place; clearing brings the saved
// name back. The Customize button is usable only while the mask is on.
void CDialogSaveFile::OnUseMask()
{
    if (!m_useMask)
        return;
    const bool on = m_useMask->isChecked();
    if (g_pMainView)
        g_pMainView->SetUseOutputMask(on);
    if (on) {
        m_strNameBeforeMask = GetFileNameText();
        const QString mask = g_pMainView ? g_pMainView->GetOutputMask() : QString();
        // A mask with a number token is taken without a question; for any other the view has to
        // confirm. Without a view the mask is always refused.
        const bool accepted = g_pMainView && (MaskHasNumberToken(mask) || g_pMainView->ConfirmOutputMask());
        if (!accepted) {
            // The preference follows the box, which the refusal clears again.
            m_useMask->setChecked(false);
            if (g_pMainView)
                g_pMainView->SetUseOutputMask(false);
            m_strNameBeforeMask.clear();
            return;
        }
        SetFileNameText(titleOf(FormatOutputFileName(mask, OutputNameInput{m_params.sourceTitle, 1}))
                        + currentExtension());
        if (m_customize)
            m_customize->setEnabled(true);
        return;
    }
    // Nothing is saved if the box was already ticked when the dialog opened, or if a fragment box
    // was clicked since; the name is then worked out afresh.
    if (!m_strNameBeforeMask.isEmpty()) {
        SetFileNameText(m_strNameBeforeMask);
        m_strNameBeforeMask.clear();
    } else {
        RecomputeFileName();
    }
    if (m_customize)
        m_customize->setEnabled(false);
}

// The choice reaches the view at the click, not when the dialog is accepted.
void CDialogSaveFile::OnBrowseOutput()
{
    if (m_browse && g_pMainView)
        g_pMainView->SetBrowseOutputAfterSave(m_browse->isChecked());
}

void CDialogSaveFile::OnSaveAllKeep()
{
    m_bSaveAllKeep = m_keep && m_keep->isChecked();
    OnKeepCutChanged();
}

void CDialogSaveFile::OnSaveAllCut()
{
    m_bSaveAllCut = m_cut && m_cut->isChecked();
    OnKeepCutChanged();
}

// The name saved for the mask is dropped because it belongs to the earlier fragment setting. Only
// the first ticked box saves the name: tick keep at "clip.mp4", tick cut, clear both, and
// "clip.mp4" returns.
void CDialogSaveFile::OnKeepCutChanged()
{
    m_strNameBeforeMask.clear();
    if (m_bSaveAllKeep || m_bSaveAllCut) {
        if (m_strNameBeforeFragments.isEmpty()) {
            m_strNameBeforeFragments = GetFileNameText();
            if (g_pMainView)
                SetFileNameText(titleOf(g_pMainView->BuildOutputBaseName()));
        }
        return;
    }
    if (!m_strNameBeforeFragments.isEmpty()) {
        SetFileNameText(m_strNameBeforeFragments);
        m_strNameBeforeFragments.clear();
    } else {
        RecomputeFileName();
    }
}

// The mask comes first, then the default name if no fragment box is ticked, and last the view's
// base name. The extension in the box survives in each case.
void CDialogSaveFile::RecomputeFileName()
{
    QString name;
    if (m_useMask && m_useMask->isChecked() && g_pMainView)
        name = FormatOutputFileName(g_pMainView->GetOutputMask(), OutputNameInput{m_params.sourceTitle, 1});
    else if (!m_bSaveAllKeep && !m_bSaveAllCut)
        name = m_params.defaultName;
    else if (g_pMainView)
        name = g_pMainView->BuildOutputBaseName();
    setNameFrom(name);
}

void CDialogSaveFile::OnCustomizeMask()
{
    QFileDialog *dlg = GetFileDialogWidget();
    if (!g_pMainView)
        return;
    // Keeps the user from saving or closing the dialog while the mask page is open above it; it is
    // enabled again before the name is refreshed.
    if (dlg)
        dlg->setEnabled(false);
    g_pMainView->ShowOutputMaskPage(dlg);
    if (dlg)
        dlg->setEnabled(true);
    OnMaskSettingsChanged();
}

// Here the view's setting leads and the controls follow, since the mask page may have switched the
// mask on or off.
void CDialogSaveFile::OnMaskSettingsChanged()
{
    const bool enabled = g_pMainView && g_pMainView->IsOutputMaskEnabled();
    if (m_useMask)
        m_useMask->setChecked(enabled);
    if (m_customize)
        m_customize->setEnabled(enabled);
    // The value enabled can be true only when there is a view, so the pointer needs no second
    // test.
    setNameFrom(enabled ? g_pMainView->MakeMaskedOutputName() : m_params.defaultName);
}

// Remembers one step back for OnTypeChange. Going from "clip.avi" to "clip.*" leaves "clip.avi" as
// the previous name; a repeated notice with the same text must not overwrite it.
void CDialogSaveFile::OnFileNameChange()
{
    const QString text = GetFileNameText();
    if (text != m_nameNow) {
        m_namePrevious = m_nameNow;
        m_nameNow = text;
    }
}

void CDialogSaveFile::OnTypeChange()
{
    // The toolkit's dialog gives the name the new type's first suffix on its own; a wildcard type
    // would leave "clip.*", so the name goes back to what it was.
    const QString ext = currentExtension();
    if (ext.contains(QLatin1Char('*')) || ext.contains(QLatin1Char('?')))
        SetFileNameText(m_namePrevious);
    UpdateStreams(0);
}

// Null stands for no map or no entry for this type; the pointer is only handed on to the view, not
// read here.
const void *CDialogSaveFile::streamChoiceOf(int typeIndex) const
{
    if (!m_params.typeMap)
        return nullptr;
    const auto it = m_params.typeMap->find(typeIndex);
    return it == m_params.typeMap->end() ? nullptr : it->second.streamChoice;
}

// Flag 0 means the user changed the type, and the extension may follow; 1 only refreshes the
// streams. With a map of 5 entries, index 5 leaves the name alone.
void CDialogSaveFile::UpdateStreams(int flag)
{
    const int index = GetFilterIndex();
    if (flag == 0 && m_params.typeMap && index != static_cast<int>(m_params.typeMap->size()))
        ReplaceExtension();
    if (g_pMainView && g_pMainView->HasStreamSelection()) {
        g_pMainView->SetItemId(index);
        g_pMainView->ShowStreamsOfItem(streamChoiceOf(index), flag);
    }
}

void CDialogSaveFile::ReplaceExtension()
{
    const QString type = GetCurrentFilterText();
    const int dot = type.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return;
    const int close = type.indexOf(QLatin1Char(')'), dot);
    // For "MP4 (*.mp4)" the text between the last dot and the bracket is "mp4". Without a closing
    // bracket at most three characters after the dot are taken.
    const QString ext = close < 0 ? type.mid(dot + 1, 3) : type.mid(dot + 1, close - dot - 1);
    // A type of several patterns or a wildcard names no one extension: the name keeps its own.
    const int open = type.lastIndexOf(QLatin1Char('('), dot);
    const QString patterns = open < 0 ? QString() : type.mid(open + 1, (close < 0 ? type.size() : close) - open - 1);
    // "MPEG (*.mpg;*.mpeg)" stops here: its last extension is "mpeg", but the semicolon shows that
    // there are several.
    if (ext.isEmpty() || ext.contains(QLatin1Char('*')) || ext.contains(QLatin1Char('?'))
        || patterns.contains(QLatin1Char(';')) || patterns.trimmed().contains(QLatin1Char(' ')))
        return;
    QString name = GetFileNameText();
    const int nameDot = name.lastIndexOf(QLatin1Char('.'));
    if (nameDot >= 0)
        name.truncate(nameDot);
    SetFileNameText(name + QLatin1Char('.') + ext);
    // Keeps the default extension in step with the type, for a name entered later without one.
    SetDefaultExt(ext);
}

void CDialogSaveFile::OnSelectStreams()
{
    if (!g_pMainView || !g_pMainView->HasStreamSelection())
        return;
    const int index = GetFilterIndex();
    g_pMainView->SetItemId(index);
    g_pMainView->ShowStreamsOfItem(streamChoiceOf(index), 1);
    // Switched off only while the selection dialog is up and restored right after it.
    g_pMainView->SetAllStreamsSelected(false);
    g_pMainView->ShowStreamSelectionDialog(
        GetFileDialogWidget(),
        GetLocalizedString(QStringLiteral("spl_stream_selection_please_select_trimm"),
                           QStringLiteral("Please select streams for trimming...")));
    g_pMainView->SetAllStreamsSelected(true);
    // The user's choice of streams may call for another type. If the filter moved, the dialog and
    // the view are brought to the new index; flag 1 keeps UpdateStreams from replacing the
    // extension.
    if (SelectRequiredType()) {
        SelectFilter(GetFilterIndex());
        g_pMainView->SetItemId(GetFilterIndex());
        UpdateStreams(1);
    }
}

// Acts only when the view reports that nothing but side-file subtitles was edited, and takes the
// first map entry in state 3. False also covers the case where that type was already selected, so
// callers refresh only after a real change.
bool CDialogSaveFile::SelectRequiredType()
{
    if (!g_pMainView || !g_pMainView->OnlySideFileSubtitlesEdited() || !m_params.typeMap)
        return false;
    for (const auto &[index, entry] : *m_params.typeMap) {
        if (entry.state == 3) {
            const bool changed = index != GetFilterIndex();
            SetFilterIndex(index);
            return changed;
        }
    }
    return false;
}
