#pragma once

#include "shell/CMainFrame.h"
#include "shell/CSheartailAppApp.h"
#include "shell/CSheartailAppView.h"

#include "components/slider/SliderApi.h"

#include "platform/ui/Menu.h"
#include "platform/ui/ModalHook.h"

#include "common/Text.h"

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <Qt>

#include <gtest/gtest.h>

class CDialogProgress;
class CMediaLibraryCtrlThumbnails;
namespace mediatest {
struct Decoded;
}

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The program driven through its main window, for the end-to-end tests: started as main() starts
// it, commands sent as the menus send them, the posted work served before each look.

namespace apptest {

inline constexpr std::chrono::milliseconds kWait{60'000};

using Intervals = std::vector<std::pair<std::int64_t, std::int64_t>>;

using clipwright::test::q;

// How a file is opened: named on the command line, or through File > Open.
enum class Opening { Argument, FileMenu };

// The program's command line: its name, then the source when it is opened from there.
QStringList commandLine(Opening opening, const QString &source);

// The program as main() runs it, on the test's event loop.
class Program
{
public:
    explicit Program(const QStringList &arguments);
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // Serves the GUI thread until no posted message waits (the command's or the input's work done).
    static void served();

    bool started() const { return m_started; }
    platform::ui::FrameWindow *frame() const { return m_app.GetMainWnd(); }
    CSheartailAppView *view() const { return dynamic_cast<CSheartailAppView *>(m_app.GetMainView()); }
    ISliderControl *timeline() const { return view() ? view()->GetSlider().Control() : nullptr; }
    platform::ui::Menu *menu() const { return frame() ? frame()->GetMenu() : nullptr; }

    UINT menuState(UINT idOrPosition, UINT by = MF_BYCOMMAND) const;
    bool enabled(UINT idOrPosition, UINT by = MF_BYCOMMAND) const;
    bool checked(UINT id) const;
    // Nothing left to do: no posted message waits and no indexing runs.
    bool idle() const;

    // A menu command as the menu sends it: the frame gets WM_COMMAND, handled while the test pumps.
    void command(UINT id);
    // A click on one of the view's buttons, as the mouse gives it; false when the button is missing,
    // hidden or disabled.
    bool click(int id);
    // Types into one of the view's time fields, as the keyboard gives it: Home, the digits (the
    // field skips its separators), Enter.
    bool type(int id, const QString &digits);

private:
    CSheartailAppApp m_app;
    bool m_started = false;
};

// The menu bar's menus by position.
inline constexpr int kFileMenu = 0;
inline constexpr int kEditMenu = 1;
inline constexpr int kViewMenu = 2;
inline constexpr int kNavigationMenu = 3;
inline constexpr int kControlMenu = 4;
inline constexpr int kToolsMenu = 5;
inline constexpr int kHelpMenu = 6;

// The item of command `id` chosen from the top-level menu at `position` as a click chooses it:
// the bar's menu opened, its popups walked as they open, the item clicked; the posted work is
// served afterwards. Fails when the item is missing or greyed.
::testing::AssertionResult choose(Program &program, int position, UINT id);

// A right click on the timeline, its context menu answered with `choice` through `script`: the
// menu's items as it showed; none when it did not show.
std::optional<std::vector<platform::ui::ModalRequest::MenuItem>>
timelineMenuShown(Program &program, platform::ui::ModalScript &script, UINT choice);
// The item of command `id` chosen from the timeline's context menu: a right click on the timeline,
// its menu answered through `script`; the posted work is served afterwards. Fails when the menu
// does not show, or shows the item missing or greyed.
::testing::AssertionResult chooseFromTimelineMenu(Program &program, platform::ui::ModalScript &script, UINT id);

// Where a click on the library control lands on the tile of item `index`; (-1, -1) when it shows none.
QPoint tileAt(CMediaLibraryCtrlThumbnails &library, int index);

// A press and release of the button at a point of a widget, as the mouse gives them; with `twice`,
// a double click. The posted work is served afterwards.
void press(QWidget *widget, QPoint at, bool twice = false, Qt::MouseButton button = Qt::LeftButton);

// The progress window the main window's runs show, found among the top-level windows: the one the view
// owns; null before a run made it.
CDialogProgress *progressWindow(const CSheartailAppView &view);
// A run's progress window made and put away again.
bool progressPutAway(const CSheartailAppView &view);

// Waits until the program is idle.
::testing::AssertionResult waitIdle(const Program &program);
// Waits until `count` modal requests were asked and the program is idle after them.
::testing::AssertionResult askedThenIdle(const Program &program, const platform::ui::ModalScript &script,
                                         std::size_t count);

// The kept intervals of the timeline control, in timeline times.
Intervals keptIntervals(ISliderControl &timeline);

// Every modal request asked so far, one a line, for failure messages.
std::string askedText(const platform::ui::ModalScript &script);

// The update server's answer to the version query: that version, with a download address.
QByteArray versionAnswer(const QString &version);

// Waits until a file of the library is on the timeline of the active editing tab, `length` long
// (within a frame).
::testing::AssertionResult onTimeline(Program &program, std::int64_t length);

// Where the user puts the cursor before a marker: key-frame steps, then frame steps, from where the
// cursor stands.
struct Place
{
    int keySteps = 0;
    int frameSteps = 0;
    const char *typed = nullptr; // the digits typed into the position field first, when given
};

// Places the markers with the Keep kind, each begin and end pair keeping the fragment between
// them; the fragments meant, in timeline times.
Intervals markFragments(Program &program, platform::ui::ModalScript &script, const Place (&places)[2][2]);

// Two fragments kept with the Keep kind, each side one key-frame step on; the fragments meant.
Intervals keepTwoFragments(Program &program, platform::ui::ModalScript &script);

// How a cut keeps frames: from key frames, or frame accurately.
enum class Accuracy { Gop, Frame };

// Which source frame each output frame shows: by hash when copied, else by the best PSNR.
std::vector<int> sourceFramesOf(const mediatest::Decoded &output, const mediatest::Decoded &source);

// The source frame the video window shows: its picture, letterboxed at the source's shape, brought
// back to the source's size and matched against the decoded frames near `around`; -1 without one.
int shownFrame(CSheartailAppView &view, const mediatest::Decoded &source, int around);

// The source frames a cut keeps: those whose times from the file's start (origin) lie in the kept
// intervals. A key-frame cut starts each fragment at the key frame at or before its start; every
// fragment ends before the picture at its end, and without the B-pictures stored after that
// picture, which need it.
std::vector<int> keptFrames(const mediatest::Decoded &source, std::int64_t origin, const Intervals &kept,
                            Accuracy accuracy);

} // namespace apptest
