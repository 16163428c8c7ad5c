/*
 * Lets the user build the pattern for output file names and pick their folder, and keeps both in
 * the preferences file. Two masks exist side by side: the text in the combo box, which may be half
 * typed, and m_currentMask, which UpdateSample replaces only when the shown text gives a usable
 * name. Clicks and edits arrive through WindowProc and OnCommand; mask changes end in
 * UpdateSample, folder choices in SelectFolderOption. The controls are null until OnInitDialog has
 * run, and it also sets the folder option to 1, so LoadFromXML has to come after it.
 */
#include "prefs/COutputFilesMaskDlg.h"

#include "prefs/IPreferencesHost.h"

#include "prefs/PageLook.h"

#include "controls/CSkinButton.h"
#include "controls/CSkinCheckButton.h"
#include "controls/CSkinComboButton.h"
#include "controls/CSkinEditBG.h"
#include "controls/CSkinStatic.h"
#include "core/CXmlConfigFile.h"
#include "core/InterfaceLanguage.h"
#include "dialogs/FileDialogs.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Messages.h"

#include <QWidget>

using namespace platform::ui;
namespace look = prefs::look;

namespace {

// Colours the two headings, the folder radios and the folder box text, which therefore do not
// follow the host's main text colour as the check boxes do.
constexpr COLORREF kMaskHeadingColor = RGB(234, 234, 234);

// The position in this array is the folder mode held in m_folderOption. OnCommand gets the same
// number by subtracting kSameFolderId, so this order and the three id values have to agree.
constexpr int kMaskFolderIds[] = {COutputFilesMaskDlg::kSameFolderId, COutputFilesMaskDlg::kLastFolderId,
                                  COutputFilesMaskDlg::kSpecifiedFolderId};

// One token button: its command id, the text it appends to the mask, the language key of its
// caption with the English text, and its y position.
struct MaskToken
{
    int id;
    const char *token;
    const char *key;
    const char *english;
    int top;
};

// The index here is also the index into m_tokens, which has room for four, so another row needs a
// larger array too. Both number tokens begin with "[n", which is what ConfirmMaskWithoutNumber
// searches for.
constexpr MaskToken kMaskTokens[] = {
    {COutputFilesMaskDlg::kSourceTokenId, "[source]", "spl_mask_source", "Source file name", 126},
    {COutputFilesMaskDlg::kNumberTokenId, "[n]", "spl_mask_number", "Output number (1,2,3...)", 162},
    {COutputFilesMaskDlg::kPaddedNumberTokenId, "[n:4]", "spl_mask_number_ext", "Output number (0001,0002,0003...)",
     198},
    {COutputFilesMaskDlg::kTimeTokenId, "[time]", "spl_mask_date", "Current date time", 234},
};

} // namespace

COutputFilesMaskDlg::COutputFilesMaskDlg(IPreferencesHost *host, QWidget *parent)
    : CDialogBGColor(kTemplateId, kKind, host, parent)
{}

