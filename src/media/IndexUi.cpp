/*
 * Puts index questions to the user from whichever thread asks. GuiIndexUi wraps each question in a
 * function; onGuiThread runs it directly on the GUI thread, or sends its address to a hidden
 * window there and waits for the result. InstallGuiRequests makes that window and publishes its
 * handle in g_requestTarget, which workers read; while it is 0 they get the fallback answer.
 */
#include "IndexUi.h"

#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"

#include <QCoreApplication>
#include <QRect>

#include <atomic>
#include <functional>
#include <memory>

namespace media {

namespace {

// Lies in the WM_APP range, which is reserved for an application's own messages.
constexpr UINT kRunRequest = WM_APP + 0x3A0;

// A hidden window of the GUI thread that runs the function a worker sent it.
class IndexRequestWindow final : public platform::ui::Window
{
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // lParam is the address of the caller's std::function; its result travels back as the
        // message's result.
        if (message == kRunRequest && lParam != 0)
            return (*reinterpret_cast<const std::function<LRESULT()> *>(lParam))();
        return Window::WindowProc(message, wParam, lParam);
    }
};

std::unique_ptr<IndexRequestWindow> &requestWindow()
{
    static std::unique_ptr<IndexRequestWindow> window; // GUI thread only
    return window;
}

std::atomic<std::uintptr_t> g_requestTarget{0}; // the request window's handle value

// Runs the call on the GUI thread and answers its result; `fallback` when the GUI thread cannot be
// reached.
LRESULT onGuiThread(const std::function<LRESULT()> &call, LRESULT fallback)
{
    using platform::ui::MessageLoop;
    if (MessageLoop::IsGuiThread())
        return call();
    // Loaded once, so the test for 0 and the send use the same value.
    const std::uintptr_t target = g_requestTarget.load();
    LRESULT result = fallback;
    if (target == 0 || !MessageLoop::SendTimeout(platform::ui::WindowHandle::fromValue(target), kRunRequest, 0,
                                                 reinterpret_cast<LPARAM>(&call), MessageLoop::kSendTimeoutMs, &result))
        return fallback;
    return result;
}

class GuiIndexUi final : public IIndexUi
{
public:
    int MessageBox(const QString &text, const QString &caption, UINT style) override
    {
        return static_cast<int>(
            onGuiThread([&] { return static_cast<LRESULT>(platform::ui::MessageBox(nullptr, text, caption, style)); },
                        platform::ui::CancelAnswerOf(style)));
    }
    QString AskSaveFileName(const QString &defaultExt, const QString &initialPath, UINT flags,
                            const QString &filter) override
    {
        // Filled through the lambda's reference. It stays empty if the dialog is cancelled or the
        // request cannot be sent, so both look like a cancel to the caller.
        QString chosen;
        onGuiThread(
            [&] {
                platform::ui::FileDialog dialog(false, defaultExt, initialPath, flags, filter);
                if (dialog.DoModal() == IDOK)
                    chosen = dialog.GetPathName();
                return LRESULT(0);
            },
            0);
        return chosen;
    }
};

GuiIndexUi g_guiUi;

} // namespace

platform::ServiceSlot<IIndexUi *> &IndexUiSlot()
{
    static platform::ServiceSlot<IIndexUi *> slot;
    return slot;
}

IIndexUi &GetIndexUi()
{
    IIndexUi *ui = IndexUiSlot().get();
    return ui ? *ui : g_guiUi;
}

void InstallGuiRequests()
{
    std::unique_ptr<IndexRequestWindow> &window = requestWindow();
    if (window && window->IsWindow())
        return;
    // Workers that ask during the replacement find 0 and take their fallback instead of sending to
    // the old window.
    g_requestTarget = 0;
    // The routine empties the window pointer when it runs, so a null pointer here means that none
    // is pending and one has to be registered.
    if (!window)
        qAddPostRoutine([] { // the window goes with the application, before the UI layer's tables
            g_requestTarget = 0;
            requestWindow().reset();
        });
    window = std::make_unique<IndexRequestWindow>();
    window->Create(nullptr, QRect(0, 0, 1, 1));
    // Published last, once Create has run and there is a handle to send to.
    g_requestTarget = window->GetSafeHwnd().value();
}

} // namespace media
