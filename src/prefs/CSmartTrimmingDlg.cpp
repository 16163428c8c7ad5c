/*
 * Builds and runs the page where the user picks the trimming accuracy and orders preferred codecs.
 * The owner supplies two descriptor lists, all codecs and those of the open file's format; a flag
 * decides which of them fills the available list box. Force Selected copies a name from there into
 * the preferred list box, which itself is the store of the user's choice. Changes to it are
 * announced to the host, and GetPreferredCodecs turns the names back into engine identifiers by
 * searching the all-codecs list. Commands arrive through WindowProc, which holds them back until
 * the controls exist.
 */
#include "prefs/CSmartTrimmingDlg.h"

#include "prefs/IPreferencesHost.h"
#include "prefs/PageLook.h"

#include "controls/CSkinButton.h"
#include "controls/CSkinCheckButton.h"
#include "controls/CSkinListBox.h"
#include "controls/CSkinScrollBar.h"
#include "controls/CSkinStatic.h"
#include "core/FileNameUtils.h"
#include "core/InterfaceLanguage.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Resources.h"

#include <QPainter>
#include <QWidget>

using namespace platform::ui;
namespace look = prefs::look;

namespace {

constexpr COLORREF kChosenCodecsColor = RGB(141, 204, 103);
constexpr COLORREF kListSelectedColor = RGB(70, 70, 70);
constexpr COLORREF kListFrameColor = RGB(26, 26, 26);
const QRect kAvailableRect(1, 100, 278, 288);
const QRect kPreferredRect(283, 100, 278, 214);

// The AVI compressor wrapper: its codecs are named by their compressor's handler.
const GUID kAviCompressorWrapper = GUID::fromString("{D76E2820-1563-11CF-AC98-00AA004C0FA9}");

// Reads the fixed UTF-16 array up to its first zero or its end, whichever comes first, so a name
// that fills the whole array is not read past it.
QString DescriptorName(const editengine::CodecDescriptorRecord &d)
{
    qsizetype length = 0;
    while (length < static_cast<qsizetype>(std::size(d.name)) && d.name[length] != 0)
        ++length;
    return QString::fromUtf16(d.name, length);
}

// A null list gives no entries, which lets the public getters be called before the window is made.
QStringList ListEntries(const controls::CSkinListBox *list)
{
    QStringList entries;
    if (list)
        for (int i = 0; i < list->count(); ++i)
            entries << list->item(i)->text();
    return entries;
}

} // namespace

CSmartTrimmingDlg::CSmartTrimmingDlg(IPreferencesHost *host, QWidget *parent)
    : CDialogBGColor(kTemplateId, kKind, host, parent)
{}

