#pragma once

#include "dialogs/DialogIds.h"
#include "platform/ui/Dialog.h"

#include <QPoint>
#include <QRect>
#include <QSize>

class CPlayerAdvBase;

namespace controls {
class CSkinStatic;
}

// What the second camera's window needs of the view that creates it.
class ICameraExtraViewHost
{
public:
    // The first camera is the one in the main video area.
    virtual bool IsFirstCameraSelected() const = 0;
    // Remembers the window's last offset from the view and its size (saved with the view's settings).
    virtual void StoreExtraCamPlacement(QPoint offset, QSize size) = 0;

protected:
    ~ICameraExtraViewHost() = default;
};

// The borderless, resizable window in which the second camera of a two-camera recording plays:
// dragged by its body, resized from its 10 px corners (never below 185 x 155), its offset from the
// view following its moves. Enter and Escape hide it. GUI thread.
class CDialogCameraExtraView : public platform::ui::Dialog
{
public:
    static constexpr int kTemplate = dialogs::cameraExtraView::kTemplate;
    static constexpr int kMinWidth = 185;
    static constexpr int kMinHeight = 155;

    // The host is not owned and outlives the window; it may be null.
    CDialogCameraExtraView(QWidget *parent, ICameraExtraViewHost *host);

    // The player that draws into the video area (not owned); the view sets it at every use.
    void SetPlayer(CPlayerAdvBase *player) { m_pPlayer = player; }
    CPlayerAdvBase *GetPlayer() const { return m_pPlayer; }
    controls::CSkinStatic *GetVideoArea() const { return m_pVideoArea; }
    QPoint GetOffset() const { return QPoint(m_nOffsetX, m_nOffsetY); }
    // Keeps a window of the current size inside the virtual screen (all monitors).
    void ClampToScreen(int &x, int &y) const;
    // The same within a given screen rectangle, whatever its origin.
    static void ClampToRect(int &x, int &y, QSize window, const QRect &screen);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool OnInitDialog() override;
    void OnPaint(QPainter &painter) override;

private:
    LRESULT HitTest(QPoint screen) const;
    void OnSize(int cx, int cy);
    void OnMove();
    void BeginResize(LRESULT corner, QPoint screen);
    void TrackResize(QPoint screen);

    ICameraExtraViewHost *const m_pHost;
    CPlayerAdvBase *m_pPlayer = nullptr;
    controls::CSkinStatic *m_pVideoArea = nullptr; // child of the window
    int m_nOffsetX = 0;
    int m_nOffsetY = 0;
    // A corner resize in progress: the corner, the geometry and the mouse point it started from.
    LRESULT m_resizeCorner = 0;
    QRect m_resizeStart;
    QPoint m_resizeFrom;
};
