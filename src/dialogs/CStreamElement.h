#pragma once

#include "platform/ui/Painting.h"
#include "platform/ui/Window.h"

#include <QWidget>

#include <vector>

class IStreamSelectionChecks;
class CStreamSelectionContentsWnd;

namespace controls {
class CSkinCheckButton;
class CSkinStatic;
} // namespace controls

// One stream row of a stream selection list: preview and edit boxes, the entry's two texts and,
// for video, its thumbnail. It shows the dialog's entry and forwards clicks; the dialog's rules
// decide. GUI thread only.
class CStreamElement : public QWidget, public platform::ui::Window
{
public:
    static constexpr int kHeight = 47;
    // Border mask bits.
    static constexpr int kLeft = 1, kTop = 2, kRight = 4, kBottom = 8;

    CStreamElement(IStreamSelectionChecks &dialog, int entry, QWidget *parent);

    virtual int RowHeight() const { return kHeight; }
    // Boxes, texts, thumbnail and background from the entry.
    virtual void Refresh();
    void ShowThumbnail();
    void SetBorderMask(int mask)
    {
        m_borderMask = mask;
        update();
    }
    int GetBorderMask() const { return m_borderMask; }
    int GetEntry() const { return m_entry; }
    controls::CSkinCheckButton *PreviewBox() const { return m_preview; }
    controls::CSkinCheckButton *EditBox() const { return m_edit; }
    QRect ThumbnailRect() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    IStreamSelectionChecks &m_dialog;
    const int m_entry;
    int m_borderMask = 0;
    bool m_video = false;
    COLORREF m_background;
    controls::CSkinCheckButton *m_preview = nullptr;
    controls::CSkinCheckButton *m_edit = nullptr;
    controls::CSkinStatic *m_title = nullptr;
    controls::CSkinStatic *m_details = nullptr;
};

// The header of a kind's group of rows; it owns its rows (as the list's children, by pointer).
// GUI thread only.
class CStreamElementHeader : public QWidget, public platform::ui::Window
{
public:
    static constexpr int kHeight = 32;

    CStreamElementHeader(IStreamSelectionChecks &dialog, const QString &title, QWidget *parent);
    ~CStreamElementHeader() override;

    virtual int RowHeight() const { return kHeight; }
    std::vector<CStreamElement *> &Rows() { return m_rows; }
    const std::vector<CStreamElement *> &Rows() const { return m_rows; }
    QString GetTitle() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    IStreamSelectionChecks &m_dialog;
    controls::CSkinStatic *m_title = nullptr;

private:
    std::vector<CStreamElement *> m_rows;
};

// The header of a program's group, with the program's preview and edit boxes. GUI thread only.
class CStreamElementHeaderProgram : public CStreamElementHeader
{
public:
    CStreamElementHeaderProgram(IStreamSelectionChecks &dialog, int program, const QString &title, QWidget *parent);

    int GetProgram() const { return m_program; }
    void SetChecks(bool preview, bool edit);
    controls::CSkinCheckButton *PreviewBox() const { return m_preview; }
    controls::CSkinCheckButton *EditBox() const { return m_edit; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    const int m_program;
    controls::CSkinCheckButton *m_preview = nullptr;
    controls::CSkinCheckButton *m_edit = nullptr;
};
