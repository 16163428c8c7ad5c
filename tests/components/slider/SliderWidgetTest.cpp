/*
 * Exercises the slider control from outside: Qt mouse, wheel and help events or calls on its
 * interface go in, and the numbered events it reports, its state and its rendered pixels are
 * checked. Many tests build a Fixture, which makes the control through the wrapper and an
 * in-process class factory and attaches an Events recorder. Tests share that recorder's list
 * between phases, so they clear it before a sequence they compare exactly. Thumbnails and audio
 * peaks are made in the background, so a test waits for them to go idle before it counts shots or
 * reads pixels that depend on them.
 */
#include "components/slider/CKVNSliderCtrlWrap.h"
#include "OneTrackTimeline.h"
#include "components/slider/SliderWidget.h"

#include "common/TestEnv.h"
#include "common/TestFiles.h"
#include "common/TimeUnits.h"
#include "core/ComponentModule.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Window.h"
#include "components/slider/AudioPeaks.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

#include <dlfcn.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using clipwright::test::TestEnv;
using slider::SliderWidget;

namespace {

using clipwright::test::kSecond;

// Records every event as text: "n" or "n:argument".
class Events : public ISliderEvents
{
public:
    // Events in the order they arrived. It grows until a test clears it, so a comparison covers
    // everything since the last clear.
    std::vector<std::string> seen;
    // Called from inside the control's own notification, after the event is in `seen`. A handler
    // may call back into the control, which is how the tests check state in the middle of a drag
    // and change markers under it.
    std::function<void(int event, std::int32_t arg)> onEvent;
    // The answer to each text request, whatever key is asked for. A change shows in the control
    // only after the next ReloadTexts.
    QString textAnswer = QStringLiteral("Open a file");

    // The argument comes twice, as text for the record and as a number for the handler: add(3,
    // "2", 2) stores "3:2" and calls onEvent(3, 2). With an empty argument no colon is written,
    // and the handler gets 0 unless a value is passed.
    void add(int event, const std::string &arg = {}, std::int32_t value = 0)
    {
        seen.push_back(arg.empty() ? std::to_string(event) : std::to_string(event) + ":" + arg);
        if (onEvent)
            onEvent(event, value);
    }
    void OnMarkerClicked(std::int32_t m) override { add(1, std::to_string(m), m); }
    void OnCursorPressed() override { add(2); }
    void OnMarkerDragging(std::int32_t m) override { add(3, std::to_string(m), m); }
    void OnCursorMoving() override { add(4); }
    void OnMarkerMoved(std::int32_t m) override { add(5, std::to_string(m), m); }
    void OnCursorReleased() override { add(6); }
    void OnElementUnderPointer(std::int32_t e) override { elements.push_back(e); }
    void OnZoomChanged(double) override { add(8); }
    void OnVisibleRangeChanged(std::int64_t, std::int64_t) override { add(9); }
    void OnLayoutChanged() override { add(10); }
    void OnTextRequest(QString &text) override
    {
        // The string carries the key in and the answer out, so the key has to be recorded before
        // it is overwritten.
        add(11, text.toStdString());
        text = textAnswer;
    }
    void OnMenuCommand(std::int32_t c) override { add(12, std::to_string(c), c); }
    void OnMenuInit() override { add(13); }
    // Agrees to each switch it is asked about. The agreement alone does not change the control's
    // mode, which the mode label test relies on when it still expects mode 0 afterwards.
    void OnTimeModeSwitch(std::uint32_t mode, bool ask, bool &accepted) override
    {
        add(18, std::to_string(mode) + (ask ? ",ask" : ""));
        accepted = true;
    }
    void OnMarkerDoubleClicked(std::int32_t m) override { add(19, std::to_string(m), m); }
    void OnZoomStepsChanged() override { add(20); }

    // Arguments of event 7, kept apart from `seen` so that a pointer crossing elements does not
    // disturb the exact sequences compared there. The fixture does not clear it, so it holds the
    // whole history of the control; -1 stands for a pointer that has left.
    std::vector<std::int32_t> elements;
    // The events other than the view-change ones (8, 9, 10, 20).
    std::vector<std::string> input() const
    {
        // Whole texts are compared, so "18:1,ask" is not taken for "8". This works because the
        // four events left out are recorded without an argument; giving one of them an argument
        // would let it through the filter.
        std::vector<std::string> out;
        for (const std::string &s : seen)
            if (s != "8" && s != "9" && s != "10" && s != "20")
                out.push_back(s);
        return out;
    }
};

// A class object over the control's code linked into the tests.
class InProcessFactory : public platform::RefCounted<IClassFactory>
{
public:
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(this, iid, object, {{IID_IClassFactory, static_cast<IClassFactory *>(this)}});
    }
    HRESULT CreateInstance(platform::IUnknown *, const IID &iid, void **object) override
    {
        return slider::CreateSliderComponent(&CLSID_KVNSlider, &iid, object);
    }
    // The control's code is part of the test program, so there is no module to hold in memory and
    // no lock to count.
    HRESULT LockServer(bool) override { return S_OK; }
};

void mouse(QWidget *w, QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // Qt separates the button that caused an event from the buttons down after it. A left press
    // has Left for both, a move has no causing button but Left held, and a release has Left as the
    // cause and nothing held. A move sent by this helper therefore looks like a drag even without
    // a press before it.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), type == QEvent::MouseMove ? Qt::NoButton : button,
                  held, mods);
    QApplication::sendEvent(w, &e);
}

// A control of 800 x 209 with a 100-second timeline and markers at 0, 20, 40, 60, 100 s.
struct Fixture
{
    // Declared first and so destroyed last: the wrapper goes away while the parent widget still
    // exists.
    QWidget parent;
    CKVNSliderCtrlWrap wrap;
    Events events;
    // Both pointers come from the wrapper and own nothing. The widget gives access to geometry and
    // drawing, the interface to the calls a host makes.
    SliderWidget *widget = nullptr;
    ISliderControl *c = nullptr;

