/*
 * Packs a file path and optional private bytes into mime data and runs a drag with it, calling the
 * begin and end hooks around the drag.
 */
#include "controls/CDragFileHelper.h"

#include "platform/ui/DragDrop.h"

#include <QByteArray>
#include <QMimeData>

namespace controls {

QMimeData *CDragFileHelper::MakeDragData(const QString &path, const QString &formatName, const void *data,
                                         std::size_t size)
{
    QMimeData *mime = platform::ui::MakeFileDragData({path});
    // All three parts must be present, otherwise the drag offers just the file.
    if (!formatName.isEmpty() && data && size > 0)
        platform::ui::SetInProgramData(*mime, formatName,
                                       QByteArray(static_cast<const char *>(data), static_cast<qsizetype>(size)));
    return mime;
}

std::uint32_t CDragFileHelper::DragFile(const QString &path, std::uint32_t allowedEffects, const QString &formatName,
                                        const void *data, std::size_t size)
{
    if (path.isEmpty())
        return platform::ui::DROPEFFECT_NONE;
    // This follows the empty path check, so the hooks come in pairs: a drag that never starts
    // calls neither.
    OnBeginDrag();
    // The drag owns the data and frees it whatever the result.
    const std::uint32_t effect =
        platform::ui::DoDragDrop(m_owner, MakeDragData(path, formatName, data, size), allowedEffects);
    OnEndDrag();
    return effect;
}

} // namespace controls