bool CSmartTrimmingDlg::OnInitDialog()
{
    CDialogBGColor::OnInitDialog();
    QWidget *w = GetWidget();
    // Without a host the page falls back to the common caption colour.
    const COLORREF textColor = host() ? host()->GetMainTextColor() : look::kCaptionColor;
    const LOGFONTW font = MakeLogFont(QStringLiteral("Arial"), -12);
    const LOGFONTW bold = MakeLogFont(QStringLiteral("Arial"), -12, FW_BOLD);
    // The upper-cased captions fit their 120-pixel strips in the smaller size.
    const LOGFONTW buttonFont = MakeLogFont(QStringLiteral("Arial"), -11);

    const auto label = [&](int id, const QRect &rect, const LOGFONTW &labelFont, COLORREF color) {
        auto *l = new controls::CSkinStatic(w);
        l->Create(QString(), rect, id);
        l->SetFont(&labelFont);
        l->SetBkColor(look::kPageColor, true);
        l->SetTextColor(color);
        l->SetSingleLine(true);
        return l;
    };
    const auto twoState = [&](auto *b, int id, const QRect &rect, int bitmap) {
        b->Create(QString(), rect, id);
        (void)b->SetBitmap(bitmap, true);
        // The size is set again after the bitmap, so the given rectangle decides the clickable
        // area and leaves room for the caption beside the picture.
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
    const auto button = [&](int id, int bitmap, QPoint at, QSize fallback) {
        auto *b = new controls::CSkinButton(w);
        b->Create(QString(), QRect(at, fallback), id);
        // Unlike the two-state controls, a push button keeps the size that comes with its bitmap;
        // the fallback size is used when the bitmap cannot be set.
        if (!b->SetBitmap(bitmap, true))
            b->resize(fallback);
        b->move(at);
        b->SetFont(&buttonFont);
        look::SetCaptionColours(*b);
        return b;
    };
    const auto list = [&](int id, const QRect &rect) {
        auto *l = new controls::CSkinListBox(w);
        Window::SetControlIdOf(l, id);
        l->setGeometry(rect);
        l->SetColors(look::kPageColor, look::kPageColor, kListSelectedColor);
        l->SetFrameColor(look::kPageColor);
        l->SetTextColor(textColor);
        l->SetItemHeight(25);
        l->SetLogFont(font);
        l->KeepScrollBar(1, true);
        (void)controls::AttachSkinScrollBars(l, LoadBitmap(555));
        l->show();
        return l;
    };

    m_accuracyLabel = label(kAccuracyLabelId, QRect(7, 7, 248, 20), bold, textColor);
    m_frame = twoState(new controls::CSkinRadioButton(w), kFrameAccuracyId, QRect(8, 30, 88, 19), 393);
    m_gop = twoState(new controls::CSkinRadioButton(w), kGopAccuracyId, QRect(96, 30, 450, 19), 393);
    m_availableLabel = label(kAvailableLabelId, QRect(11, 75, 248, 24), bold, textColor);
    m_preferredLabel = label(kPreferredLabelId, QRect(292, 75, 248, 24), bold, textColor);
    m_available = list(kAvailableListId, kAvailableRect);
    m_preferred = list(kPreferredListId, kPreferredRect);
    (void)button(kDeleteSelectedId, 491, QPoint(285, 316), QSize(34, 26));
    m_clear = button(kClearListId, 579, QPoint(321, 316), QSize(120, 34));
    (void)button(kMoveUpId, 492, QPoint(489, 316), QSize(34, 26));
    (void)button(kMoveDownId, 493, QPoint(525, 316), QSize(34, 26));
    m_copyInfo = button(kCopyInfoId, 583, QPoint(285, 352), QSize(270, 30));
    m_showFormat = twoState(new controls::CSkinCheckButton(w), kShowFormatCodecsId, QRect(10, 399, 274, 36), 401);
    m_chosenLabel = label(kChosenLabelId, QRect(292, 399, 247, 19), font, textColor);
    m_chosen = label(kChosenCodecsId, QRect(292, 420, 270, 80), bold, kChosenCodecsColor);
    // The label helper makes single-line texts. This one is switched back to several wrapped
    // lines, since it shows the engine's chosen codecs in an area 80 pixels high.
    m_chosen->SetSingleLine(false);
    m_chosen->SetWrap(true);
    m_force = button(kForceSelectedId, 579, QPoint(10, 442), QSize(120, 34));
    m_properties = button(kShowPropertiesId, 579, QPoint(132, 442), QSize(120, 34));
    // The controls were all created with empty captions, so this call must come after the last of
    // them.
    SetTexts();
    return true;
}

void CSmartTrimmingDlg::SetTexts()
{
    // A language change may arrive before the window is made. OnInitDialog creates the controls in
    // one run, so this one pointer answers for all those used below.
    if (!m_accuracyLabel)
        return;
    m_accuracyLabel->SetText(GetLocalizedString("spl_default_trimm_accuracy", "Default Trimming Accuracy"));
    m_frame->SetWindowText(GetLocalizedString("spl_default_trimm_accuracy_frame", "Frame"));
    m_gop->SetWindowText(GetLocalizedString("spl_default_trimm_accuracy_gop", "GOP(K-frame)"));
    m_availableLabel->SetText(
        GetLocalizedString("spl_available_encoders_and_decoders", "Available Encoders / Decoders"));
    m_preferredLabel->SetText(GetLocalizedString("spl_preferred_codecs", "Preferred Codecs"));
    m_clear->SetWindowText(ToUpperCase(GetLocalizedString("spl_clear_forced", "Clear List")));
    m_copyInfo->SetWindowText(ToUpperCase(GetLocalizedString("spl_copy_info_to_clipboard", "Copy info to clipboard")));
    m_showFormat->SetWindowText(
        GetLocalizedString("spl_show_filters_for_current_format", "Show filters for current file's format"));
    m_chosenLabel->SetText(GetLocalizedString("spl_chosen_codecs", "Chosen Codecs:"));
    m_force->SetWindowText(ToUpperCase(GetLocalizedString("spl_force_selected", "Force Selected")));
    m_properties->SetWindowText(ToUpperCase(GetLocalizedString("spl_show_properties", "Show Properties")));
    if (QWidget *w = GetWidget())
        w->update();
}

void CSmartTrimmingDlg::OnPaint(QPainter &painter)
{
    // The base class paints first, so the frames and the button area lie on top of its background.
    CDialogBGColor::OnPaint(painter);
    painter.setPen(ColorFromRef(kListFrameColor));
    for (const QRect &rect : {kAvailableRect, kPreferredRect}) {
        // The list's rectangle grown by a pixel and 290 high, and the same frame 32 pixels higher.
        const QRect frame(rect.left() - 1, rect.top() - 1, rect.width() + 1, 290 + 1);
        // For the available list, whose left and top are 1 and 100, the frame is 279 by 291 at 0,
        // 99, so its lines run just outside the list. The copy moved up by 32 starts at 67 and
        // leaves a band above the list for the caption at 75.
        painter.drawRect(frame);
        painter.drawRect(frame.translated(0, -32));
    }
    // The preferred list's button area.
    const QRect buttons(kPreferredRect.left(), kPreferredRect.top() + 290 - 74, kPreferredRect.width(), 74);
    // The strip starts at 100 + 290 - 74 = 316, the top of the delete, clear and move buttons, and
    // ends at 389, just above the frame's bottom line at 390.
    painter.fillRect(buttons, ColorFromRef(kListSelectedColor));
}

// ---- codec lists ----

void CSmartTrimmingDlg::SetCodecList(const CodecDescriptor *descriptors, int count, bool all)
{
    // The new list is built aside and moved in at the end, so the source may even point into the
    // list being replaced. A null pointer or a count of zero or less gives an empty list.
    std::vector<CodecDescriptor> copies;
    if (descriptors && count > 0) {
        copies.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            CodecDescriptor copy;
            copy.kind = descriptors[i].kind;
            copy.classId = descriptors[i].classId;
            copy.role = descriptors[i].role;
            std::copy(std::begin(descriptors[i].name), std::end(descriptors[i].name), std::begin(copy.name));
            // Forces a terminator, so a name that fills the whole array loses its last character.
            copy.name[std::size(copy.name) - 1] = 0;
            copies.push_back(copy);
        }
    }
    (all ? m_allCodecs : m_formatCodecs) = std::move(copies);
    // The two flags have opposite senses, so they differ exactly when the replaced list is the one
    // on show: all is true with the format view off, or false with it on. Otherwise the list box
    // needs no refill.
    if (all != m_showFormatCodecs)
        FillAvailableList(all ? m_allCodecs : m_formatCodecs);
}

