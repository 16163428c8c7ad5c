#include "Screenshots.h"

#include "common/Wait.h"
#include "dialogs/CDialogProgress.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPixmap>
#include <QWidget>

namespace apptest {

using clipwright::test::waitFor;

namespace {
constexpr int kPercentLabel = 1374; // the progress window's "N%" label
constexpr WPARAM kTickTimer = 1;    // its timer that refreshes its texts
} // namespace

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
    QCoreApplication::sendPostedEvents();
    if (!window->grab().save(screenshotFolder() + u'/' + q(name)))
        return ::testing::AssertionFailure() << name << ": not written";
    return ::testing::AssertionSuccess();
}

platform::ui::ModalScript::DialogAction shootModal(const Program &program, const char *name, int code,
                                                   bool *written)
{
    return [&program, name, code, written](platform::ui::Dialog &dialog) {
        *written = shoot(program, dialog.GetWidget(), name);
        return code;
    };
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
        progress->SendMessage(WM_TIMER, kTickTimer, 0);
        QString shown = progress->GetLabelText(kPercentLabel);
        shown.chop(1);
        const int percent = shown.toInt();
        if (percent <= 0 || percent >= 100)
            continue;
        m_taken = w->grab().save(screenshotFolder() + u'/' + QString::fromStdString(m_name));
        return;
    }
}

} // namespace apptest
