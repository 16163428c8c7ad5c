/*
 * Builds the parameter fields of the split options: duration, number of parts and size, each an
 * inner edit beside a drop-down button with presets. The base class handles layout, enabling and
 * the popup, and reaches the concrete edit through InnerEdit(). A click on the button arrives as
 * WM_COMMAND and runs OpenPresets(), which hands its texts to showPresets(); the popup answers
 * with WM_POPUP_LIST_CHOSEN, and OnPresetChosen() turns the chosen text back into a value. Child
 * setup waits for OnCreate(), so layout does nothing before it. The unit helpers translate a
 * SizeUnit into a byte factor and localized names.
 */
#include "controls/CSkinASEdit.h"

#include "controls/ControlIds.h"
#include "core/InterfaceLanguage.h"

#include <QRegularExpressionValidator>

#include <cmath>

namespace controls {

namespace {
constexpr COLORREF kEnabledBk = RGB(26, 26, 26);
constexpr COLORREF kDisabledBk = RGB(49, 49, 49);
constexpr COLORREF kText = RGB(237, 237, 242);
// One minute in the duration edit's units, ten million to the second. It is 64-bit because
// products outgrow an int: the 5-minute preset is already 3,000,000,000.
constexpr std::int64_t kMinute = 600'000'000;
} // namespace

// Binary multiples, so one MB is 1,048,576 bytes. A unit outside the enum counts as bytes, with a
// factor of 1.
std::int64_t BytesPerUnit(int unit)
{
    switch (unit) {
    case kUnitGB:
        return std::int64_t{1} << 30;
    case kUnitMB:
        return std::int64_t{1} << 20;
    case kUnitKB:
        return std::int64_t{1} << 10;
    default:
        return 1;
    }
}

// The key and text tables are indexed by SizeUnit, so their order must follow the enum. An
// out-of-range unit is clamped to GB or bytes rather than reading past the tables.
QString UnitShortName(int unit)
{
    static const char *kKeys[] = {"spl_split_tsp_size_gb_short", "spl_split_tsp_size_mb_short",
                                  "spl_split_tsp_size_kb_short", "spl_split_tsp_size_b_short"};
    static const char *kTexts[] = {"GB", "MB", "KB", "B"};
    unit = std::clamp(unit, 0, 3);
    return GetLocalizedString(QLatin1String(kKeys[unit]), QLatin1String(kTexts[unit]));
}

// Uses the same index order and clamping as UnitShortName.
QString UnitLongName(int unit)
{
    static const char *kKeys[] = {"spl_split_tsp_size_gb", "spl_split_tsp_size_mb", "spl_split_tsp_size_kb",
                                  "spl_split_tsp_size_b"};
    static const char *kTexts[] = {"GB", "MB", "KB", "Bytes"};
    unit = std::clamp(unit, 0, 3);
    return GetLocalizedString(QLatin1String(kKeys[unit]), QLatin1String(kTexts[unit]));
}

// The inner edit belongs to the derived class and does not exist yet here, so InnerEdit() must not
// be called before OnCreate().
CSkinASEditBase::CSkinASEditBase(QWidget *parent) : CSkinEditBG(parent), m_dropDown(this) {}

CSkinASEditBase::~CSkinASEditBase() = default;

void CSkinASEditBase::OnCreate()
{
    m_created = true;
    // The empty rectangle is a placeholder; OnSize() gives the button its place. The id is what
    // WindowProc looks for in WM_COMMAND.
    m_dropDown.Create(QString(), QRect(), asEdit::kDropDownId, true);
    InnerEdit().SetDlgCtrlID(asEdit::kEditId);
    InnerEdit().SetTextColor(kText);
    InnerEdit().SetBkColor(kEnabledBk);
    // The derived constructors hide their edit, so it first appears here, with its colours already
    // set.
    InnerEdit().show();
}

void CSkinASEditBase::OnSize()
{
    if (!m_created)
        return;
    // The button sits at a fixed x of 79 and takes its size from its art, whatever the field's
    // width.
    m_dropDown.setGeometry(79, 0, m_dropDown.FrameWidth(), m_dropDown.FrameHeight());
    const QRect c = rect();
    // This QRect constructor takes both corners as inclusive, so margins of zero would cover the
    // whole client area.
    InnerEdit().setGeometry(QRect(QPoint(c.left() + m_leftWidth, c.top() + m_top),
                                  QPoint(c.right() - m_rightWidth, c.bottom() - m_bottom)));
}

bool CSkinASEditBase::SetBackground(int bitmapId)
{
    const bool ok = SetBackgroundBitmap(bitmapId, 1, 78, 30, 5, 5);
    repaint();
    return ok;
}

// Does nothing when the state is unchanged. As a field starts enabled, a first Enable(true)
// neither selects the text nor takes the focus; a real change from disabled to enabled does both,
// so typing replaces the old value.
void CSkinASEditBase::Enable(bool enable)
{
    if (enable == m_enabled)
        return;
    m_enabled = enable;
    EnableWindow(enable);
    m_dropDown.Enable(enable);
    InnerEdit().setEnabled(enable);
    if (enable) {
        InnerEdit().SetBkColor(kEnabledBk);
        InnerEdit().selectAll();
        InnerEdit().setFocus(Qt::OtherFocusReason);
    } else {
        InnerEdit().SetBkColor(kDisabledBk);
    }
}

void CSkinASEditBase::showPresets(const QStringList &texts, int selected, int width)
{
    // The popup is made once and reused, so its entries are replaced on each opening.
    if (!m_list) {
        m_list = new CSkinASPopupList(this);
        m_list->SetOwner(this, kPresetsValue);
        m_list->SetToggleButton(&m_dropDown);
    }
    CSkinASPopupListBox &box = m_list->ListBox();
    box.ResetContent();
    for (const QString &t : texts)
        box.AddString(t);
    box.SetCurSel(selected);
    // The popup starts on the pixel row just below the field. The 2 extra pixels are the popup's
    // one-pixel border at top and bottom: five entries of 28 pixels need 142.
    m_list->ShowAt(mapToGlobal(rect().bottomLeft() + QPoint(0, 1)), width, box.GetItemHeight() * box.GetCount() + 2);
}

LRESULT CSkinASEditBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        // The handle is compared as well as the id, so a command from another control with the
        // same id goes on to the base class.
        if (LOWORD(wParam) == asEdit::kDropDownId && HIWORD(wParam) == BN_CLICKED &&
            lParam == static_cast<LPARAM>(m_dropDown.GetSafeHwnd().value())) {
            OpenPresets();
            return 0;
        }
        return CSkinEditBG::WindowProc(message, wParam, lParam);
    case WM_POPUP_LIST_CHOSEN:
        if (lParam != kPresetsValue || !m_list)
            return 0;
        // The popup sends this before it hides and with the selection already set, so the chosen
        // text can be read from its list. The value in lParam tells this popup's messages from
        // others; 1 means handled.
        OnPresetChosen(m_list->ListBox().GetText(m_list->ListBox().GetCurSel()));
        return 1;
    case WM_POPUP_LIST_CLOSED:
        return lParam == kPresetsValue ? 1 : 0;
    default:
        return CSkinEditBG::WindowProc(message, wParam, lParam);
    }
}

