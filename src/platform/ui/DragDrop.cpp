/*
 * Translates between Qt's drag events and Windows-style drop calls. Two event filters, created as
 * children of the widget they watch, do the receiving: one stores dropped local files under an id
 * and posts WM_DROPFILES with that id, the other asks a DropTarget for an effect and turns it into
 * Qt's answer. Both depend on the widget's single acceptDrops switch, so removing one filter
 * leaves it on while the other is present. Outgoing drags run through QDrag, or are answered by
 * ModalScript where blocking is not allowed.
 */
#include "platform/ui/DragDrop.h"

#include "platform/ui/Keyboard.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/WindowHandle.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHash>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <QtEndian>

#include <map>

namespace platform::ui {

namespace {

struct DroppedList
{
    QStringList files;
    QPoint point;
};

// Dropped lists waiting for their window to read them; ids never repeat.
struct Drops
{
    // Keys grow with each drop, so begin() is the oldest list.
    std::map<WPARAM, DroppedList> lists;
    // Starts at 1, so a wParam of 0 names no list.
    WPARAM next = 1;
};

Drops &drops()
{
    static Drops d;
    return d;
}

// A window left a list unread (it was gone or ignored the message): only the newest few stay.
constexpr std::size_t kMaxUnread = 16;

// Each bit is mapped by itself: COPY|MOVE (3) gives both CopyAction and MoveAction.
Qt::DropActions actionsOf(std::uint32_t effects)
{
    Qt::DropActions a;
    if (effects & DROPEFFECT_COPY)
        a |= Qt::CopyAction;
    if (effects & DROPEFFECT_MOVE)
        a |= Qt::MoveAction;
    if (effects & DROPEFFECT_LINK)
        a |= Qt::LinkAction;
    return a;
}

std::uint32_t effectOf(Qt::DropAction a)
{
    switch (a) {
    case Qt::CopyAction:
        return DROPEFFECT_COPY;
    case Qt::MoveAction:
    case Qt::TargetMoveAction:
        return DROPEFFECT_MOVE;
    case Qt::LinkAction:
        return DROPEFFECT_LINK;
    default:
        return DROPEFFECT_NONE;
    }
}

// Reduces a mask to one action, trying copy, then move, then link: COPY|MOVE (3) gives CopyAction,
// and MOVE|LINK (6) gives MoveAction.
Qt::DropAction actionOf(std::uint32_t effect)
{
    if (effect & DROPEFFECT_COPY)
        return Qt::CopyAction;
    if (effect & DROPEFFECT_MOVE)
        return Qt::MoveAction;
    if (effect & DROPEFFECT_LINK)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

// Returning true keeps the event from the widget's own handlers. If the widget also has a
// TargetFilter, Qt runs the filter installed last first, and its true return keeps the event from
// the other.
class FileDropFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *obj, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
            auto *d = static_cast<QDragMoveEvent *>(e);
            if (!LocalFilesOf(*d->mimeData()).isEmpty()) {
                d->setDropAction(Qt::CopyAction);
                d->accept();
            } else {
                d->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto *d = static_cast<QDropEvent *>(e);
            const QStringList files = LocalFilesOf(*d->mimeData());
            // With no local files the event is passed on, so the widget can handle other kinds of
            // data itself.
            if (files.isEmpty())
                return false;
            d->setDropAction(Qt::CopyAction);
            d->accept();
            Drops &all = drops();
            const WPARAM id = all.next++;
            all.lists[id] = DroppedList{files, d->position().toPoint()};
            // The new list goes in before trimming, so a 17th waiting list pushes out the one with
            // the smallest id. A window that asks for that id later gets an empty list.
            while (all.lists.size() > kMaxUnread)
                all.lists.erase(all.lists.begin());
            MessageLoop::Post(WindowHandle::of(static_cast<QWidget *>(obj)), WM_DROPFILES, id, 0);
            return true;
        }
        default:
            return false;
        }
    }
};

class TargetFilter : public QObject
{
public:
    TargetFilter(QObject *parent, DropTarget *target) : QObject(parent), m_target(target) {}
    DropTarget *m_target;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *d = static_cast<QDragMoveEvent *>(e);
            const std::uint32_t keys = static_cast<std::uint32_t>(MouseKeyFlags(d->buttons(), d->modifiers()));
            const QPoint p = d->position().toPoint();
            // The target's effect is asked for on entry and again on each move, with the same key
            // flags and widget coordinates.
            const std::uint32_t effect = e->type() == QEvent::DragEnter ? m_target->OnDragEnter(*d->mimeData(), keys, p)
                                                                        : m_target->OnDragOver(*d->mimeData(), keys, p);
            answer(d, effect);
            return true;
        }
        case QEvent::DragLeave:
            m_target->OnDragLeave();
            return true;
        case QEvent::Drop: {
            auto *d = static_cast<QDropEvent *>(e);
            const std::uint32_t effect = m_target->OnDrop(
                *d->mimeData(), static_cast<std::uint32_t>(MouseKeyFlags(d->buttons(), d->modifiers())),
                d->position().toPoint());
            // The action set on a drop event is what the source's QDrag::exec returns, so the
            // target's effect travels back to the source this way.
            answer(d, effect);
            return true;
        }
        default:
            return false;
        }
    }