    // With `source` false the control has no source, length or added markers, for tests that check
    // those first steps or load a timeline of their own.
    explicit Fixture(bool source = true)
    {
        parent.resize(800, 209);
        auto factory = platform::makeCom<InProcessFactory>();
        EXPECT_TRUE(wrap.CreateControl(CLSID_KVNSlider, factory.get(), QString(), 0x10000000, QRect(0, 0, 800, 209),
                                       &parent, 1172));
        widget = dynamic_cast<SliderWidget *>(wrap.GetWidget());
        c = wrap.Control();
        widget->SetThumbnailModuleFolder(TestEnv::binDir() + QStringLiteral("/"));
        wrap.SetEvents(&events);
        if (source) {
            SliderSourceDescription description;
            description.sourcePath = QStringLiteral("/media/none.mp4");
            (void)c->SetSourceDescription(&description);
            // Setting the length also creates the two end markers, so it comes before the others
            // are added. Markers are then numbered 0 to 4 at 0, 20, 40, 60 and 100 s, and interval
            // n runs from marker n to marker n + 1; the expected event texts depend on these
            // numbers.
            c->SetLength(100 * kSecond);
            for (const std::int64_t t : {20, 40, 60})
                c->AddMarkerAt(t * kSecond);
        }
        c->MakeActive(true);
        // The setup reports events of its own; dropping them leaves a test with only what it
        // causes itself.
        events.seen.clear();
    }
    // The pixel nearest to a time at the current zoom and scroll, so the result must be taken
    // again after either changes. Unzoomed, 100 s over 800 pixels gives 8 pixels a second, and 10
    // s is at x = 80.
    int x(std::int64_t time) const { return static_cast<int>(std::lround(widget->Axis().toX(time))); }
    int bandY() const { return widget->BandRect().center().y(); }
    int rulerY() const { return widget->RulerRect().center().y() + 4; }
};

} // namespace

TEST(SliderWidgetCreation, WrapperMakesTheChildFromTheModuleAndFailsWithoutIt)
{
    QWidget parent;
    CKVNSliderCtrlWrap none;
    EXPECT_FALSE(none.CreateControl(CLSID_KVNSlider, nullptr, QString(), 0, QRect(0, 0, 10, 10), &parent, 1172));
    EXPECT_EQ(none.Control(), nullptr);

    // Declared before the factory and the wrapper, so it is destroyed after both and the objects
    // made from the module do not outlive it.
    ComponentModule module;
    ASSERT_EQ(module.Load(TestEnv::binDir() + QStringLiteral("/KVN_OCXSlider.so")), S_OK);
    platform::ComPtr<IClassFactory> factory;
    ASSERT_EQ(module.GetClassFactory(CLSID_KVNSlider, factory.put()), S_OK);
    CKVNSliderCtrlWrap wrap;
    ASSERT_TRUE(wrap.CreateControl(CLSID_KVNSlider, factory.get(), QString(), 0x10000000, QRect(5, 6, 300, 120),
                                   &parent, 1172));
    ASSERT_NE(wrap.Control(), nullptr);
    EXPECT_EQ(wrap.GetWidget()->parentWidget(), &parent);
    EXPECT_EQ(wrap.GetWidget()->geometry(), QRect(5, 6, 300, 120));
    EXPECT_EQ(platform::ui::Window::ControlIdOf(wrap.GetWidget()), 1172);
    wrap->SetLength(10 * kSecond);
    EXPECT_EQ(wrap->GetLength(), 10 * kSecond);
    // Nothing was added, so these are the two end markers that come with a length.
    EXPECT_EQ(wrap->GetMarkerCount(), 2);
    // The widget is deleted behind the wrapper's back, as a parent would do it. The wrapper has to
    // notice and hand out null instead of a stale pointer.
    delete wrap.GetWidget();
    EXPECT_EQ(wrap.Control(), nullptr);
}

TEST(SliderWidgetMouse, RulerPressDragReleaseMovesTheCursor)
{
    Fixture f;
    std::vector<std::int64_t> positions;
    // Reads the position inside the notification, so the values below prove that the cursor has
    // already moved when the host is told. Exactly four entries also means that no view-change
    // event came in between.
    f.events.onEvent = [&](int, std::int32_t) { positions.push_back(f.c->GetPosition()); };
    mouse(f.widget, QEvent::MouseButtonPress, QPoint(f.x(10 * kSecond), f.rulerY()));
    mouse(f.widget, QEvent::MouseMove, QPoint(f.x(12 * kSecond), f.rulerY()));
    mouse(f.widget, QEvent::MouseMove, QPoint(f.x(12 * kSecond), f.rulerY())); // no move: no event
    mouse(f.widget, QEvent::MouseMove, QPoint(f.x(15 * kSecond), f.rulerY()));
    mouse(f.widget, QEvent::MouseButtonRelease, QPoint(f.x(15 * kSecond), f.rulerY()));
    EXPECT_EQ(f.events.input(), (std::vector<std::string>{"2", "4", "4", "6"}));
    ASSERT_EQ(positions.size(), 4u);
    // A mouse can only name whole pixels, so times are compared to within one pixel, here 100 s /
    // 800 = 0.125 s.
    const double slack = f.widget->Axis().timePerPixel();
    EXPECT_NEAR(positions[0], 10 * kSecond, slack);
    EXPECT_NEAR(positions[1], 12 * kSecond, slack);
    EXPECT_NEAR(positions[3], 15 * kSecond, slack);
    EXPECT_FALSE(f.c->IsBusy());

    // Inactive or disabled: no input and no events.
    f.events.seen.clear();
    f.c->MakeActive(false);
    mouse(f.widget, QEvent::MouseButtonPress, QPoint(f.x(30 * kSecond), f.rulerY()));
    mouse(f.widget, QEvent::MouseButtonRelease, QPoint(f.x(30 * kSecond), f.rulerY()));
    f.c->MakeActive(true);
    // The control is active again at this point, so the disabled widget alone has to account for
    // the silence that follows.
    f.widget->setEnabled(false);
    mouse(f.widget, QEvent::MouseButtonPress, QPoint(f.x(30 * kSecond), f.rulerY()));
    EXPECT_TRUE(f.events.seen.empty());
    EXPECT_NEAR(f.c->GetPosition(), 15 * kSecond, slack);
}

