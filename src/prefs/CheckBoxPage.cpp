/*
 * Runs a settings page from a table of rows: OnInitDialog makes one check box per row, and Fill,
 * Write and Reset walk the same table to move values between the record and the boxes. m_boxes[i]
 * belongs to m_rows[i], and Box relies on that to find a box by its id. The boxes themselves hold
 * the state; the page keeps no record of its own.
 */
#include "prefs/CheckBoxPage.h"

#include "prefs/PageLook.h"

#include "controls/CSkinButton.h"
#include "controls/CSkinCheckButton.h"
#include "core/FileNameUtils.h"
#include "core/InterfaceLanguage.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Messages.h"

#include <QWidget>

using namespace platform::ui;
namespace look = prefs::look;

namespace prefs {

// The span only refers to the table, so the rows must outlive the page.
template <class Record>
CheckBoxPage<Record>::CheckBoxPage(int templateId, int kind, IPreferencesHost *host, std::span<const Row> rows,
                                   int resetId, int resetTop, QWidget *parent)
    : CDialogBGColor(templateId, kind, host, parent), m_rows(rows), m_resetId(resetId), m_resetTop(resetTop)
{}

template <class Record>
bool CheckBoxPage<Record>::OnInitDialog()
{
    CDialogBGColor::OnInitDialog();
    QWidget *w = GetWidget();
    const LOGFONTW font = MakeLogFont(QStringLiteral("Arial"), -12);
    for (const Row &row : m_rows) {
        // A row with top -1 still gets a box, placed at 0 and hidden. Without it GetOption would
        // return false and Write would replace the stored option with 0.
        const bool shown = row.top >= 0;
        auto *b = new controls::CSkinCheckButton(w);
        b->Create(QString(), QRect(16, shown ? row.top : 0, 503, 19), row.id, shown);
        (void)b->SetBitmap(414, true);
        // Set again after the bitmap, so the box ends at 503 by 19 whatever SetBitmap did to its
        // size.
        b->resize(503, 19);
        b->SetFont(&font);
        b->SetTextAlign(TA_LEFT);
        b->SetBkColor(look::kPageColor);
        look::SetCaptionColours(*b);
        // The shown boxes start marked; the owner's fill sets every box.
        if (shown)
            b->SendMessage(BM_SETCHECK, BST_CHECKED);
        else
            b->hide();
        m_boxes.push_back(b);
    }
    m_reset = new controls::CSkinButton(w);
    m_reset->Create(QString(), QRect(16, m_resetTop, 224, 32), m_resetId);
    (void)m_reset->SetBitmap(407, true);
    m_reset->move(16, m_resetTop);
    m_reset->SetFont(&font);
    look::SetCaptionColours(*m_reset);
    // Must follow the creation of m_reset, which SetTexts uses as soon as there are boxes. The
    // call is virtual, so an override runs before its own class has made its controls.
    SetTexts();
    return true;
}

template <class Record>
void CheckBoxPage<Record>::SetTexts()
{
    // Lets a language change arrive before the controls exist.
    if (m_boxes.empty())
        return;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_boxes[i]->SetWindowText(GetLocalizedString(m_rows[i].key, m_rows[i].english));
    m_reset->SetWindowText(ToUpperCase(GetLocalizedString("spl_reset_to_defaults", "Reset to Defaults")));
    if (QWidget *w = GetWidget())
        w->update();
}

template <class Record>
controls::CSkinCheckButton *CheckBoxPage<Record>::Box(int id) const
{
    for (std::size_t i = 0; i < m_boxes.size(); ++i)
        if (m_rows[i].id == id)
            return m_boxes[i];
    return nullptr;
}

template <class Record>
bool CheckBoxPage<Record>::GetOption(int id) const
{
    const controls::CSkinCheckButton *b = Box(id);
    return b && b->GetCheck() == BST_CHECKED;
}

template <class Record>
void CheckBoxPage<Record>::SetOption(int id, bool on)
{
    if (controls::CSkinCheckButton *b = Box(id))
        b->SendMessage(BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED);
}

// With a stored 2, a row marked onlyOneIsOn shows off and any other row shows on; a later Write
// then stores 0 or 1 in place of the 2.
template <class Record>
void CheckBoxPage<Record>::Fill(const Record &record)
{
    for (const Row &row : m_rows) {
        const std::int32_t value = record.*row.value;
        SetOption(row.id, row.onlyOneIsOn ? value == 1 : value != 0);
    }
}

// Call only after OnInitDialog: an option without a box reads as off and would be stored as 0.
template <class Record>
void CheckBoxPage<Record>::Write(Record &record) const
{
    for (const Row &row : m_rows)
        record.*row.value = GetOption(row.id) ? 1 : 0;
}

template <class Record>
void CheckBoxPage<Record>::OnResetToDefaults()
{
    for (const Row &row : m_rows)
        if (row.reset >= 0)
            SetOption(row.id, row.reset != 0);
    if (QWidget *w = GetWidget())
        w->update();
}

template <class Record>
LRESULT CheckBoxPage<Record>::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == m_resetId) {
        // A virtual call, so a derived page can reset its further values too.
        OnResetToDefaults();
        return 0;
    }
    return CDialogBGColor::WindowProc(message, wParam, lParam);
}

// The member bodies live in this source file, so a page for another record type needs its
// instantiation here and the matching extern line in the header, or it will not link.
template class CheckBoxPage<ControlPreferences>;
template class CheckBoxPage<ViewPreferences>;

} // namespace prefs