CSkinASEditDuration::CSkinASEditDuration(QWidget *parent) : CSkinASEditBase(parent), m_edit(this)
{
    m_edit.hide();
    const QString min = GetLocalizedString(QStringLiteral("spl_split_tsp_min"), QStringLiteral("min."));
    // The visible text doubles as the lookup key in OnPresetChosen(), so each preset needs a
    // distinct one.
    for (const int minutes : {1, 5, 10, 30, 60})
        m_presets.push_back({minutes * kMinute, QStringLiteral("%1 ").arg(minutes) + min});
}

void CSkinASEditDuration::OnCreate()
{
    CSkinASEditBase::OnCreate();
}

void CSkinASEditDuration::Enable(bool enable)
{
    CSkinASEditBase::Enable(enable);
    // Applied on each call, even when the base class returns early because the state is unchanged.
    m_edit.SetTextColor(kText);
}

// A preset is marked only on an exact match: a duration of 5 minutes selects entry 1, one of 7
// minutes leaves the list without a selection.
void CSkinASEditDuration::OpenPresets()
{
    QStringList texts;
    int selected = -1;
    for (std::size_t i = 0; i < m_presets.size(); ++i) {
        texts << m_presets[i].text;
        if (m_presets[i].value == m_edit.GetValue())
            selected = static_cast<int>(i);
    }
    showPresets(texts, selected, 109);
    // Digits typed while the list is open are a duration of the user's own.
    if (m_list)
        m_list->SetTypingTarget(&m_edit);
}

