#pragma once

#include "platform/ui/Window.h"

#include <QImage>
#include <QWidget>

namespace controls {

// Shows one picture that its owner keeps (stream thumbnails) at its own size on black; the owner
// invalidates after a change. GUI thread only.
class CSkinStaticBitmap : public QWidget, public platform::ui::Window
{
public:
    explicit CSkinStaticBitmap(QWidget *parent = nullptr);
    // Takes the picture the pointer refers to (null: none).
    void SetBitmap(const QImage *bitmap) { m_bitmap = bitmap ? *bitmap : QImage(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_bitmap; // shares the owner's pixels
};

} // namespace controls
