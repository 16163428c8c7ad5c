#pragma once

#include "dialogs/CDialogMovingParent.h"
#include "dialogs/DialogIds.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Painting.h"

#include <QString>

namespace controls {
class CSkinButton;
class CSkinStatic;
} // namespace controls

// The program's own message box: a dark body with one message label over a band of bitmap
// buttons, moved by dragging its body. Enter answers the default button. GUI thread.
class CDlgSmallWnd : public CDialogMovingParent
{
public:
    CDlgSmallWnd(int templateId, QWidget *parent);

    QString m_strMessage;
    QString m_strTitle;
    int m_nWidth = 463;
    int m_nHeight = 183;
    bool m_bCenterText = false;

    controls::CSkinStatic *GetMessageLabel() const { return m_label; }

protected:
    bool OnInitDialog() override;
    void OnPaint(QPainter &painter) override;
    bool PreTranslateMessage(platform::ui::Msg &msg) override;

    // The control that Enter clicks.
    virtual int DefaultButtonId() const = 0;
    // A bitmap button with the box's font and caption colours (an empty button of the strip's frame
    // size when the art is missing).
    controls::CSkinButton *AddButton(int id, int bitmapId, const QString &caption);

    LOGFONTW m_buttonFont;

private:
    // Grows the box (it never shrinks) so that the message fits its label as the label lays it
    // out, within the work area.
    void FitToMessage();

    controls::CSkinStatic *m_label = nullptr;
    COLORREF m_bandColor = RGB(70, 70, 70);
    COLORREF m_frameColor = RGB(128, 128, 128);
    COLORREF m_bodyColor = RGB(49, 49, 49);
};

// One OK button; OK, Enter and Escape all answer 1.
class CDlgOK : public CDlgSmallWnd
{
public:
    explicit CDlgOK(QWidget *parent = nullptr);

protected:
    bool OnInitDialog() override;
    void OnCancel() override;
    int DefaultButtonId() const override { return IDOK; }
};

// Yes (6) and No (7); Escape answers No, Enter the default button (No unless the default answer is 6).
class CDlgYesNo : public CDlgSmallWnd
{
public:
    explicit CDlgYesNo(QWidget *parent = nullptr);

    int m_nDefaultAnswer = IDNO;

protected:
    bool OnInitDialog() override;
    void OnCancel() override;
    bool RouteCommand(UINT id, std::uint16_t code) override;
    int DefaultButtonId() const override;
};

// Yes (6), No (7) and Cancel (2) with replaceable Yes and No captions; Escape answers Cancel.
class CDlgYesNoCancel : public CDlgSmallWnd
{
public:
    explicit CDlgYesNoCancel(QWidget *parent = nullptr);

    void SetDefaultAnswer(int answer) { m_nDefaultAnswer = answer; }

    QString m_strYesCaption;
    QString m_strNoCaption;
    int m_nDefaultAnswer = IDNO;

protected:
    bool OnInitDialog() override;
    bool RouteCommand(UINT id, std::uint16_t code) override;
    int DefaultButtonId() const override;
};

namespace dialogs {
// Registers the templates of the shared dialogs (once; GUI thread).
void RegisterDialogTemplates();
} // namespace dialogs