private:
    // Serves moves and drops alike, since QDragMoveEvent derives from QDropEvent. An effect with
    // several bits is cut down to one action by actionOf, and DROPEFFECT_NONE refuses the drag at
    // this point.
    static void answer(QDropEvent *d, std::uint32_t effect)
    {
        const Qt::DropAction action = actionOf(effect);
        if (action == Qt::IgnoreAction) {
            d->ignore();
            return;
        }
        d->setDropAction(action);
        // Each move asks again, so the answer may differ from point to point.
        if (auto *move = dynamic_cast<QDragMoveEvent *>(d))
            move->accept(QRect(d->position().toPoint(), QSize(1, 1)));
        else
            d->accept();
    }
};

// The filters have no meta-object of their own, so they are told apart by their C++ type.
template <class Filter>
Filter *findFilter(QWidget *w)
{
    // Direct children are enough, because the filters are constructed with the widget as parent.
    // That parent also deletes them when the widget goes.
    for (QObject *child : w->children())
        if (auto *f = dynamic_cast<Filter *>(child))
            return f;
    return nullptr;
}

} // namespace

// Repeating a call with the same value changes nothing: a filter is made only if none is found,
// and removed only if one is.
void DragAcceptFiles(QWidget *window, bool accept)
{
    if (!window)
        return;
    FileDropFilter *filter = findFilter<FileDropFilter>(window);
    if (accept && !filter) {
        filter = new FileDropFilter(window);
        window->installEventFilter(filter);
    } else if (!accept && filter) {
        window->removeEventFilter(filter);
        delete filter;
    }
    // With accept false the switch still stays on if a drop target is registered, which would
    // otherwise stop getting events.
    window->setAcceptDrops(accept || findFilter<TargetFilter>(window));
}

// An id that was finished or trimmed away gives an empty list rather than an error.
QStringList DragQueryFiles(WPARAM drop)
{
    const auto it = drops().lists.find(drop);
    return it == drops().lists.end() ? QStringList() : it->second.files;
}

QPoint DragQueryPoint(WPARAM drop)
{
    const auto it = drops().lists.find(drop);
    return it == drops().lists.end() ? QPoint() : it->second.point;
}

void DragFinish(WPARAM drop)
{
    // Erasing an unknown id does nothing, so finishing a list twice is harmless.
    drops().lists.erase(drop);
}

void RegisterDropTarget(QWidget *widget, DropTarget *target)
{
    if (!widget || !target)
        return;
    // Keeps a widget to one target at most; findFilter returns just the first match, so a second
    // filter would survive a revoke.
    RevokeDropTarget(widget);
    auto *filter = new TargetFilter(widget, target);
    widget->installEventFilter(filter);
    widget->setAcceptDrops(true);
}

void RevokeDropTarget(QWidget *widget)
{
    if (!widget)
        return;
    if (TargetFilter *filter = findFilter<TargetFilter>(widget)) {
        widget->removeEventFilter(filter);
        delete filter;
    }
    widget->setAcceptDrops(findFilter<FileDropFilter>(widget) != nullptr);
}

std::uint32_t DoDragDrop(QWidget *source, QMimeData *data, std::uint32_t allowedEffects)
{
    if (!data)
        return DROPEFFECT_NONE;
    // The caller has given up data, so it is deleted here, where no QDrag will take it over. A
    // missing script or answer counts as a cancelled drag.
    if (ModalScript::mustNotBlock() || !source) {
        delete data;
        ModalRequest request;
        request.kind = ModalRequest::Kind::DragDrop;
        request.style = allowedEffects;
        ModalScript::Answer answer;
        // The mask keeps a scripted effect within what was allowed: MOVE (2) with only COPY (1)
        // allowed gives 0.
        if (ModalScript *script = ModalScript::current(); script && script->take(request, &answer))
            return static_cast<std::uint32_t>(answer.code) & allowedEffects;
        return DROPEFFECT_NONE;
    }
    auto *drag = new QDrag(source);
    drag->setMimeData(data);
    // Blocks until the drop or a cancel. All allowed actions are offered, and the second argument
    // is the default: with COPY|MOVE allowed, that is copy.
    const Qt::DropAction result = drag->exec(actionsOf(allowedEffects), actionOf(allowedEffects));
    return effectOf(result) & allowedEffects;
}

QMimeData *MakeFileDragData(const QStringList &paths)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    data->setUrls(urls);
    return data;
}

// URLs that are not local are skipped, so a mixed drop yields just its files, and one local file
// is enough for FileDropFilter to accept it.
QStringList LocalFilesOf(const QMimeData &data)
{
    QStringList files;
    for (const QUrl &url : data.urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

QString InProgramMimeType(const QString &name)
{
    return QStringLiteral("application/x-clipwright-") + name;
}

void SetInProgramData(QMimeData &data, const QString &name, const QByteArray &payload)
{
    // The blob is the process id as 8 little-endian bytes, then the payload: 5 payload bytes make
    // 13. The 8 bytes must exist first, as qToLittleEndian writes into the buffer in place.
    QByteArray blob(8, '\0');
    qToLittleEndian<qint64>(QCoreApplication::applicationPid(), blob.data());
    blob.append(payload);
    data.setData(InProgramMimeType(name), blob);
}

bool GetInProgramData(const QMimeData &data, const QString &name, QByteArray *payload)
{
    const QString type = InProgramMimeType(name);
    if (!data.hasFormat(type))
        return false;
    const QByteArray blob = data.data(type);
    // The size is tested first, since the id read takes 8 bytes and would run past a shorter blob.
    if (blob.size() < 8 || qFromLittleEndian<qint64>(blob.constData()) != QCoreApplication::applicationPid())
        return false;
    // A null payload just asks whether the data is ours. On a false return the caller's array is
    // left untouched.
    if (payload)
        *payload = blob.mid(8);
    return true;
}

} // namespace platform::ui
