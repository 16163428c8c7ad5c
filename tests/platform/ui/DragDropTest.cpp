/*
 * Exercises clipboard text and drag-and-drop without a real mouse: drag data is built in memory
 * and Qt drag events are sent straight to widgets. A window that accepts files gets the drop as a
 * WM_DROPFILES message, while a registered DropTarget is called directly and answers with an
 * effect. The events hold just a pointer to their mime data, so the data has to outlive them.
 * Drags that start in the program are answered by a ModalScript.
 */
#include "platform/ui/Clipboard.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace platform::ui;

TEST(Clipboard, UnicodeTextRoundTrip)
{
    const QString text = QStringLiteral("Проба – 試験 – ✓");
    ASSERT_TRUE(SetClipboardText(text));
    EXPECT_TRUE(IsClipboardTextAvailable());
    EXPECT_EQ(GetClipboardText(), text);
}

TEST(DragDrop, FilesTravelAsUriListAndProgramFormatsCarryTheProcess)
{
    const QStringList paths{QStringLiteral("/tmp/a b.mp4"), QStringLiteral("/tmp/ü.avi")};
    std::unique_ptr<QMimeData> data(MakeFileDragData(paths));
    EXPECT_TRUE(data->hasFormat(QStringLiteral("text/uri-list")));
    // Trimming first drops a closing line break, which would otherwise give the split an empty
    // last entry. The space becomes %20 and ü its two UTF-8 bytes, %C3%BC.
    EXPECT_EQ(QString::fromUtf8(data->data(QStringLiteral("text/uri-list"))).trimmed().split(QStringLiteral("\r\n")),
              (QStringList{QStringLiteral("file:///tmp/a%20b.mp4"), QStringLiteral("file:///tmp/%C3%BC.avi")}));
    EXPECT_EQ(LocalFilesOf(*data), paths);

    QMimeData own;
    // The explicit length of 4 matters: without it the array would end at the first zero byte and
    // hold one byte instead of four.
    SetInProgramData(own, QStringLiteral("MediaLibElement"), QByteArray("\x07\x00\x00\x00", 4));
    QByteArray payload;
    ASSERT_TRUE(GetInProgramData(own, QStringLiteral("MediaLibElement"), &payload));
    EXPECT_EQ(payload, QByteArray("\x07\x00\x00\x00", 4));
    EXPECT_FALSE(GetInProgramData(own, QStringLiteral("Other"), &payload));
    // The same format from another instance of the program is refused.
    QByteArray foreign = own.data(InProgramMimeType(QStringLiteral("MediaLibElement")));
    // XOR with a nonzero value is certain to change the first byte, while the bytes after it stay
    // as the program wrote them.
    foreign[0] = static_cast<char>(foreign[0] ^ 0x55);
    QMimeData other;
    other.setData(InProgramMimeType(QStringLiteral("MediaLibElement")), foreign);
    EXPECT_FALSE(GetInProgramData(other, QStringLiteral("MediaLibElement"), &payload));
}

TEST(DragDrop, DroppedFilesReachTheWindowAsAList)
{
    struct Frame : QWidget, Window
    {
        Frame() { Attach(this); }
        QStringList got;
        QPoint at;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == WM_DROPFILES) {
                // The list and the point have to be read before DragFinish, because the handle in
                // wParam yields an empty list afterwards.
                got = DragQueryFiles(wParam);
                at = DragQueryPoint(wParam);
                DragFinish(wParam);
                EXPECT_TRUE(DragQueryFiles(wParam).isEmpty());
                return 0;
            }
            return Window::WindowProc(message, wParam, lParam);
        }
    } frame;
    frame.resize(200, 100);
    DragAcceptFiles(&frame, true);
    EXPECT_TRUE(frame.acceptDrops());
    std::unique_ptr<QMimeData> data(
        MakeFileDragData({QStringLiteral("/x/1.mp4"), QStringLiteral("/x/2.mp4"), QStringLiteral("/x/3.mp4")}));
    // Qt delivers moves and the drop to the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(12, 34), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(12, 34), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame, &drop);
    // The drop message is handled while the loop is pumped, so the test waits for the list. The
    // same handler call sets the point, so it is ready too.
    ASSERT_TRUE(MessageLoop::WaitPumping([&] { return !frame.got.isEmpty(); }, 2000));
    EXPECT_EQ(frame.got.size(), 3);
    EXPECT_EQ(frame.at, QPoint(12, 34));
    DragAcceptFiles(&frame, false);
    EXPECT_FALSE(frame.acceptDrops());
}

TEST(DragDrop, TargetsAnswerAnEffectPerPointAndDragsOutAreScripted)
{
    struct Timeline : DropTarget
    {
        std::uint32_t OnDragEnter(const QMimeData &d, std::uint32_t k, QPoint p) override
        {
            // Entering gives the same answer as moving, so a drag that enters at x = 10 is
            // accepted at once.
            return OnDragOver(d, k, p);
        }
        std::uint32_t OnDragOver(const QMimeData &, std::uint32_t, QPoint p) override
        {
            return p.x() < 50 ? DROPEFFECT_COPY : DROPEFFECT_NONE; // only the left half takes items
        }
        std::uint32_t OnDrop(const QMimeData &, std::uint32_t keys, QPoint p) override
        {
            dropKeys = keys;
            dropAt = p;
            return DROPEFFECT_COPY;
        }
        std::uint32_t dropKeys = 0;
        QPoint dropAt;
    } target;
    QWidget w;
    w.resize(100, 20);
    RegisterDropTarget(&w, &target);
    QMimeData data;
    SetInProgramData(data, QStringLiteral("MediaLibElement"), QByteArray("1"));
    QDragEnterEvent enter(QPoint(10, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent left(QPoint(10, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &left);
    EXPECT_TRUE(left.isAccepted());
    // The source offers copy and move; the target's DROPEFFECT_COPY for x = 10 settles on copy.
    EXPECT_EQ(left.dropAction(), Qt::CopyAction);
    QDragMoveEvent right(QPoint(80, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &right);
    EXPECT_FALSE(right.isAccepted());
    // The held left button and Ctrl should reach OnDrop combined as MK_LBUTTON | MK_CONTROL.
    QDropEvent drop(QPointF(20, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(&w, &drop);
    EXPECT_EQ(target.dropAt, QPoint(20, 5));
    EXPECT_EQ(target.dropKeys, static_cast<std::uint32_t>(MK_LBUTTON | MK_CONTROL));
    RevokeDropTarget(&w);
    EXPECT_FALSE(w.acceptDrops());

    ModalScript script;
    script.answerDragDrop(DROPEFFECT_COPY);
    EXPECT_EQ(DoDragDrop(&w, MakeFileDragData({QStringLiteral("/x/1.mp4")}), DROPEFFECT_COPY), DROPEFFECT_COPY);
    // The first drag used up the one scripted answer, so this one ends with no effect.
    EXPECT_EQ(DoDragDrop(&w, MakeFileDragData({QStringLiteral("/x/1.mp4")}), DROPEFFECT_COPY), DROPEFFECT_NONE);
}
