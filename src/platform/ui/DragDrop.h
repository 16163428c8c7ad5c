#pragma once

#include "platform/ui/Messages.h"

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>

class QMimeData;
class QWidget;

namespace platform::ui {

// Drop effects with their Windows values.
constexpr std::uint32_t DROPEFFECT_NONE = 0;
constexpr std::uint32_t DROPEFFECT_COPY = 1;
constexpr std::uint32_t DROPEFFECT_MOVE = 2;
constexpr std::uint32_t DROPEFFECT_LINK = 4;

// Files dropped on a window: with the switch on, a drop of local files posts WM_DROPFILES whose
// wParam names the dropped list; the window reads it with DragQueryFiles/DragQueryPoint and
// releases it with DragFinish. GUI thread.
void DragAcceptFiles(QWidget *window, bool accept);
QStringList DragQueryFiles(WPARAM drop);
QPoint DragQueryPoint(WPARAM drop);
void DragFinish(WPARAM drop);

// A drop target that answers an effect for each point (client coordinates of the widget);
// keyState carries MK_* flags. GUI thread.
class DropTarget
{
public:
    virtual ~DropTarget() = default;
    virtual std::uint32_t OnDragEnter(const QMimeData &data, std::uint32_t keyState, QPoint point) = 0;
    virtual std::uint32_t OnDragOver(const QMimeData &data, std::uint32_t keyState, QPoint point) = 0;
    virtual std::uint32_t OnDrop(const QMimeData &data, std::uint32_t keyState, QPoint point) = 0;
    virtual void OnDragLeave() {}
};
// The target is not owned and must outlive the registration (RevokeDropTarget or the widget's end).
void RegisterDropTarget(QWidget *widget, DropTarget *target);
void RevokeDropTarget(QWidget *widget);

// Starts a drag of data (ownership passes to the drag) from source and returns the effect the drop
// target chose (DROPEFFECT_NONE when cancelled). Scripted by ModalScript::answerDragDrop in tests.
std::uint32_t DoDragDrop(QWidget *source, QMimeData *data, std::uint32_t allowedEffects);

// Files as text/uri-list.
QMimeData *MakeFileDragData(const QStringList &paths);
QStringList LocalFilesOf(const QMimeData &data);

// The program's own formats: a serialised payload tagged with this process's id, so that a drop
// from another instance is not taken for ours. The MIME type is "application/x-clipwright-" + name.
void SetInProgramData(QMimeData &data, const QString &name, const QByteArray &payload);
// False when the format is missing or comes from another process.
bool GetInProgramData(const QMimeData &data, const QString &name, QByteArray *payload);
QString InProgramMimeType(const QString &name);

} // namespace platform::ui
