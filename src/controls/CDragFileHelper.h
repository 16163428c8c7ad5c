#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

class QMimeData;
class QWidget;

namespace controls {

// Drags one file out of the program: the file as text/uri-list (what file managers and other
// programs accept), plus an optional extra format of the program's own. A second base of the
// controls that drag files. GUI thread only.
class CDragFileHelper
{
public:
    explicit CDragFileHelper(QWidget *owner) : m_owner(owner) {}
    virtual ~CDragFileHelper() = default;

    // Runs the whole drag and returns the drop effect (0 none). The extra format is offered only
    // when its name, the data and a non-zero size are all given (a copy of the bytes, never an
    // address). An empty path starts nothing and returns 0.
    std::uint32_t DragFile(const QString &path, std::uint32_t allowedEffects, const QString &formatName = QString(),
                           const void *data = nullptr, std::size_t size = 0);
    // The data such a drag offers; the caller owns it.
    static QMimeData *MakeDragData(const QString &path, const QString &formatName, const void *data, std::size_t size);

protected:
    // Around every drag that starts (a pane stops accepting its own drops meanwhile).
    virtual void OnBeginDrag() {}
    virtual void OnEndDrag() {}

private:
    QWidget *m_owner; // not owned
};

} // namespace controls
