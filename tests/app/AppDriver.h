#pragma once

#include "shell/CMainFrame.h"
#include "shell/CSheartailAppApp.h"
#include "shell/CSheartailAppView.h"

#include "common/Wait.h"
#include "components/slider/SliderApi.h"
#include "medialib/CMediaLibraryCtrlThumbnails.h"

#include "platform/ui/Menu.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ModalHook.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

// The program driven through its main window, for the end-to-end tests: started as main() starts
// it, commands sent as the menus send them, the posted work served before each look.

namespace apptest {

inline constexpr std::chrono::milliseconds kWait{60'000};

// The program as main() runs it, on the test's event loop.
class Program
{
public:
    explicit Program(const QStringList &arguments)
    {
        CSheartailAppApp::PrepareApplication(*qApp);
        m_app.SetArguments(arguments);
        m_started = m_app.InitInstance();
    }
    ~Program()
    {
        if (m_started && m_app.GetMainWnd())
            m_app.GetMainWnd()->SendMessage(WM_CLOSE);
        served();
        m_app.ExitInstance();
        for (QWidget *w : QApplication::topLevelWidgets())
            w->deleteLater();
        served();
    }
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // Serves the GUI thread until no posted message waits.
    static void served()
    {
        EXPECT_TRUE(clipwright::test::waitFor([] { return platform::ui::MessageLoop::PendingPostCount() == 0; }, kWait,
                                              "the posted messages served"));
    }

    bool started() const { return m_started; }
    platform::ui::FrameWindow *frame() const { return m_app.GetMainWnd(); }
    CSheartailAppView *view() const { return dynamic_cast<CSheartailAppView *>(m_app.GetMainView()); }
    ISliderControl *timeline() const { return view() ? view()->GetSlider().Control() : nullptr; }

    bool enabled(UINT id) const
    {
        platform::ui::Menu *menu = frame() ? frame()->GetMenu() : nullptr;
        const UINT state = menu ? menu->GetMenuState(id, MF_BYCOMMAND) : kMenuStateMissing;
        return state != kMenuStateMissing && (state & MF_GRAYED) == 0;
    }
    // A menu command as the menu sends it.
    void command(UINT id)
    {
        frame()->PostMessage(WM_COMMAND, id, 0);
        served();
    }
    // A click on one of the view's buttons, as the mouse gives it; false when it cannot be clicked.
    bool click(int id)
    {
        QWidget *button = view() ? view()->GetDlgItem(id) : nullptr;
        if (!button || !button->isVisible() || !button->isEnabled())
            return false;
        const QPointF at(button->width() / 2.0, button->height() / 2.0);
        const QPointF global(button->mapToGlobal(at.toPoint()));
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(button, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &release);
        served();
        return true;
    }

private:
    CSheartailAppApp m_app;
    bool m_started = false;
};

// The kept intervals of the timeline control, in timeline times.
inline std::vector<std::pair<std::int64_t, std::int64_t>> keptIntervals(ISliderControl &timeline)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> kept;
    for (std::int32_t i = 0; i < timeline.GetIntervalCount(); ++i) {
        SliderIntervalInfo info{};
        if (SUCCEEDED(timeline.GetInterval(i, info)) && info.kept)
            kept.emplace_back(info.start, info.end);
    }
    return kept;
}

// Every modal request asked so far, one a line, for failure messages.
inline std::string askedText(const platform::ui::ModalScript &script)
{
    QStringList lines;
    for (const platform::ui::ModalRequest &request : script.asked())
        lines.append(QString::number(static_cast<int>(request.kind)) + u' ' + QString::number(request.dialogId) + u' ' +
                     request.caption + QStringLiteral(" | ") + request.text);
    return lines.join(u'\n').toStdString();
}

// Waits until a file of the library is on the timeline of the active editing tab, `length` long
// (within a frame).
inline ::testing::AssertionResult onTimeline(Program &program, std::int64_t length)
{
    CSheartailAppView *view = program.view();
    return clipwright::test::waitFor(
        [&] {
            ISliderControl *timeline = program.timeline();
            return view->GetMediaLibraryControl() && view->GetMediaLibraryControl()->GetItemCount() == 1 &&
                   view->GetActiveTabId() >= 0 && view->IsSourceLoaded() && timeline &&
                   std::llabs(timeline->GetLength() - length) <= 400'000;
        },
        kWait, "the file on the timeline");
}

// Two fragments kept with the Keep kind, placed by key-frame steps; the fragments meant.
inline std::vector<std::pair<std::int64_t, std::int64_t>> keepTwoFragments(Program &program,
                                                                           platform::ui::ModalScript &script)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> meant;
    script.answerPopupMenu(33256);
    EXPECT_TRUE(program.click(1357)) << "the marker-kind button";
    ISliderControl &timeline = *program.timeline();
    for (int fragment = 0; fragment < 2; ++fragment) {
        std::int64_t begin = 0;
        for (int side = 0; side < 2; ++side) {
            EXPECT_TRUE(program.enabled(33045));
            program.command(33045); // next key frame
            if (side == 0)
                begin = timeline.GetPosition();
            else
                meant.emplace_back(begin, timeline.GetPosition());
            program.command(side == 0 ? 33234 : 33235);
        }
    }
    return meant;
}

} // namespace apptest
