#include "RepairScenes.h"

#include "common/TestEnv.h"
#include "common/Text.h"
#include "common/Wait.h"

#include <QEvent>
#include <QFile>
#include <QMetaObject>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <utility>

namespace apptest {

using clipwright::test::q;
using clipwright::test::TestEnv;

QString windowsMediaCopy(const char *folderName)
{
    const QString copy = TestEnv::makeTempDir(q(folderName)) + q("/clip.wmv");
    if (!QFile::copy(TestEnv::fixture(q("wmv_wmv2_wmav2.wmv")), copy))
        return QString();
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}

OnFirstShow::OnFirstShow(QWidget *window, std::function<void()> scene) : m_window(window), m_scene(std::move(scene))
{
    window->installEventFilter(this);
}

bool OnFirstShow::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Show && !m_ran) {
        m_ran = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                ASSERT_TRUE(clipwright::test::waitFor(
                    [this] { return m_window->windowHandle() && m_window->windowHandle()->isExposed(); },
                    clipwright::test::kWaitBound, "the window on the screen"));
                m_scene();
            },
            Qt::QueuedConnection);
    }
    return false;
}

} // namespace apptest
