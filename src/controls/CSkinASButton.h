#pragma once

#include "controls/CSkinASEdit.h"
#include "platform/ui/Fonts.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <optional>

namespace controls {

// A split option: a four-frame strip (normal, pressed = selected, hover, disabled) with a caption
// and its parameter field on the right; a click reaches the parent as WM_COMMAND (id, STN_CLICKED).
// GUI thread only.
class CSkinASButtonBase : public QWidget, public platform::ui::Window
{
public:
    enum State { kNormal = 0, kSelected = 1, kHover = 2, kDisabled = 3 };
    explicit CSkinASButtonBase(QWidget *parent = nullptr);
    ~CSkinASButtonBase() override;

    bool Create(const QString &caption, const QRect &rect, int id);
    // False (previous frames kept) when the art is missing.
    virtual bool SetBitmap(int id);
    virtual void SetState(int state);
    void SetSelected(int state);
    int GetState() const { return m_state; }
    bool SetFont(const LOGFONTW *font);
    void SetTextAlign(UINT align) { m_align = align; }
    void SetTextColor(COLORREF c) { m_colors[0] = c; }
    void SetHoverTextColor(COLORREF c) { m_colors[2] = c; }
    void SetPressedTextColor(COLORREF c) { m_colors[1] = c; }
    void SetDisabledTextColor(COLORREF c) { m_colors[3] = c; }
    void SetTextMargins(int pressed, int other);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    virtual void DrawCaption(QPainter &p, int state);
    virtual void OnCreate() {}
    virtual void OnSize() {}
    void drawText(QPainter &p, const QRect &r, const QString &text, int state);
    // The field's look for a state: background 471 selected, 219 hovered, 472 otherwise; enabled
    // only when selected.
    void styleField(CSkinASEditBase &field, int state);

    int m_frameWidth = 0;
    int m_frameHeight = 0;
    std::array<QImage, 4> m_frames;
    int m_state = kNormal;
    int m_remembered = kNormal;
    bool m_mouseInside = false;
    std::array<COLORREF, 4> m_colors{RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), RGB(100, 100, 100)};
    std::optional<LOGFONTW> m_font;
    UINT m_align = 6; // TA_CENTER
    int m_pressedOffset = 1;
    int m_offset = 1;
    bool m_created = false;
};

class CSkinASButtonDuration : public CSkinASButtonBase
{
public:
    explicit CSkinASButtonDuration(QWidget *parent = nullptr);
    bool SetBitmap(int id) override;
    void SetState(int state) override;
    std::int64_t GetDuration() const { return m_field.Edit().GetValue(); }
    void SetDuration(std::int64_t value) { m_field.Edit().SetValue(value, true); }
    CSkinASEditDuration &Field() { return m_field; }

protected:
    void OnCreate() override;
    void OnSize() override;

private:
    mutable CSkinASEditDuration m_field;
};

class CSkinASButtonParts : public CSkinASButtonBase
{
public:
    explicit CSkinASButtonParts(QWidget *parent = nullptr);
    bool SetBitmap(int id) override;
    void SetState(int state) override;
    // The number held between 2 and 99999, also before the field has lost the focus.
    int GetParts() const;
    void SetParts(int parts);
    CSkinASEditParts &Field() { return m_field; }

protected:
    void OnCreate() override;
    void OnSize() override;

private:
    mutable CSkinASEditParts m_field;
};

class CSkinASButtonSize : public CSkinASButtonBase
{
public:
    static constexpr int kUnitListValue = 3;
    explicit CSkinASButtonSize(QWidget *parent = nullptr);
    bool SetBitmap(int id) override;
    void SetState(int state) override;
    // Number x bytes per unit, truncated; held at the largest value past 64 bits.
    std::int64_t GetSizeBytes() const;
    void SetSize(std::int64_t bytes);
    int GetUnit() const { return m_unit; }
    void SetUnit(int unit);
    void OpenUnitList();
    CSkinASEditSize &Field() { return m_field; }
    CSkinButton &UnitButton() { return m_unitButton; }
    CSkinASPopupList *UnitList() { return m_unitList; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnCreate() override;
    void OnSize() override;
    void DrawCaption(QPainter &p, int state) override;

private:
    mutable CSkinASEditSize m_field;
    CSkinButton m_unitButton;
    CSkinASPopupList *m_unitList = nullptr;
    int m_unit = kUnitMB;
};

} // namespace controls
