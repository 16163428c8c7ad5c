#pragma once

#include "prefs/CDialogBGColor.h"
#include "prefs/PreferencePageRecords.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace controls {
class CSkinButton;
class CSkinCheckButton;
} // namespace controls

namespace prefs {

// One on/off option of a check-box page: its box, its text, the value of the section's record it
// shows, what Reset puts in the box and where the box sits.
template <class Record>
struct CheckBoxRow
{
    int id;
    const char *key;
    const char *english;
    std::int32_t Record::*value;
    int reset; // -1: Reset keeps the box
    int top;   // -1: carried in a hidden box
    // Shown as on only for exactly 1, not for any value but 0.
    bool onlyOneIsOn = false;
};

// A settings page of on/off options, one box per row of its table (shown or carried hidden, in
// table order) and a Reset button: it fills the boxes from its section's record and writes them
// back into it as 0 or 1. Adding an option to a page is adding a row. GUI thread only.
template <class Record>
class CheckBoxPage : public CDialogBGColor
{
public:
    using Row = CheckBoxRow<Record>;

    // The option of the box with that id; false for an id without one.
    bool GetOption(int id) const;
    void SetOption(int id, bool on);

    // Every box from the record, or into it; Reset changes only the boxes.
    virtual void Fill(const Record &record);
    virtual void Write(Record &record) const;
    virtual void OnResetToDefaults();

    void OnLanguageChanged() override { SetTexts(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // resetId, resetTop: the Reset button's control id and place.
    CheckBoxPage(int templateId, int kind, IPreferencesHost *host, std::span<const Row> rows, int resetId, int resetTop,
                 QWidget *parent);

    bool OnInitDialog() override;
    // Every box and the Reset button in the current language.
    virtual void SetTexts();

private:
    controls::CSkinCheckButton *Box(int id) const;

    const std::span<const Row> m_rows;
    const int m_resetId;
    const int m_resetTop;
    std::vector<controls::CSkinCheckButton *> m_boxes; // in the order of the rows
    controls::CSkinButton *m_reset = nullptr;
};

extern template class CheckBoxPage<ControlPreferences>;
extern template class CheckBoxPage<ViewPreferences>;

} // namespace prefs