void CSmartTrimmingDlg::ClearCodecList(int which)
{
    (which == 0 ? m_allCodecs : m_formatCodecs).clear();
}

bool CSmartTrimmingDlg::IsCodecListEmpty(int which) const
{
    // As in ClearCodecList, 0 means the all-codecs list and any other value the format list. The
    // answer concerns the stored descriptors, not the list box, which keeps its entries when a
    // stored list is cleared.
    return (which == 0 ? m_allCodecs : m_formatCodecs).empty();
}

// Lets the format's data win for codecs known to both lists. If a name has kind 1 in the
// all-codecs list and kind 3 in the format list, it ends up with kind 3, which GetPreferredCodecs
// then uses. Format codecs with no exact, case-sensitive match are not added, and just the first
// match is updated. The names do not change, so the list box stays as it is.
void CSmartTrimmingDlg::MergeFormatCodecs()
{
    for (const CodecDescriptor &format : m_formatCodecs) {
        const QString name = DescriptorName(format);
        for (CodecDescriptor &all : m_allCodecs) {
            if (DescriptorName(all) == name) {
                all.kind = format.kind;
                all.classId = format.classId;
                all.role = format.role;
                std::copy(std::begin(format.name), std::end(format.name), std::begin(all.name));
                break;
            }
        }
    }
}

// With a class id the name is ignored. The result points into m_allCodecs and is valid only until
// that list is replaced or cleared; null means not found.
const CSmartTrimmingDlg::CodecDescriptor *CSmartTrimmingDlg::FindCodec(const std::optional<GUID> &classId,
                                                                       const QString &name) const
{
    for (const CodecDescriptor &d : m_allCodecs) {
        if (classId ? d.classId == *classId : DescriptorName(d) == name)
            return &d;
    }
    return nullptr;
}

