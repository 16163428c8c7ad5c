/*
 * Turns live windows into image files and in-memory screen grabs for the tests. A single window is
 * waited for, flushed and saved by one routine, which the modal variant wraps in a callback run
 * while the dialog is up. Progress windows are too brief for that, so a timer polls the top-level
 * widgets instead: a run arms it with a name, the poll saves one matching window and sets the flag
 * that disarms it, and the retry loop reads that flag after each run.
 */
#include "Screenshots.h"

#include "common/Wait.h"
#include "dialogs/CDialogProgress.h"
#include "dialogs/DialogIds.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace apptest {

using clipwright::test::waitFor;

QString screenshotFolder()
{
    return qEnvironmentVariable("CLIPWRIGHT_SCREENSHOTS");
}

::testing::AssertionResult shoot(const Program &program, QWidget *window, const char *name)
{
    if (!window)
        return ::testing::AssertionFailure() << name << ": no window";
    if (auto shown = waitFor([&] { return window->isVisible() && program.idle(); }, kWait, name); !shown)
        return shown;
    // Delivers layout and update events still queued, so the grab doesn't hold a stale state.
    QCoreApplication::sendPostedEvents();
    if (!window->grab().save(screenshotFolder() + u'/' + q(name)))
        return ::testing::AssertionFailure() << name << ": not written";
    return ::testing::AssertionSuccess();
}

platform::ui::ModalScript::DialogAction shootModal(const Program &program, const char *name, int code,
                                                   bool *written)
{
    // The program is held by reference and the name and result by pointer, so all three must
    // outlive the script's use of this action.
    return [&program, name, code, written](platform::ui::Dialog &dialog) {
        *written = shoot(program, dialog.GetWidget(), name);
        return code;
    };
}

QImage grabScreen()
{
    QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    // Starts as the whole screen and loses each exposed window's client area; geometry() leaves
    // out the frame, so frame margins stay in and are blackened.
    QRegion uncovered(image.rect());
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window->isExposed())
            uncovered -= window->geometry();
    QPainter painter(&image);
    for (const QRect &rect : uncovered)
        painter.fillRect(rect, Qt::black);
    return image;
}

int shownPercent(const CDialogProgress &progress)
{
    QString shown = progress.GetLabelText(dialogs::progress::kPercent);
    // "37%" becomes "37" and gives 37; an empty label stays empty and toInt() gives 0.
    shown.chop(1); // the "%"
    return shown.toInt();
}

ProgressShooter::ProgressShooter()
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
    m_timer.start(1);
}

void ProgressShooter::expect(const std::string &name)
{
    m_name = name;
    m_taken = false;
}

::testing::AssertionResult ProgressShooter::shootRun(
    const std::function<::testing::AssertionResult(int attempt)> &run, int attempts)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // Without a name the poll does nothing, so no shot is taken before the run calls expect().
        m_name.clear();
        m_taken = false;
        if (::testing::AssertionResult ran = run(attempt); !ran)
            return ran << " (attempt " << attempt + 1 << ")";
        if (m_taken)
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the run's window never showed a percentage in " << attempts << " runs";
}

void ProgressShooter::look()
{
    if (m_taken || m_name.empty())
        return;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *progress = dynamic_cast<CDialogProgress *>(platform::ui::Window::FromWidget(w));
        if (!progress || !w->isVisible() || !progress->IsRunning())
            continue;
        if (progress->GetPercent() <= 0 || progress->GetPercent() >= 100)
            continue;
        // The texts as the window's next tick shows them: a short run may end before its first.
        progress->SendMessage(WM_TIMER, dialogs::progress::kTickTimer, 0);
        // Checked again on the label, since its text can differ from the value tested above.
        const int percent = shownPercent(*progress);
        if (percent <= 0 || percent >= 100)
            continue;
        // A failed save leaves the flag false, so the next tick tries again.
        m_taken = w->grab().save(screenshotFolder() + u'/' + QString::fromStdString(m_name));
        return;
    }
}

} // namespace apptest