// Builds the controls from top to bottom, then sets the starting state. The widget w is the Qt
// parent of each control and deletes it, so the member pointers own nothing.
bool COutputFilesMaskDlg::OnInitDialog()
{
    CDialogBGColor::OnInitDialog();
    QWidget *w = GetWidget();
    const COLORREF textColor = host() ? host()->GetMainTextColor() : look::kCaptionColor;
    const LOGFONTW font = MakeLogFont(QStringLiteral("Arial"), -12);
    const LOGFONTW bold = MakeLogFont(QStringLiteral("Arial"), -12, FW_BOLD);

    const auto check = [&](int id, const QRect &rect) {
        auto *b = new controls::CSkinCheckButton(w);
        b->Create(QString(), rect, id);
        (void)b->SetBitmap(414, true);
        // Set again after the bitmap, so that the control keeps the full row for its caption
        // whatever size the bitmap left it with.
        b->resize(rect.size());
        b->SetFont(&font);
        b->SetTextAlign(TA_LEFT);
        b->SetBkColor(look::kPageColor);
        b->SetTextColor(textColor);
        b->SetHoverTextColor(textColor);
        b->SetPressedTextColor(textColor);
        b->SetDisabledTextColor(look::kDisabledCaptionColor);
        return b;
    };
    const auto label = [&](int id, const QRect &rect, COLORREF color) {
        auto *l = new controls::CSkinStatic(w);
        l->Create(QString(), rect, id);
        l->SetFont(&bold);
        l->SetBkColor(look::kPageColor, true);
        l->SetTextColor(color);
        l->SetSingleLine(true);
        return l;
    };
    const auto button = [&](int id, int bitmap, QPoint at, QSize fallback) {
        auto *b = new controls::CSkinButton(w);
        b->Create(QString(), QRect(at, fallback), id);
        // With a bitmap the button keeps the size SetBitmap leaves; the fallback size is applied
        // again only when that call fails.
        if (!b->SetBitmap(bitmap, true))
            b->resize(fallback);
        b->move(at);
        b->SetFont(&font);
        look::SetCaptionColours(*b);
        return b;
    };

    m_useMask = check(kUseMaskId, QRect(6, 11, 503, 19));
    m_maskLabel = label(kMaskLabelId, QRect(7, 35, 374, 18), kMaskHeadingColor);

    m_mask = new controls::CSkinComboButton(w);
    m_mask->SetEditable(true);
    m_mask->Create(DefaultMask(), QRect(QPoint(6, 60), QSize(322, 30)), kMaskComboId);
    (void)m_mask->SetBitmap(587);
    m_mask->resize(322, 30);
    m_mask->SetFont(&font);
    m_mask->SetTextMargins(33, -1, 33, -1);
    m_mask->SetTextAlign(DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    look::SetCaptionColours(*m_mask);
    m_mask->SetListColors(textColor, textColor, RGB(52, 94, 190), RGB(26, 26, 26), RGB(46, 46, 46));
    m_mask->SetListItemBorder(false);
    m_mask->SetListItemHeight(30);
    m_mask->SetListFont(font);

    m_defaults = button(kDefaultsId, 407, QPoint(336, 58), QSize(224, 32));
    m_sample = label(kSampleId, QRect(7, 98, 375, 18), kSampleColor);
    for (std::size_t i = 0; i < std::size(kMaskTokens); ++i) {
        m_tokens[i] = button(kMaskTokens[i].id, 417, QPoint(6, kMaskTokens[i].top), QSize(330, 30));
        m_tokens[i]->SetTextAlign(TA_LEFT);
        m_tokens[i]->SetTextMargins(6, -1, -1, -1);
    }
    m_folderLabel = label(kFolderLabelId, QRect(6, 282, 375, 18), kMaskHeadingColor);
    // The radios stand at y 300, 320 and 340. Here i is the row, the array index and the folder
    // mode at once.
    for (int i = 0; i < 3; ++i) {
        auto *r = new controls::CSkinRadioButton(w);
        r->Create(QString(), QRect(6, 300 + 20 * i, 503, 19), kMaskFolderIds[i]);
        (void)r->SetBitmap(489, true);
        r->resize(503, 19);
        r->SetFont(&font);
        r->SetTextAlign(TA_LEFT);
        r->SetBkColor(look::kPageColor);
        r->SetTextColor(kMaskHeadingColor);
        r->SetHoverTextColor(kMaskHeadingColor);
        r->SetPressedTextColor(kMaskHeadingColor);
        r->SetDisabledTextColor(look::kDisabledCaptionColor);
        m_folderOptions[i] = r;
    }

    m_folderBox = new controls::CSkinEditGeneral(w);
    Window::SetControlIdOf(m_folderBox, kFolderBoxId);
    m_folderBox->setGeometry(6, 367, 554, 22);
    // Read-only, so the folder text changes only through SetFolderBoxText: from the chooser, the
    // preferences file or the reset.
    m_folderBox->setReadOnly(true);
    m_folderBox->SetBkColor(look::kPageColor);
    m_folderBox->SetBorderColor(look::kEditFrameColor);
    m_folderBox->SetTextColor(kMaskHeadingColor);
    m_folderBox->SetLogFont(font);
    m_folderBox->show();
    m_change = button(kChangeFolderId, 411, QPoint(6, 397), QSize(100, 26));

    m_browseOutput = check(kBrowseOutputId, QRect(6, 447, 400, 19));

    // These calls need the controls made above. SetTexts comes last because it ends in
    // UpdateSample, which reads the shown mask and writes the sample label.
    SetShownMask(m_currentMask);
    SelectFolderOption(1);
    SetTexts();
    return true;
}

void COutputFilesMaskDlg::SetTexts()
{
    // Set before the check below, so the sample name is in the right language even when the
    // controls do not exist yet.
    m_sampleName = GetLocalizedString("spl_mask_sample_file_name", "File name");
    // One pointer stands for them all: OnInitDialog creates every control before its own call of
    // SetTexts.
    if (!m_useMask)
        return;
    m_useMask->SetWindowText(GetLocalizedString("spl_mask_enable", "Use mask for output file names"));
    m_maskLabel->SetText(GetLocalizedString("spl_mask_output_file_names", "Mask of output file names:"));
    m_defaults->SetWindowText(ToUpperCase(GetLocalizedString("spl_mask_reset", "Reset to defaults")));
    for (std::size_t i = 0; i < std::size(kMaskTokens); ++i)
        m_tokens[i]->SetWindowText(QString::fromLatin1(kMaskTokens[i].token) + QStringLiteral(" - ") +
                                   GetLocalizedString(kMaskTokens[i].key, kMaskTokens[i].english));
    m_folderLabel->SetText(GetLocalizedString("spl_mask_output_folder_settings", "Output folder settings") +
                           QLatin1Char(':'));
    m_folderOptions[0]->SetWindowText(
        GetLocalizedString("spl_mask_outfolder_save_where_input", "Save to the same folder as input file"));
    m_folderOptions[1]->SetWindowText(
        GetLocalizedString("spl_mask_outfolder_save_where_last_saved", "Save to the last output folder"));
    m_folderOptions[2]->SetWindowText(
        GetLocalizedString("spl_mask_outfolder_save_where_specified", "Save to the specified folder"));
    m_change->SetWindowText(GetLocalizedString("spl_peaks_file_path_change", "Change"));
    m_browseOutput->SetWindowText(
        GetLocalizedString("spl_browse_output", "Browse output folder on operation complete"));
    // The sample names the example source in the new language.
    UpdateSample();
    if (QWidget *w = GetWidget())
        w->update();
}

// Reads as off while the check box does not exist.
bool COutputFilesMaskDlg::IsMaskEnabled() const
{
    return m_useMask && m_useMask->GetCheck() == BST_CHECKED;
}

bool COutputFilesMaskDlg::IsBrowseOutputEnabled() const
{
    return m_browseOutput && m_browseOutput->GetCheck() == BST_CHECKED;
}

// The check box is the only store of this flag, so a value set before OnInitDialog is dropped.
// SetBrowseOutputEnabled works the same way.
void COutputFilesMaskDlg::SetMaskEnabled(bool enabled)
{
    if (m_useMask)
        m_useMask->SendMessage(BM_SETCHECK, enabled ? BST_CHECKED : BST_UNCHECKED);
}

void COutputFilesMaskDlg::SetBrowseOutputEnabled(bool enabled)
{
    if (m_browseOutput)
        m_browseOutput->SendMessage(BM_SETCHECK, enabled ? BST_CHECKED : BST_UNCHECKED);
}

// Uses the mask in force, not the text in the combo box, so a half-typed mask does not reach a
// file name. It does not look at IsMaskEnabled; that is left to the caller.
QString COutputFilesMaskDlg::FormatMaskedName(const OutputNameInput &input) const
{
    return FormatOutputFileName(m_currentMask, input);
}

bool COutputFilesMaskDlg::ConfirmMaskWithoutNumber()
{
    // The open form "[n" matches both "[n]" and "[n:4]", so either token skips the question.
    if (m_currentMask.contains(QStringLiteral("[n")))
        return true;
    const QString text =
        GetLocalizedString("spl_warn_mask_without_enumeration", "Mask doesn't contain enumeration entry!") +
        QLatin1Char('\n') + GetLocalizedString("spl_warn_continue_question", "Continue anyway?");
    return MessageBox(GetWidget(), text, QString::fromUtf16(kProductName), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

QString COutputFilesMaskDlg::GetShownMask() const
{
    return m_mask ? m_mask->GetWindowText() : QString();
}

void COutputFilesMaskDlg::SetShownMask(const QString &mask)
{
    if (m_mask)
        m_mask->SetShownText(mask);
}

// Goes from top to bottom of the list, which is newest first because SaveToXML inserts at position
// 0.
QStringList COutputFilesMaskDlg::GetRecentMasks() const
{
    QStringList masks;
    if (m_mask)
        for (int i = 0; i < m_mask->GetCount(); ++i)
            masks << m_mask->GetLBText(i);
    return masks;
}

QString COutputFilesMaskDlg::GetSampleText() const
{
    return m_sample ? m_sample->GetText() : QString();
}

QString COutputFilesMaskDlg::GetFolderBoxText() const
{
    return m_folderBox ? m_folderBox->text() : QString();
}

// Changes only the text on the page. m_specifiedFolder is a separate value, and it is the one
// SaveToXML writes.
void COutputFilesMaskDlg::SetFolderBoxText(const QString &text)
{
    if (m_folderBox)
        m_folderBox->SetText(text);
}

// Runs after each change of the shown mask made on the page, and is the only place that assigns
// m_currentMask.
void COutputFilesMaskDlg::UpdateSample()
{
    if (!m_sample)
        return;
    const QString shown = GetShownMask();
    // The sample is formatted as output number 1 of a source with the localized example name.
    const QString result = FormatOutputFileName(shown, OutputNameInput{m_sampleName, 1});
    // An empty result means the mask cannot be used. The length test below runs before ".avi" is
    // added: 259 characters pass, 260 are refused. In both error cases m_currentMask keeps the
    // last usable mask, so saving and naming go on with that one.
    if (result.isEmpty()) {
        m_sampleColor = kSampleErrorColor;
        m_sample->SetText(GetLocalizedString("spl_mask_invalid_format", "Invalid mask's format"));
    } else if (result.size() >= kMaxNameLength) {
        m_sampleColor = kSampleErrorColor;
        m_sample->SetText(GetLocalizedString("spl_mask_name_too_long", "Too long result file name"));
    } else {
        m_currentMask = shown;
        m_sampleColor = kSampleColor;
        m_sample->SetText(result + QStringLiteral(".avi"));
    }
    m_sample->SetTextColor(m_sampleColor);
    m_sample->update();
}

// The token goes to the end of the text, not to the caret: "[source]_" and "[n]" give
// "[source]_[n]".
void COutputFilesMaskDlg::AppendToken(const QString &token)
{
    // Setting the text reports the edit's change; the sample follows either way.
    SetShownMask(GetShownMask() + token);
    UpdateSample();
}

// Resets the mask and the folder choice only; both check boxes and the list of recent masks stay
// as they are.
void COutputFilesMaskDlg::OnDefaults()
{
    SetShownMask(DefaultMask());
    SelectFolderOption(1);
    SetFolderBoxText(QString());
    UpdateSample();
}

// Stores the option even before the radios exist, then sets all three, so exactly one ends up
// checked. The option must be 0, 1 or 2; another number would leave them all unchecked.
void COutputFilesMaskDlg::SelectFolderOption(int option)
{
    m_folderOption = option;
    for (int i = 0; i < 3; ++i)
        if (m_folderOptions[i])
            m_folderOptions[i]->SendMessage(BM_SETCHECK, i == option ? BST_CHECKED : BST_UNCHECKED);
    const bool specified = option == 2;
    if (m_folderBox)
        m_folderBox->setEnabled(specified);
    if (m_change)
        m_change->EnableWindow(specified);
}

void COutputFilesMaskDlg::OnFolderOption(int option)
{
    // Has to be saved before SelectFolderOption overwrites it, as ValidateSpecifiedFolder goes
    // back to it. For example, with option 0 active the user picks option 2 and cancels the
    // chooser: the box is still empty, so option 0 returns.
    m_rememberedOption = m_folderOption;
    SelectFolderOption(option);
    if (option == 2 && GetFolderBoxText().isEmpty()) {
        BrowseOutputFolder();
        ValidateSpecifiedFolder();
    }
}

void COutputFilesMaskDlg::BrowseOutputFolder()
{
    BrowseFolderParams params;
    params.initialFolder = GetFolderBoxText();
    params.title = GetLocalizedString("spl_mask_default_out_folder", "Choose default output folder.");
    params.invalidFolderMessage = GetLocalizedString("spl_err_invalid_folder", "Invalid folder specified!");
    params.owner = GetWidget();
    QString folder;
    // Any result but 1 leaves the box and m_specifiedFolder as they were, so cancelling Change
    // keeps the earlier folder.
    if (BrowseForFolder(params, folder, true) != 1)
        return;
    SetFolderBoxText(folder);
    m_specifiedFolder = folder;
}

void COutputFilesMaskDlg::ValidateSpecifiedFolder()
{
    // Only the specified-folder option needs a folder; without one the option chosen before comes
    // back (the last output folder when that was the specified folder too).
    if (m_folderOption != 2 || !GetFolderBoxText().isEmpty())
        return;
    // A remembered 2 arises when the specified folder is clicked while already selected. Going
    // back to it would keep the option without a folder, so 1 is taken instead.
    SelectFolderOption(m_rememberedOption == 2 ? 1 : m_rememberedOption);
    m_rememberedOption = 1;
}

void COutputFilesMaskDlg::SaveToXML(CXmlConfigFile &file)
{
    // Comes first because it can change the folder option that is written below as of_location.
    ValidateSpecifiedFolder();
    if (m_mask) {
        // Only the top entry is compared, so saving again with an unchanged mask adds nothing. A
        // new mask goes on top and the oldest entries drop off until ten are left.
        if (m_mask->GetCount() == 0 || m_mask->GetLBText(0) != m_currentMask) {
            m_mask->InsertString(0, m_currentMask);
            while (m_mask->GetCount() > kMaxRecentMasks)
                m_mask->DeleteString(m_mask->GetCount() - 1);
        }
        // Text that gave no usable name is replaced here by the mask that is really saved.
        SetShownMask(m_currentMask);
    }
    const platform::xml::Node options =
        file.FindNodeByAttribute(QStringLiteral("preferences/options"), QStringLiteral("type"), PageKey(), true);
    // Without the element nothing is written, though the list in the combo box has already been
    // updated.
    if (!options)
        return;
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    file.SetAttribute(options, QStringLiteral("cur_mask"), m_currentMask);
    file.SetAttribute(options, QStringLiteral("enabled"), flag(IsMaskEnabled()));
    file.SetAttribute(options, QStringLiteral("browseoutput"), flag(IsBrowseOutputEnabled()));
    file.SetAttribute(options, QStringLiteral("of_location"), QString::number(GetOutputFolderMode()));
    // Written for every folder option, so the path is still there when the user returns to the
    // specified folder.
    file.SetAttribute(options, QStringLiteral("of_path"), m_specifiedFolder);
    // Removes the entries of the previous save; otherwise the list in the file would grow with
    // each one.
    file.RemoveChildren(options);
    const QStringList recent = GetRecentMasks();
    // This limit counts when the trimming above was skipped. If 15 masks were loaded and the top
    // one is the current mask, the list keeps 15 and 12 are written; a new mask would have cut it
    // to 10.
    for (qsizetype i = 0; i < recent.size() && i < kMaxWrittenMasks; ++i) {
        const platform::xml::Node node = file.CreateChildElement(options, QStringLiteral("recent"));
        file.SetAttribute(node, QStringLiteral("mask"), recent[i]);
    }
}

// A null node changes nothing on the page.
bool COutputFilesMaskDlg::LoadFromXML(const platform::xml::Node &node)
{
    if (!node)
        return false;
    SetShownMask(QString());
    const auto read = [&](const char *name) { return node.attribute(QString::fromLatin1(name)).value_or(QString()); };
    const QString mask = read("cur_mask");
    const QString enabled = read("enabled");
    const QString location = read("of_location");
    const QString path = read("of_path");
    const QString browse = read("browseoutput");
    // A missing attribute leaves this check box alone, whereas a missing "enabled" unchecks the
    // mask box below.
    if (!browse.isEmpty())
        SetBrowseOutputEnabled(browse == QLatin1String("1"));
    // A stored mask is shown; like a typed one it is in force only when it gives a usable name.
    if (!mask.isEmpty())
        SetShownMask(mask);
    SetMaskEnabled(enabled == QLatin1String("1"));
    UpdateSample();
    // toInt gives 0 for text that is no number, and 0 is a valid option, so the flag is needed to
    // tell them apart. "0" and "2" are taken as they are; "1", "7", "abc" and an empty value all
    // give 1.
    bool number = false;
    const int option = location.toInt(&number);
    SelectFolderOption(number && (option == 0 || option == 2) ? option : 1);
    m_specifiedFolder = path;
    SetFolderBoxText(path);
    // The entries are added in file order, which keeps the newest on top, as SaveToXML wrote them.
    for (const platform::xml::Node &child : node.childNodes()) {
        if (!child.isElement() || child.nodeName() != QLatin1String("recent"))
            continue;
        const QString recent = child.attribute(QStringLiteral("mask")).value_or(QString());
        if (recent.isEmpty() || !m_mask)
            continue;
        m_mask->AddString(recent);
    }
    // Shown once more after the list is filled, so that the box ends on the stored mask.
    if (!mask.isEmpty())
        SetShownMask(mask);
    return true;
}

// Returns true for a command the page has dealt with. The two check boxes have no case here,
// because their state is read from the controls when it is needed.
bool COutputFilesMaskDlg::OnCommand(int id, int code)
{
    switch (id) {
    case kMaskComboId:
        if (code == controls::CSkinComboButton::kEditChanged || code == controls::CSkinComboButton::kEntryChosen)
            UpdateSample();
        return true;
    case kDefaultsId:
        OnDefaults();
        return true;
    case kSameFolderId:
    case kLastFolderId:
    case kSpecifiedFolderId:
        // Gives 0, 1 or 2 only while the three folder ids are consecutive and in this order.
        OnFolderOption(id - kSameFolderId);
        return true;
    case kChangeFolderId:
        BrowseOutputFolder();
        return true;
    default:
        break;
    }
    // The token buttons are found through the table, so a new row needs no case above.
    for (const MaskToken &token : kMaskTokens) {
        if (token.id == id) {
            AppendToken(QString::fromLatin1(token.token));
            return true;
        }
    }
    return false;
}

LRESULT COutputFilesMaskDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The low word carries the control id and the high word the notification code. A command that
    // OnCommand declines goes on to the base class.
    if (message == WM_COMMAND && OnCommand(LOWORD(wParam), HIWORD(wParam)))
        return 0;
    return CDialogBGColor::WindowProc(message, wParam, lParam);
}
