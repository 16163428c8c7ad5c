#pragma once

#include "controls/CDragFileHelper.h"
#include "controls/CSkinStatic.h"

namespace controls {

// A file label from which the file it names (its tooltip text, the full path) can be dragged out
// of the program: a press arms it, the first move away from the press point starts the drag.
// GUI thread only.
class CSkinStaticDragSource : public CSkinStatic, public CDragFileHelper
{
public:
    explicit CSkinStaticDragSource(QWidget *parent = nullptr) : CSkinStatic(parent), CDragFileHelper(this) {}
    bool IsArmed() const { return m_armed; }

protected:
    void OnMouseMove(QPoint point) override;
    void OnLButtonDown(QPoint point) override;
    void OnLButtonUp(QPoint point) override;

private:
    bool m_armed = false;
    QPoint m_pressPoint;
};

} // namespace controls