// An empty timeline (no source, as the view leaves it when nothing is edited), greyed and inactive
// or not, reports a left press and nothing else.
TEST(SliderWidgetMouse, EmptyTimelineReportsOnlyALeftPress)
{
    Fixture f;
    (void)f.c->SetSourceDescription(nullptr); // the length stays, the source goes
    // Both settings are applied again for each row, so a row does not depend on the one before it.
    // The last two differ from a control with a source, which reports nothing at all while
    // inactive or disabled.
    const struct
    {
        bool active;
        bool enabled;
    } rows[] = {{true, true}, {false, true}, {false, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "active " << row.active << ", enabled " << row.enabled);
        f.c->MakeActive(row.active);
        f.widget->setEnabled(row.enabled);
        f.events.seen.clear();
        const std::int64_t before = f.c->GetPosition();
        mouse(f.widget, QEvent::MouseButtonPress, QPoint(f.x(30 * kSecond), f.rulerY()));
        mouse(f.widget, QEvent::MouseMove, QPoint(f.x(40 * kSecond), f.rulerY()));
        mouse(f.widget, QEvent::MouseButtonRelease, QPoint(f.x(40 * kSecond), f.rulerY()));
        // The press is reported but starts no drag: neither the move (4) nor the release (6)
        // follows it, and the cursor stays where it was.
        EXPECT_EQ(f.events.input(), std::vector<std::string>{"2"});
        EXPECT_EQ(f.c->GetPosition(), before);
    }
}

TEST(SliderWidgetMouse, MarkerDragFollowsTheMouseBetweenItsNeighbours)
{
    Fixture f;
    bool busyDuringDrag = false;
    // Sampled only while event 3 is being delivered, because the control is busy just for the
    // length of the drag and would no longer show it after the release.
    f.events.onEvent = [&](int event, std::int32_t) { busyDuringDrag |= event == 3 && f.c->IsBusy(); };
    mouse(f.widget, QEvent::MouseButtonPress, QPoint(f.x(40 * kSecond), f.bandY()));
    mouse(f.widget, QEvent::MouseMove, QPoint(f.x(45 * kSecond), f.bandY()));
    mouse(f.widget, QEvent::MouseMove, QPoint(f.x(90 * kSecond), f.bandY())); // past the next marker
    mouse(f.widget, QEvent::MouseButtonRelease, QPoint(f.x(90 * kSecond), f.bandY()));
    EXPECT_EQ(f.events.input(), (std::vector<std::string>{"1:2", "3:2", "3:2", "5:2"}));
    EXPECT_TRUE(busyDuringDrag);
    SliderMarkerInfo info;
    ASSERT_EQ(f.c->GetMarker(2, info), S_OK);
    // Exactly 40 s, although the press came through a rounded pixel: the marker's own time is
    // kept, not the time under the mouse.
    EXPECT_EQ(info.previousTime, 40 * kSecond); // the time at the press
    // The mouse went to 90 s but marker 3 stands at 60 s. The dragged marker stops short of it,
    // less than a second away, so markers keep their order and their numbers during a drag.
    EXPECT_LT(info.timelineTime, 60 * kSecond);
    EXPECT_GT(info.timelineTime, 59 * kSecond);
    EXPECT_EQ(info.selected, 1);

    // Ctrl adds to the selection.
    mouse(f.widget, QEvent::MouseButtonPress, QPoint(f.x(20 * kSecond), f.bandY()), Qt::LeftButton,
          Qt::ControlModifier);
    // This release carries no Ctrl, and both markers must still be selected after it. The -1
    // values below make an answer that was never filled in fail the checks.
    mouse(f.widget, QEvent::MouseButtonRelease, QPoint(f.x(20 * kSecond), f.bandY()));
    std::int32_t first = -1, second = -1;
    f.c->GetCurrentMarkers(first, second);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

TEST(SliderWidgetMouse, HandlersThatChangeTheMarkersDuringADrag)
{
    Fixture f;
    // Event 5 is the last of a drag, and this handler rewrites the list while the control is still
    // delivering it: the dragged marker goes to 30 s, the one at 60 s is removed and a new one is
    // added. The control must not go on using a marker number it held before the call.
    f.events.onEvent = [&](int event, std::int32_t marker) {
        if (event != 5)
            return;
        std::int32_t n = marker;
        EXPECT_EQ(f.c->MoveMarker(n, 30 * kSecond), S_OK);
        EXPECT_EQ(f.c->RemoveMarker(60 * kSecond), S_OK);
        // Only the source time is given. The list read back has the marker at 70 s on the timeline
        // as well.
        SliderMarkerInfo record;
        record.sourceTime = 70 * kSecond;
        record.flags = slider::MarkerBit::Kept;
        EXPECT_EQ(f.c->AddMarkerRecord(record), S_OK);
    };
    mouse(f.widget, QEvent::MouseButtonPress, QPoint(f.x(40 * kSecond), f.bandY()));
    mouse(f.widget, QEvent::MouseMove, QPoint(f.x(45 * kSecond), f.bandY()));
    mouse(f.widget, QEvent::MouseButtonRelease, QPoint(f.x(45 * kSecond), f.bandY()));
    // Timeline times in marker order, cut down to whole seconds by integer division, so a fraction
    // left by pixel rounding is dropped.
    auto times = [&] {
        std::vector<std::int64_t> out;
        for (std::int32_t i = 0; i < f.c->GetMarkerCount(); ++i) {
            SliderMarkerInfo info;
            EXPECT_EQ(f.c->GetMarker(i, info), S_OK);
            out.push_back(info.timelineTime / kSecond);
        }
        return out;
    };
    EXPECT_EQ(f.events.input(), (std::vector<std::string>{"1:2", "3:2", "5:2"}));
    // The marker dragged from 40 s to about 45 s ends at 30 s, where the handler put it, which
    // shows that the release does not write the mouse position over the handler's change.
    EXPECT_EQ(times(), (std::vector<std::int64_t>{0, 20, 30, 70, 100}));

    // A handler of 3 that takes the marker away ends the drag: no other marker follows the mouse.
    f.events.seen.clear();
    f.events.onEvent = [&](int event, std::int32_t marker) {
        if (event != 3)
            return;
        // RemoveMarker takes a time and not a number, so the handler first asks where the dragged
        // marker stands at that moment.
        SliderMarkerInfo info;
        ASSERT_EQ(f.c->GetMarker(marker, info), S_OK);
        EXPECT_EQ(f.c->RemoveMarker(info.timelineTime), S_OK);
    };
    mouse(f.widget, QEvent::MouseButtonPress, QPoint(f.x(70 * kSecond), f.bandY()));
    mouse(f.widget, QEvent::MouseMove, QPoint(f.x(75 * kSecond), f.bandY()));
    mouse(f.widget, QEvent::MouseMove, QPoint(f.x(85 * kSecond), f.bandY()));
    mouse(f.widget, QEvent::MouseButtonRelease, QPoint(f.x(85 * kSecond), f.bandY()));
    // Only the first move is reported. Number 3 now belongs to the marker at 100 s, so a drag that
    // merely remembered the number would pull that one along with the second move.
    EXPECT_EQ(f.events.input(), (std::vector<std::string>{"1:3", "3:3"}));
    EXPECT_EQ(times(), (std::vector<std::int64_t>{0, 20, 30, 100}));
    EXPECT_FALSE(f.c->IsBusy());
}

TEST(SliderWidgetMouse, IntervalClickDoubleClickAndElements)
{
    Fixture f;
    // A click inside an interval selects it and moves the cursor there.
    mouse(f.widget, QEvent::MouseButtonPress, QPoint(f.x(50 * kSecond), f.bandY()));
    mouse(f.widget, QEvent::MouseButtonRelease, QPoint(f.x(50 * kSecond), f.bandY()));
    EXPECT_EQ(f.events.input(), (std::vector<std::string>{"2", "6"}));
    SliderIntervalInfo interval;
    f.c->GetSelectedInterval(interval);
    // 50 s lies between marker 2 at 40 s and marker 3 at 60 s, hence interval 2. The events are
    // those of the cursor, 2 and 6, and not those of a marker.
    EXPECT_EQ(interval.number, 2);
    EXPECT_EQ(interval.start, 40 * kSecond);

    // A double click on a marker of a collapsed interval expands it.
    const std::uint32_t collapsed = slider::MarkerBit::Collapsed;
    ASSERT_EQ(f.c->SetMarkerFields(1, nullptr, nullptr, nullptr, nullptr, &collapsed), S_OK);
    f.events.seen.clear();
    // Marker 2 is the right end of the collapsed interval 1, which runs from 20 to 40 s. The click
    // goes to the height of the marker flags and not to the band.
    const QPoint marker(f.x(40 * kSecond), f.widget->FlagRect().center().y());
    mouse(f.widget, QEvent::MouseButtonDblClick, marker);
    mouse(f.widget, QEvent::MouseButtonRelease, marker);
    EXPECT_EQ(f.events.input(), (std::vector<std::string>{"19:2"}));
    // The expansion is seen on interval 1 through its ReadOnly bit, which must be gone after the
    // double click.
    ASSERT_EQ(f.c->GetInterval(1, interval), S_OK);
    EXPECT_EQ(interval.flags & slider::IntervalBit::ReadOnly, 0u);

    // 7 when the element under the pointer changes.
    f.c->SetPosition(80 * kSecond);
    // The moves visit, in turn, the cursor on the ruler (0), a marker (1), the inside of an
    // interval (2) and the bare ruler (3), and the leave event gives -1. The list was not cleared,
    // so it also proves that the clicks above reported no element.
    mouse(f.widget, QEvent::MouseMove, QPoint(f.x(80 * kSecond), f.rulerY()));
    mouse(f.widget, QEvent::MouseMove, QPoint(f.x(20 * kSecond), f.bandY()));
    mouse(f.widget, QEvent::MouseMove, QPoint(f.x(30 * kSecond), f.bandY()));
    mouse(f.widget, QEvent::MouseMove, QPoint(f.x(30 * kSecond), f.rulerY()));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.widget, &leave);
    EXPECT_EQ(f.events.elements, (std::vector<std::int32_t>{0, 1, 2, 3, -1}));

    // The mode label asks the view to switch; the mode changes only when the view sets it.
    f.events.seen.clear();
    mouse(f.widget, QEvent::MouseButtonPress, f.widget->ModeLabelRect().center());
    EXPECT_EQ(f.events.input(), (std::vector<std::string>{"18:1,ask"}));
    EXPECT_EQ(f.c->GetTimeMode(), 0);
}

