#pragma once

#include "platform/ui/DragDrop.h"
#include "platform/ui/Popups.h"

#include <QImage>
#include <QString>

namespace controls {

// What the add-files overlay hands to the view under it: drags with points in the view's client
// coordinates, and the open-files road for a click.
class ISliderAddFilesView : public platform::ui::DropTarget
{
public:
    // The widget whose client coordinates the drag points are given in.
    virtual QWidget *GetViewWidget() = 0;
    virtual void OpenFilesIntoMediaLibrary() = 0;
};

// The overlay over the empty timeline: an icon and a text on a dark band; a click opens files,
// and files dropped on it go to the view as if dropped there. Every pixel takes the mouse. GUI
// thread.
class CSliderAddFilesWindow : public platform::ui::LayeredPopup, private platform::ui::DropTarget
{
public:
    // view must outlive the overlay.
    CSliderAddFilesWindow(QWidget *owner, ISliderAddFilesView *view);
    ~CSliderAddFilesWindow() override;

    void SetText(const QString &text);
    const QString &GetText() const { return m_text; }
    bool IsHovered() const { return m_hover; }
    // The picture for the current size, text and hover state.
    QImage Paint() const;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::uint32_t OnDragEnter(const QMimeData &data, std::uint32_t keyState, QPoint point) override;
    std::uint32_t OnDragOver(const QMimeData &data, std::uint32_t keyState, QPoint point) override;
    std::uint32_t OnDrop(const QMimeData &data, std::uint32_t keyState, QPoint point) override;
    void OnDragLeave() override;
    QPoint toView(QPoint point) const;
    void setHover(bool hover);
    void redraw();

    ISliderAddFilesView *m_view;
    QString m_text;
    QImage m_icon;
    QImage m_iconHover;
    bool m_hover = false;
    bool m_pressed = false;
};

} // namespace controls