// Rebuilds the list box from scratch, which also drops its selection.
void CSmartTrimmingDlg::FillAvailableList(const std::vector<CodecDescriptor> &descriptors)
{
    if (!m_available)
        return;
    m_available->clear();
    for (const CodecDescriptor &d : descriptors) {
        const QString name = DescriptorName(d);
        // Once per name whatever its case, in alphabetical order without regard to case.
        int at = 0;
        bool present = false;
        for (; at < m_available->count(); ++at) {
            // Stops at the first entry that is equal to or after the name. Given "b", "A", "B":
            // "b" goes in first, "A" is put before it, and "B" meets "b" as equal and is dropped,
            // so the first spelling stays. If no entry stops the search, the position equals the
            // count and the name is appended.
            const int order = QString::compare(m_available->item(at)->text(), name, Qt::CaseInsensitive);
            if (order == 0)
                present = true;
            if (order >= 0)
                break;
        }
        if (!present)
            m_available->insertItem(at, name);
    }
}

// ---- accuracy ----

int CSmartTrimmingDlg::GetAccuracyMode() const
{
    if (m_frame && m_frame->GetCheck() == BST_CHECKED)
        return 1;
    if (m_gop && m_gop->GetCheck() == BST_CHECKED)
        return 0;
    // Also the answer before the window is made, when both buttons are null.
    return -1;
}

// Any value but 0 selects Frame, -1 included. Both buttons are set in the same call, so one is
// checked and the other is not.
void CSmartTrimmingDlg::SetAccuracyMode(int value)
{
    if (m_frame)
        m_frame->SendMessage(BM_SETCHECK, value != 0 ? BST_CHECKED : BST_UNCHECKED);
    if (m_gop)
        m_gop->SendMessage(BM_SETCHECK, value != 0 ? BST_UNCHECKED : BST_CHECKED);
}

void CSmartTrimmingDlg::OnAccuracy(int id)
{
    // The buttons are set before the host is called, because the host receives this page and can
    // read the new mode from it.
    SetAccuracyMode(id == kFrameAccuracyId ? 1 : 0);
    // The choice takes effect and is stored at once.
    if (host())
        host()->ApplyPreferencesPage(kKind, *this);
}

// ---- preferred codecs ----

QString CSmartTrimmingDlg::GetVideoCompressorName(const QString &)
{
    return QString();
}

// Walks the preferred list from top to bottom, so the user's order is kept in the text. With A of
// kind 1 and role 0, B of kind 3 and role 1, and C of kind 3 and role 0, true gives A's class id,
// "|" and "C", and false gives "B".
QString CSmartTrimmingDlg::GetPreferredCodecs(bool selector) const
{
    QString result;
    for (const QString &entry : GetPreferredEntries()) {
        // The list box holds names alone, so the descriptor is found anew on every call. A name no
        // longer among all codecs, or belonging to the other role, is skipped but stays in the
        // list box.
        const CodecDescriptor *d = FindCodec(std::nullopt, entry);
        if (!d || d->role != (selector ? 0 : 1))
            continue;
        QString id;
        // Kinds 1, 2 and 4 are identified by class id and kind 3 by name; another kind leaves the
        // identifier empty.
        switch (d->kind) {
        case 1:
        case 4:
            id = d->classId.toString();
            break;
        case 2:
            // Codecs behind the wrapper share its class id, which could not tell them apart, so
            // the handler is asked for instead. That lookup returns an empty text here, and such a
            // codec is left out below.
            id = d->classId == kAviCompressorWrapper ? GetVideoCompressorName(DescriptorName(*d))
                                                     : d->classId.toString();
            break;
        case 3:
            id = DescriptorName(*d);
            break;
        default:
            break;
        }
        // An entry without an identifier adds nothing, so the text never holds an empty one.
        if (id.isEmpty())
            continue;
        if (!result.isEmpty())
            result += QLatin1Char('|');
        result += id;
    }
    return result;
}

// Called at the end of the force, delete, clear and move handlers, after the list box has changed,
// so a host that asks for the preferred codecs here gets the new state.
void CSmartTrimmingDlg::PreferredListChanged()
{
    if (host())
        host()->OnPreferredCodecsChanged();
}

void CSmartTrimmingDlg::OnForceSelected()
{
    // Qt can have a current item that is not selected, so both are tested; otherwise an entry not
    // highlighted could be added.
    const QListWidgetItem *selected = m_available->currentItem();
    if (!selected || !selected->isSelected() || selected->text().isEmpty())
        return;
    m_preferred->addItem(selected->text());
    PreferredListChanged();
}

void CSmartTrimmingDlg::OnDeleteSelected()
{
    QListWidgetItem *selected = m_preferred->currentItem();
    // takeItem hands the item over to the caller, so it has to be deleted here.
    if (selected && selected->isSelected())
        delete m_preferred->takeItem(m_preferred->row(selected));
    PreferredListChanged();
}