TEST(SliderWidgetMouse, RightClickShowsTheFirstPopupOfTheContextMenu)
{
    Fixture f;
    platform::ui::Menu menu;
    auto popup = std::make_shared<platform::ui::Menu>();
    popup->AppendMenu(MF_STRING, 32790, QStringLiteral("Clear All Markers"));
    menu.AppendPopup(QStringLiteral("Slider"), popup);
    f.c->SetContextMenu(&menu);
    const struct
    {
        UINT answer;
        std::vector<std::string> events;
    } rows[] = {{32790, {"13", "12:32790"}}, {0, {"13"}}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.answer);
        // The answer is set before the click because the popup would otherwise wait for a user. An
        // answer of 0 means the menu was closed without a choice, so only the request to prepare
        // it (13) is seen and no command (12).
        platform::ui::ModalScript script;
        script.answerPopupMenu(row.answer);
        f.events.seen.clear();
        mouse(f.widget, QEvent::MouseButtonPress, QPoint(100, f.bandY()), Qt::RightButton);
        mouse(f.widget, QEvent::MouseButtonRelease, QPoint(100, f.bandY()), Qt::RightButton);
        EXPECT_EQ(f.events.input(), row.events);
        // The press and the release together bring up one menu, not two.
        EXPECT_EQ(script.asked().size(), 1u);
    }
}