// Finds the preset by its displayed text; a text that matches none sets the duration to 0.
void CSkinASEditDuration::OnPresetChosen(const QString &text)
{
    std::int64_t value = 0;
    for (const Preset &p : m_presets)
        if (p.text == text)
            value = p.value;
    m_edit.SetValue(value, true);
}

CSkinASEditParts::CSkinASEditParts(QWidget *parent) : CSkinASEditBase(parent), m_edit(this)
{
    m_edit.hide();
    // Digits only.
    m_edit.setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), &m_edit));
}

void CSkinASEditParts::OnCreate()
{
    CSkinASEditBase::OnCreate();
    // Asks the edit to report losing the focus, which WindowProc uses to bring the number into
    // range.
    m_edit.SetFocusNotify(this, asEdit::kPartsFocusValue);
}

void CSkinASEditParts::OpenPresets()
{
    QStringList texts;
    for (int n = 2; n <= 10; ++n)
        texts << QString::number(n);
    int selected = -1;
    const QString current = m_edit.text();
    for (int i = 0; i < texts.size(); ++i) {
        // The first entry that begins with the typed digits is marked: "2" gives entry 0, "1"
        // gives "10" at entry 8, and "12" gives none. An empty field is excluded because every
        // text starts with an empty string.
        if (!current.isEmpty() && texts.at(i).startsWith(current, Qt::CaseInsensitive)) {
            selected = i;
            break;
        }
    }
    showPresets(texts, selected, 109);
    // Digits typed while the list is open are a duration of the user's own.
    if (m_list)
        m_list->SetTypingTarget(&m_edit);
}

void CSkinASEditParts::OnPresetChosen(const QString &text)
{
    m_edit.setText(text);
}

LRESULT CSkinASEditParts::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The range is enforced when the focus leaves, not while typing, so a number may pass through
    // values below 2 on the way. Then "1" becomes "2" and "100000" becomes "99999".
    if (message == WM_EDIT_FOCUS_LOST && lParam == asEdit::kPartsFocusValue) {
        const double n = LeadingNumber(m_edit.text());
        if (n < 2)
            m_edit.setText(QStringLiteral("2"));
        else if (n > 99999)
            m_edit.setText(QStringLiteral("99999"));
        return 0;
    }
    return CSkinASEditBase::WindowProc(message, wParam, lParam);
}

CSkinASEditSize::CSkinASEditSize(QWidget *parent) : CSkinASEditBase(parent), m_edit(this)
{
    m_edit.hide();
    // The number is kept apart from the localized caption, which may write it with a comma, as in
    // "4,7".
    m_presets = {
        {700.0, kUnitMB, GetLocalizedString(QStringLiteral("spl_split_tsp_size_cd"), QStringLiteral("CD - 700 Mb"))},
        {4.7, kUnitGB, GetLocalizedString(QStringLiteral("spl_split_tsp_size_dvd"), QStringLiteral("DVD - 4,7 Gb"))},
        {7.8, kUnitGB,
         GetLocalizedString(QStringLiteral("spl_split_tsp_size_bd"), QStringLiteral("BD(mini 8 cm) - 7,8 Gb"))},
    };
}

void CSkinASEditSize::OnCreate()
{
    CSkinASEditBase::OnCreate();
}

void CSkinASEditSize::OpenPresets()
{
    QStringList texts;
    int selected = -1;
    const double number = LeadingNumber(m_edit.text());
    for (std::size_t i = 0; i < m_presets.size(); ++i) {
        texts << m_presets[i].text;
        // Neighbouring doubles near 4.7 lie further apart than this tolerance, so in effect the
        // number must be equal: 700 marks entry 0, 701 marks none.
        if (std::fabs(m_presets[i].value - number) < 2.220446049250313e-16)
            selected = static_cast<int>(i);
    }
    showPresets(texts, selected, 163);
}

// Puts the number in the edit with one decimal, then passes the unit to the callback if one is
// set: the DVD preset gives "4.7" and kUnitGB. A text that matches no preset goes into the edit
// unchanged.
void CSkinASEditSize::OnPresetChosen(const QString &text)
{
    for (const Preset &p : m_presets) {
        if (p.text == text) {
            m_edit.setText(QString::number(p.value, 'f', 1));
            if (m_unitChosen)
                m_unitChosen(p.unit);
            return;
        }
    }
    m_edit.setText(text);
}

} // namespace controls