void CSmartTrimmingDlg::OnClearList()
{
    m_preferred->clear();
    PreferredListChanged();
}

// Moves the selected entry by step rows, -1 for up and 1 for down.
void CSmartTrimmingDlg::OnMove(int step)
{
    QListWidgetItem *selected = m_preferred->currentItem();
    if (!selected || !selected->isSelected())
        return;
    const int row = m_preferred->row(selected);
    const int target = row + step;
    // At either end nothing happens and the host is not told: in a list of three, row 0 moved up
    // gives -1 and row 2 moved down gives 3.
    if (target < 0 || target >= m_preferred->count())
        return;
    QListWidgetItem *item = m_preferred->takeItem(row);
    // The target is counted in the list without the item, which makes it the final row. Moving B
    // down in A, B, C leaves A, C, and inserting at 2 gives A, C, B. The insertion also gives
    // ownership back to the list.
    m_preferred->insertItem(target, item);
    // Taking the item out lost its selection. It is restored so that the next click on a move
    // button moves the same entry again.
    m_preferred->setCurrentItem(item);
    item->setSelected(true);
    PreferredListChanged();
}

void CSmartTrimmingDlg::OnShowFormatCodecs()
{
    // The page flips its own flag and does not read the check button, so the two stay in step only
    // while one command arrives per change of the button.
    m_showFormatCodecs = !m_showFormatCodecs;
    FillAvailableList(m_showFormatCodecs ? m_formatCodecs : m_allCodecs);
}

// ---- texts ----

void CSmartTrimmingDlg::SetChosenCodecsText(const QString &text)
{
    // Before the window is made the text is dropped, not kept for later, so the owner has to set
    // it again afterwards.
    if (m_chosen)
        m_chosen->SetText(text);
}

QString CSmartTrimmingDlg::GetChosenCodecsText() const
{
    return m_chosen ? m_chosen->GetText() : QString();
}

QStringList CSmartTrimmingDlg::GetAvailableEntries() const
{
    return ListEntries(m_available);
}

QStringList CSmartTrimmingDlg::GetPreferredEntries() const
{
    return ListEntries(m_preferred);
}

// Lists the stored descriptors in the order they were supplied, repeated names included, unlike
// the sorted list box that shows a name once. The preferred names and the chosen codecs come from
// the controls, so those parts are empty before the window is made.
QString CSmartTrimmingDlg::BuildInfoText() const
{
    const QString eol = QStringLiteral("\r\n");
    QString text = QStringLiteral("Available codecs:") + eol;
    for (const CodecDescriptor &d : m_allCodecs)
        text += DescriptorName(d) + eol;
    text += eol + QStringLiteral("Codecs specific for current video file:") + eol;
    for (const CodecDescriptor &d : m_formatCodecs)
        text += DescriptorName(d) + eol;
    text += eol + QStringLiteral("Preferred codecs:") + eol;
    for (const QString &entry : GetPreferredEntries())
        text += entry + eol;
    text += eol + GetChosenCodecsText() + eol;
    return text;
}

void CSmartTrimmingDlg::OnCopyInfo()
{
    (void)SetClipboardText(BuildInfoText());
}

LRESULT CSmartTrimmingDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The handlers below use the list boxes without testing them, so commands that come before
    // OnInitDialog has made the controls must go to the base class.
    if (message == WM_COMMAND && m_available) {
        // The low word carries the control id. Returning 0 ends the handling here; ids not listed
        // continue to the base class.
        switch (LOWORD(wParam)) {
        case kFrameAccuracyId:
        case kGopAccuracyId:
            OnAccuracy(LOWORD(wParam));
            return 0;
        case kForceSelectedId:
            OnForceSelected();
            return 0;
        case kDeleteSelectedId:
            OnDeleteSelected();
            return 0;
        case kClearListId:
            OnClearList();
            return 0;
        case kMoveUpId:
            OnMove(-1);
            return 0;
        case kMoveDownId:
            OnMove(1);
            return 0;
        case kCopyInfoId:
            OnCopyInfo();
            return 0;
        case kShowFormatCodecsId:
            OnShowFormatCodecs();
            return 0;
        case kShowPropertiesId:
            // The codecs of this system have no property pages: there is nothing to show.
            return 0;
        default:
            break;
        }
    }
    return CDialogBGColor::WindowProc(message, wParam, lParam);
}
