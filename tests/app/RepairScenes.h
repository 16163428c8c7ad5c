#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QEvent;
class QWidget;

// What the tests of the Windows Media repair's windows share: the file to repair and the scene
// played while the repair's window shows.

namespace apptest {

// A copy of the Windows Media fixture in a folder of the test's own (the repair writes beside it);
// empty when it cannot be made.
QString windowsMediaCopy(const char *folderName);

// Runs `scene` once, once `window` is next shown and on the screen (the window system maps it only
// after the show returns; the program's run serves the scene next, before it looks whether its work
// is done).
class OnFirstShow : public QObject
{
public:
    OnFirstShow(QWidget *window, std::function<void()> scene);
    bool ran() const { return m_ran; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    std::function<void()> m_scene;
    bool m_ran = false;
};

} // namespace apptest