TEST(SliderWidgetZoom, StepsAtTwentyFiveFramesPerSecond)
{
    const QString path = TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4"));
    Fixture f(false);
    SliderSourceDescription source;
    source.sourcePath = path;
    source.fileType = 12;
    ASSERT_EQ(f.c->SetSourceDescription(&source), S_OK);
    f.events.seen.clear();
    f.c->SetLength(100 * kSecond);
    // One frame (40 ms) spans 12 pixels at the widest zoom: 100 s over 800 px.
    const double maxZoom = 100.0 * kSecond * 12 / (400'000.0 * 800);
    // Times count in units of 100 ns, so 40 ms is 400'000 and 100 s is 10^9. The limit is 10^9 *
    // 12 / (400'000 * 800) = 37.5.
    EXPECT_NEAR(f.c->GetMaxZoom(), maxZoom, 1e-6);
    // Steps double from x1: the base 2 logarithm of 37.5 is about 5.2, which gives 1 + 5 = 6
    // steps, namely x1, x2, x4, x8, x16 and x32.
    EXPECT_EQ(f.c->GetZoomStepCount(), 1 + static_cast<int>(std::floor(std::log2(maxZoom))));
    // A new length changes both the number of zoom steps (20) and the visible range (9). The zoom
    // itself stays at x1, so no 8 is reported.
    EXPECT_EQ(f.events.seen, (std::vector<std::string>{"20", "9"}));

    f.events.seen.clear();
    f.c->SetPosition(50 * kSecond);
    f.c->Zoom(true);
    EXPECT_DOUBLE_EQ(f.c->GetZoom(), 2.0);
    EXPECT_EQ(f.events.seen, (std::vector<std::string>{"8", "9"}));
    f.c->Zoom(true);
    f.c->Zoom(false);
    EXPECT_EQ(f.c->GetZoomStep(), 1);
    // Zooming keeps the cursor where it was on the screen.
    EXPECT_NEAR(f.widget->Axis().toX(50 * kSecond), 400.0, 1.0);
    // False goes to the widest zoom and true back to the whole timeline. The widest is 37.5 here,
    // beyond the last doubling step of x32.
    f.c->ResetZoom(false);
    EXPECT_DOUBLE_EQ(f.c->GetZoom(), f.c->GetMaxZoom());
    f.c->ResetZoom(true);
    EXPECT_DOUBLE_EQ(f.c->GetZoom(), 1.0);
    // Values outside the range are brought to its nearer end: 1e9 becomes 37.5, and 0.25 further
    // down becomes 1.
    f.c->SetZoom(1e9);
    EXPECT_DOUBLE_EQ(f.c->GetZoom(), f.c->GetMaxZoom());
    f.c->SetZoom(0.25);
    EXPECT_DOUBLE_EQ(f.c->GetZoom(), 1.0);

    // 76 offers the steps at the point; the third is x4.
    platform::ui::ModalScript script;
    // Popup answers count from 1, since 0 means nothing was chosen, while GetZoomStep counts from
    // 0. Answer 3 is therefore step 2, x4.
    script.answerPopupMenu(3);
    f.c->SetAnchorPoint(10, 10);
    EXPECT_EQ(script.asked().size(), 1u);
    EXPECT_DOUBLE_EQ(f.c->GetZoom(), 4.0);
    f.c->LockRedraw(true);
    EXPECT_TRUE(f.c->IsBusy());
    f.c->LockRedraw(false);
    EXPECT_FALSE(f.c->IsBusy());

    // Without video a frame is 25 ms.
    Fixture audioOnly;
    // The shorter frame allows a closer view: 10^9 * 12 / (250'000 * 800) = 60.
    EXPECT_NEAR(audioOnly.c->GetMaxZoom(), 100.0 * kSecond * 12 / (250'000.0 * 800), 1e-6);
}

TEST(SliderWidgetZoom, ScrollingViewStateAndCursorInView)
{
    Fixture f;
    f.c->SetZoom(4.0); // 25 s visible
    // Scrolls by half a view: at x4 the 800 pixels hold 25 s, or 32 pixels a second, so 12.5 s is
    // 400 pixels.
    f.c->ScrollView(true);
    SliderViewState state;
    f.c->GetViewState(state);
    EXPECT_NEAR(state.visibleStart, 12.5 * kSecond, 0.01 * kSecond);
    EXPECT_EQ(f.c->GetScrollPosition(), 400);
    f.events.seen.clear();
    // One wheel notch down: Qt reports 120 per notch as the angle delta, and the pixel delta is
    // left empty as for an ordinary mouse wheel.
    QWheelEvent wheel(QPointF(100, 50), f.widget->mapToGlobal(QPointF(100, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.widget, &wheel);
    EXPECT_EQ(f.c->GetScrollPosition(), 480); // a tenth of the span
    EXPECT_EQ(f.events.seen, (std::vector<std::string>{"9"}));

    // The cursor set outside the view brings it along, unless positioning is quiet.
    f.c->SetQuietPositioning(true);
    f.c->SetPosition(90 * kSecond);
    // 90 s lies at 90 * 32 = 2880 pixels, well outside the view from 480 to 1280, so only the
    // quiet setting keeps the view still.
    EXPECT_EQ(f.c->GetScrollPosition(), 480);
    f.c->SetQuietPositioning(false);
    // The cursor is already at 90 s, so this call changes no position. It must bring the view
    // along all the same, and a shortcut for an unchanged position would break that.
    f.c->SetPosition(90 * kSecond);
    const double x = f.widget->Axis().toX(90 * kSecond);
    EXPECT_GE(x, 0);
    EXPECT_LE(x, 800);

    // 47 with a widened visible end: the zoom follows.
    f.c->SetLength(120 * kSecond);
    f.c->GetViewState(state);
    state.visibleEnd += 20.0 * kSecond;
    f.c->SetViewState(state);
    SliderViewState after;
    f.c->GetViewState(after);
    EXPECT_DOUBLE_EQ(after.visibleEnd - after.visibleStart, state.visibleEnd - state.visibleStart);
    // Zoom is the whole length divided by the visible span: 50 s visible out of 120 s would be
    // x2.4.
    EXPECT_NEAR(f.c->GetZoom(), 120.0 * kSecond / (state.visibleEnd - state.visibleStart), 1e-9);
}

TEST(SliderWidgetLook, TextsHeightAndLayoutEvents)
{
    Fixture f(false);
    f.c->MakeActive(false); // the empty control is inactive and asks all the same
    f.c->ReloadTexts();
    // The whole list is compared, so the order of the keys counts, and so does the absence of a
    // layout event while the texts do not change the height.
    EXPECT_EQ(f.events.seen, (std::vector<std::string>{"11:drag_files_here", "11:frames", "11:time"}));
    f.c->MakeActive(true);
    EXPECT_EQ(f.c->GetControlHeight(), 24 + 2 + 22 + 16);

    SliderSourceDescription source;
    source.sourcePath = QStringLiteral("/media/none.mp4");
    f.events.seen.clear();
    (void)f.c->SetSourceDescription(&source);
    EXPECT_EQ(f.events.seen.back(), "10"); // the strip and the waveform appear
    EXPECT_GT(f.c->GetControlHeight(), 24 + 2 + 22 + 16 + 80);
    f.events.seen.clear();
    f.c->SetWaveformEnabled(false);
    f.c->SetWaveformShown(true); // hidden all the same
    f.c->SetFrameStripEnabled(false);
    // Three calls but two layout events. Showing the waveform while it is disabled changes nothing
    // on the screen, so it must not report a new layout.
    EXPECT_EQ(f.events.seen, (std::vector<std::string>{"10", "10"}));
    EXPECT_EQ(f.c->GetControlHeight(), 24 + 2 + 22 + 16);

    f.c->SetLogFolder(TestEnv::makeTempDir());
    (void)f.c->SetSourceDescription(&source);
    // Only the size is checked, because the position on the screen depends on where the window was
    // placed.
    RECT r{};
    f.c->GetScreenRect(r);
    EXPECT_EQ(r.right - r.left, 800);
    EXPECT_EQ(r.bottom - r.top, 209);
}

// The time mode switch takes the host's caption; one too long for it is shortened, whole in its
// tooltip; an empty answer keeps the control's own.
TEST(SliderWidgetLook, ModeSwitchCaptionFromTheHost)
{
    Fixture f(false);
    f.c->ReloadTexts();
    // The caption is the host's full answer; ModeLabelText, used below, is what is drawn after
    // shortening.
    EXPECT_EQ(f.widget->ModeLabelCaption(), QStringLiteral("Open a file"));
    f.events.textAnswer = QStringLiteral("Zeitzeitzeitzeitzeit");
    f.c->ReloadTexts();
    const QString shown = f.widget->ModeLabelText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    const QPoint label = f.widget->ModeLabelRect().center();
    // Sent directly instead of waiting for the pointer to rest. Global coordinates are needed as
    // well, as Qt places tooltips on the screen.
    QHelpEvent help(QEvent::ToolTip, label, f.widget->mapToGlobal(label));
    QApplication::sendEvent(f.widget, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Zeitzeitzeitzeitzeit"));
    // The tooltip is shared by the whole application, so it is closed here and not left for later
    // tests to find.
    QToolTip::hideText();
    f.events.textAnswer.clear();
    f.c->ReloadTexts();
    EXPECT_EQ(f.widget->ModeLabelText(), QStringLiteral("time"));
}

namespace {

using clipwright::test::reviewPath;

} // namespace

// Pictures for review by eye: the empty control, and a timeline with kept, cut, collapsed and
// selected intervals, strip and waveform, zoomed.
TEST(SliderWidgetLook, ReviewPictures)
{
    {
        Fixture empty(false);
        empty.wrap.GetWidget()->resize(900, 150);
        const QImage image = empty.widget->Render();
        EXPECT_TRUE(image.save(reviewPath(QStringLiteral("slider-empty"))));
        // Nothing but the back colour and the text.
        EXPECT_EQ(image.pixelColor(2, 2), QColor(0x31, 0x31, 0x31));
    }
    // Two files end to end: 20 s of each.
    const QString text = slidertest::oneTrackTimeline(
        {slidertest::clipOf(TestEnv::fixture(QStringLiteral("mkv_h264_aac_long.mkv")), 5 * kSecond, 25 * kSecond),
         slidertest::clipOf(TestEnv::fixture(QStringLiteral("webm_vp9_opus_long.webm")), 0, 20 * kSecond)});
    ASSERT_FALSE(text.isEmpty());

    Fixture f(false);
    f.wrap.GetWidget()->resize(900, 209);
    ASSERT_EQ(f.c->LoadTimelineXml(text, false), S_OK);
    SliderSourceDescription project;
    project.sourcePath = QStringLiteral("/tmp/project.cwp");
    project.fileType = 20;
    project.audioPeaksFolder = TestEnv::makeTempDir(QStringLiteral("peaks"));
    ASSERT_EQ(f.c->SetSourceDescription(&project), S_OK);
    f.c->SetLength(40 * kSecond);
    for (const std::int64_t t : {8, 16, 24, 28, 30, 34})
        f.c->AddMarkerAt(t * kSecond);
    // The markers now stand at 0, 8, 16, 24, 28, 30, 34 and 40 s, so the cuts are 8 to 16 s, 24 to
    // 28 s and 30 to 34 s.
    for (const std::int32_t cut : {1, 3, 5})
        f.c->CutInterval(cut);
    // Marker 4, at 28 s, begins the kept interval from 28 to 30 s, so the picture shows a
    // collapsed interval between two cut ones.
    const std::uint32_t collapsed = slider::MarkerBit::Collapsed;
    ASSERT_EQ(f.c->SetMarkerFields(4, nullptr, nullptr, nullptr, nullptr, &collapsed), S_OK);
    // The two lit markers, 1 and 2, are the ends of the cut interval from 8 to 16 s.
    const std::int32_t lit = 1;
    ASSERT_EQ(f.c->SetMarkerFields(1, nullptr, nullptr, nullptr, &lit, nullptr), S_OK);
    ASSERT_EQ(f.c->SetMarkerFields(2, nullptr, nullptr, nullptr, &lit, nullptr), S_OK);
    f.c->SetPosition(19 * kSecond);
    // Thumbnails and peaks are made outside this thread. Once both are idle, processEvents lets
    // what they have queued reach the widget; drawing earlier could give an empty strip or a flat
    // waveform.
    ASSERT_TRUE(f.widget->Strip()->waitIdle(60000));
    ASSERT_TRUE(f.widget->Peaks()->waitIdle(60000));
    QCoreApplication::processEvents();
    const QImage whole = f.widget->Render();
    EXPECT_TRUE(whole.save(reviewPath(QStringLiteral("slider-timeline"))));
    // The strip holds pictures and the waveform a signal.
    const QRect wave = f.widget->WaveRect();
    // Counts the bright pixels in the single column at 2 s, with each comparison adding 0 or 1.
    // More than a quarter of the height has to be lit, which a flat line would not reach.
    int lit_ = 0;
    for (int y = wave.top(); y <= wave.bottom(); ++y)
        lit_ += whole.pixelColor(f.x(2 * kSecond), y).blue() > 200;
    EXPECT_GT(lit_, wave.height() / 4);
    mouse(f.widget, QEvent::MouseButtonPress, QPoint(f.x(12 * kSecond), f.bandY()));
    mouse(f.widget, QEvent::MouseButtonRelease, QPoint(f.x(12 * kSecond), f.bandY()));
    f.c->SetPosition(12 * kSecond);
    f.c->SetZoom(3.0);
    f.c->SetTimeMode(1);
    // The new zoom puts other frames into the strip's slots, so the strip has to be waited for
    // again before the next picture.
    ASSERT_TRUE(f.widget->Strip()->waitIdle(60000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.widget->Render().save(reviewPath(QStringLiteral("slider-timeline-zoomed"))));
    f.widget->setEnabled(false);
    EXPECT_TRUE(f.widget->Render().save(reviewPath(QStringLiteral("slider-timeline-disabled"))));
}

// Lengths and clip times a damaged file can state, at the end of their type: the view stays within
// the pixels it can address, the ruler within the times there are, and the strip and the waveform
// find the clips' samples without overflowing.
TEST(SliderWidgetLook, ExtremeLengthsAndClipTimesDrawInBounds)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const QString audio = TestEnv::fixture(QStringLiteral("audio_pcm.wav"));
    const struct
    {
        const char *name;
        std::function<void(Fixture &)> load;
        bool wave; // the waveform of the first clip is drawn
    } rows[] = {
        {"the latest length, whole", [](Fixture &f) { f.c->SetLength(kMax); }, false},
        {"the latest length at the widest zoom",
         [](Fixture &f) {
             f.c->SetLength(kMax);
             f.c->ResetZoom(false);
         },
         false},
        {"the latest length at the widest zoom, at its end",
         [](Fixture &f) {
             f.c->SetLength(kMax);
             SliderViewState view;
             f.c->GetViewState(view);
             // As a double the latest time becomes 2^63, and the values just below it are 1024
             // apart. A window of 1e7 units, one second, is still wide enough to remain a real
             // span there.
             view.visibleStart = static_cast<double>(kMax) - 1e7;
             view.visibleEnd = static_cast<double>(kMax);
             f.c->SetViewState(view);
         },
         false},
        {"a clip near the latest time between two others",
         [&audio](Fixture &f) {
             // The middle clip starts and stops near the latest time but lasts only 10 s. The
             // length adds up durations, so the total is 30 s although the clip's own times are
             // close to overflowing.
             const QString text = slidertest::oneTrackTimeline({slidertest::clipOf(audio, 0, 10 * kSecond),
                                                                 slidertest::clipOf(audio, kMax - 10 * kSecond, kMax),
                                                                 slidertest::clipOf(audio, 0, 10 * kSecond)});
             // A failed ASSERT leaves only this lambda; the loop below then goes on with the row.
             ASSERT_FALSE(text.isEmpty());
             ASSERT_EQ(f.c->LoadTimelineXml(text, false), S_OK);
             ASSERT_EQ(f.c->GetLength(), 30 * kSecond);
         },
         true},
    };
    // The band's colour for a kept interval. Nothing is cut in these rows, so the band has this
    // colour wherever it is sampled.
    const QColor kept(0x4E, 0x8F, 0x4A);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A new control and a new peaks folder for each row, so that an extreme length or view
        // does not carry over into the next.
        Fixture f(false);
        SliderSourceDescription source;
        source.sourcePath = QStringLiteral("/media/none.mp4");
        source.audioPeaksFolder = TestEnv::makeTempDir(QStringLiteral("peaks"));
        ASSERT_EQ(f.c->SetSourceDescription(&source), S_OK);
        row.load(f);
        ASSERT_TRUE(f.widget->Peaks()->waitIdle(60000));
        ASSERT_TRUE(f.widget->Strip()->waitIdle(60000));
        QCoreApplication::processEvents();
        const QImage image = f.widget->Render();

        const std::vector<std::pair<std::int64_t, QString>> labels = f.widget->RulerLabels();
        ASSERT_FALSE(labels.empty());
        // A time that wrapped round would show as a negative label, one past the length or one
        // that runs backwards, so the range and the strict order are both checked.
        for (std::size_t i = 0; i < labels.size(); ++i) {
            EXPECT_GE(labels[i].first, 0) << i;
            EXPECT_LE(labels[i].first, f.c->GetLength()) << i;
            if (i > 0) {
                EXPECT_GT(labels[i].first, labels[i - 1].first) << i;
            }
        }
        EXPECT_GE(f.c->GetScrollPosition(), 0);
        EXPECT_LE(f.c->GetScrollPosition(), f.widget->Axis().contentWidth());
        // The interval under the view is drawn kept from edge to edge.
        for (const int x : {2, 400, 797})
            EXPECT_EQ(image.pixelColor(x, f.bandY()), kept) << x;
        // The column at 2 s belongs to the first clip, an ordinary one; it must still get its
        // waveform with the extreme clip next to it.
        if (row.wave) {
            const QRect wave = f.widget->WaveRect();
            int lit = 0;
            for (int y = wave.top(); y <= wave.bottom(); ++y)
                lit += image.pixelColor(f.x(2 * kSecond), y).blue() > 200;
            EXPECT_GT(lit, wave.height() / 4);
        }
    }
}

namespace {

// A mono 16-bit PCM WAV at 44.1 kHz: a full-scale burst over its first 5 ms (inside the peaks' first
// block), then a quiet tone, so that only a column holding the file's start draws tall.
bool writeBurstWav(const QString &path, int seconds)
{
    constexpr int kRate = 44100;
    const int samples = seconds * kRate;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    // WAV fields are little-endian, while QDataStream writes big-endian unless told otherwise.
    out.setByteOrder(QDataStream::LittleEndian);
    const auto dataBytes = static_cast<quint32>(samples * 2);
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: the header is 44 bytes long, so 36 remain
    // before the samples. Ten seconds give 441'000 samples and 882'000 data bytes.
    out << quint32(36 + dataBytes);
    // Raw writes are used for the tags because the stream operator would put a length in front of
    // a string. The space after "fmt" is part of the four-character tag.
    out.writeRawData("WAVEfmt ", 8);
    // The casts fix the width of each field: a 16-byte format block, PCM, one channel, the sample
    // rate, bytes per second, 2 bytes per sample frame and 16 bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(kRate) << quint32(kRate * 2) << quint16(2)
        << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (int i = 0; i < samples; ++i) {
        // 44100 / 200 is 220 samples, just under 5 ms, at the loud level. The sign flips every 20
        // samples, which makes a square wave of about 1.1 kHz.
        const qint16 level = i < kRate / 200 ? 30000 : 1000;
        out << static_cast<qint16>((i / 20) % 2 ? level : -level);
    }
    return out.status() == QDataStream::Ok;
}

} // namespace

// Three files of one length end to end, their boundaries inside pixel columns: the column over each
// boundary shows the start of the file after it, as the first file's start shows.
TEST(SliderWidgetLook, TheWaveformShowsEveryFilesStart)
{
    const QString folder = TestEnv::makeTempDir(QStringLiteral("burst"));
    std::vector<KVN_TimeLineClip> clips;
    for (const char *name : {"/a.wav", "/b.wav", "/c.wav"}) {
        const QString path = folder + QString::fromLatin1(name);
        ASSERT_TRUE(writeBurstWav(path, 10));
        clips.push_back(slidertest::clipOf(path, 0, 10 * kSecond));
    }
    const QString text = slidertest::oneTrackTimeline(clips);
    ASSERT_FALSE(text.isEmpty());
    Fixture f(false);
    SliderSourceDescription project;
    project.sourcePath = QStringLiteral("/tmp/project.cwp");
    project.fileType = 20;
    project.audioPeaksFolder = TestEnv::makeTempDir(QStringLiteral("peaks"));
    ASSERT_EQ(f.c->SetSourceDescription(&project), S_OK);
    ASSERT_EQ(f.c->LoadTimelineXml(text, false), S_OK);
    ASSERT_EQ(f.c->GetLength(), 30 * kSecond);
    ASSERT_TRUE(f.widget->Peaks()->waitIdle(60000));
    QCoreApplication::processEvents();
    const QImage image = f.widget->Render();
    const QRect wave = f.widget->WaveRect();
    ASSERT_GT(wave.height(), 8);
    const auto lit = [&](int x) {
        int count = 0;
        for (int y = wave.top(); y <= wave.bottom(); ++y)
            count += image.pixelColor(x, y).blue() > 200;
        return count;
    };
    // The burst reaches about 92% of full scale (30000 of 32767) and the tone about 3%, so three
    // quarters of the height lies well between the two.
    const int tall = wave.height() * 3 / 4;
    for (const int second : {0, 10, 20}) {
        SCOPED_TRACE(second);
        // 30 s over 800 pixels puts the boundaries at about 266.67 and 533.33, inside columns 266
        // and 533.
        const double x = f.widget->Axis().toX(second * kSecond);
        if (second > 0) {
            ASSERT_NE(x, std::floor(x)) << "the boundary lies inside a column";
        }
        // Such a column holds the quiet end of one file and the start of the next. The burst
        // covers only a small part of the pixel, so it shows only if the column takes the peaks of
        // both files.
        EXPECT_GE(lit(static_cast<int>(std::floor(x))), tall) << "the file's start";
        EXPECT_LT(lit(f.x((second + 5) * kSecond)), tall) << "the quiet middle";
    }
}

using clipwright::test::openDescriptorsOf;

// The strip's decoder holds full-size pictures and the file: once the asked pictures are shot it
// lets both go, and opens them again for the next request.
TEST(SliderWidgetStrip, TheDecoderClosesOnceTheShotsAreDone)
{
    // A copy under a path of its own, so the count of open descriptors below cannot pick up
    // another user of the shared fixture.
    const QString media = TestEnv::makeTempDir() + QStringLiteral("/strip.mkv");
    ASSERT_TRUE(QFile::copy(TestEnv::fixture(QStringLiteral("mkv_h264_aac_long.mkv")), media));
    // Declared before the strip, so it outlives it.
    QObject context;
    slider::ThumbStrip strip(&context, {}, TestEnv::binDir() + QStringLiteral("/"));
    ASSERT_TRUE(strip.IsAvailable());
    auto shotsAt = [&](std::initializer_list<int> seconds) {
        std::vector<slider::ThumbStrip::Shot> shots;
        for (const int second : seconds) {
            slider::ThumbStrip::Shot shot;
            shot.path = media;
            shot.time = second * kSecond;
            // The frame number follows from the time at 25 frames a second: second 10 is frame
            // 250.
            shot.frame = second * 25;
            shots.push_back(shot);
        }
        return shots;
    };
    // The second round asks for times the first did not have, so its pictures cannot come from the
    // earlier ones and the file must be opened again. In both rounds the pictures stay available
    // after the file is closed.
    for (const auto &round : {shotsAt({0, 10}), shotsAt({20, 30, 40})}) {
        SCOPED_TRACE(round.size());
        strip.request(round);
        ASSERT_TRUE(strip.waitIdle(60000));
        for (const auto &shot : round)
            EXPECT_FALSE(strip.picture(shot).isNull()) << shot.time;
        EXPECT_EQ(openDescriptorsOf(media), 0);
    }
}

TEST(SliderWidgetStrip, OnlyVisibleSlotsAreShotAndInactiveStopsIt)
{
    // The thumbnail module is loaded by the strip's first request, not with the control (seen only
    // where no earlier test of this process loaded it, as when ctest runs each test alone).
    const QByteArray module = (TestEnv::binDir() + QStringLiteral("/KVN_ThumbNail.so")).toLocal8Bit();
    // RTLD_NOLOAD gives a handle only if the module is already in memory and does not load it. A
    // handle it does give still counts as a reference, so it is closed again to leave the module's
    // state as it was.
    void *earlier = dlopen(module.constData(), RTLD_NOW | RTLD_NOLOAD);
    if (earlier)
        dlclose(earlier);
    Fixture f(false);
    if (!earlier) {
        EXPECT_EQ(dlopen(module.constData(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    }
    SliderSourceDescription source;
    source.sourcePath = TestEnv::fixture(QStringLiteral("mkv_h264_aac_long.mkv"));
    source.fileType = 0;
    // Made inactive before it gets a source, so that the length and zoom set below cannot start
    // any shots; the count of 0 confirms it.
    f.c->MakeActive(false);
    f.c->SetWaveformShown(false);
    ASSERT_EQ(f.c->SetSourceDescription(&source), S_OK);
    f.c->SetLength(48 * kSecond);
    f.c->SetZoom(4.0);
    EXPECT_EQ(f.widget->Strip()->shotCount(), 0);
    f.c->MakeActive(true);
    ASSERT_TRUE(f.widget->Strip()->waitIdle(60000));
    // 800 px of 110 px slots: 8 slots (the last one cut by the edge).
    EXPECT_EQ(f.widget->Strip()->shotCount(), 8);
    void *loaded = dlopen(module.constData(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(loaded, nullptr);
    if (loaded)
        dlclose(loaded);
    // While inactive, scrolling to other slots asks for nothing. The short wait is enough because
    // no work should be queued, and the count has to stay at 8.
    f.c->MakeActive(false);
    f.c->ScrollView(true);
    EXPECT_TRUE(f.widget->Strip()->waitIdle(1000));
    EXPECT_EQ(f.widget->Strip()->shotCount(), 8);
    f.c->MakeActive(true);
    ASSERT_TRUE(f.widget->Strip()->waitIdle(60000));
    // The count adds up over the strip's life. Half a view further on some slots are new, so it
    // must rise, but by no more than one view of 8 slots.
    EXPECT_GT(f.widget->Strip()->shotCount(), 8);
    EXPECT_LE(f.widget->Strip()->shotCount(), 16);
}

