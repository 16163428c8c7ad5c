#pragma once

#include <QImage>
#include <QWidget>

namespace platform::ui {

// Pop-up windows that ride over other windows. GUI thread.

// A frameless pop-up owned by owner, drawn with one constant opacity (0-255, as the layered
// windows' constant alpha).
void MakeConstantAlphaPopup(QWidget *popup, QWidget *owner, int alpha);

// A frameless pop-up that shows an ARGB image with per-pixel alpha. With mouseThrough set it never
// takes clicks or the focus: the windows below keep receiving them.
class LayeredPopup : public QWidget
{
public:
    explicit LayeredPopup(QWidget *owner, bool mouseThrough = false);
    // Shows the image (straight or premultiplied alpha) at its own size.
    void SetImage(const QImage &image);
    const QImage &Image() const { return m_image; }
    bool IsMouseThrough() const { return m_mouseThrough; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    bool m_mouseThrough;
};

} // namespace platform::ui
