#pragma once

#include "platform/ui/Painting.h"
#include "platform/ui/Window.h"

#include <QWidget>

#include <vector>

class IStreamSelectionChecks;
class CStreamElementHeader;

namespace controls {
class CSkinScrollBar;
}

// A scrolling list of the stream selection: in Tracks mode one group per stream kind, in Programs
// mode one group per program, each a header with its stream rows closed into one box. Rows only
// show and forward; the dialog refreshes them after every change. GUI thread only.
class CStreamSelectionContentsWnd : public QWidget, public platform::ui::Window
{
public:
    enum Mode { kTracks = 0, kPrograms = 1 };
    static constexpr int kGroupGap = 5;
    static constexpr int kLineStep = 32;

    CStreamSelectionContentsWnd(IStreamSelectionChecks &dialog, QWidget *parent, int id);
    ~CStreamSelectionContentsWnd() override;

    void SetLook(int borderWidth, COLORREF border, COLORREF background);
    // Builds the headers and rows of the dialog's entries.
    void Fill(int mode);
    void LayoutRows();
    int GetContentHeight() const;
    bool NeedsScrollBar() const;
    void UpdateScrollRange();
    int GetScrollPos() const { return m_scrollPos; }
    // A WM_VSCROLL code (SB_*) with the reported position for the thumb codes.
    void OnVScroll(int code, int position);
    void RefreshRows();
    void RefreshThumbnails();
    void EnableProgramPreviewChecks(bool enable);
    int GetMode() const { return m_mode; }
    const std::vector<CStreamElementHeader *> &Headers() const { return m_headers; }
    controls::CSkinScrollBar *ScrollBar() const { return m_scrollBar; }
    // The rows' width: the client width less the scroll bar's when it shows.
    int RowWidth() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void clear();
    CStreamElementHeader *AddKindHeader(int kind);
    CStreamElementHeader *AddProgramHeader(int program);
    void AddStreamRow(CStreamElementHeader *header, int entry);
    void RefreshProgramChecks();

    IStreamSelectionChecks &m_dialog;
    int m_mode = kTracks;
    int m_scrollPos = 0;
    int m_borderWidth = 1;
    COLORREF m_border = RGB(26, 26, 26);
    COLORREF m_background = RGB(49, 49, 49);
    std::vector<CStreamElementHeader *> m_headers; // children
    controls::CSkinScrollBar *m_scrollBar = nullptr;
};
