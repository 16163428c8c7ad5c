#include "DialogsTestSupport.h"

#include "controls/CHyperlink.h"
#include "controls/CSkinStatic.h"
#include "dialogs/CDialogCameraExtraView.h"
#include "dialogs/CDialogCantRender.h"
#include "dialogs/CDialogScreenShotComplete.h"
#include "platform/ui/Screen.h"
#include "player/CPlayerAdvBase.h"

#include <QUrlQuery>

using namespace dialogs::test;
using platform::ui::Dialog;
using platform::ui::ModalScript;

namespace {

// Chooses which camera counts as selected and keeps the last placement it was given. The count
// shows whether a placement was stored more than once.
class HostDouble : public ICameraExtraViewHost
{
public:
    bool IsFirstCameraSelected() const override { return firstSelected; }
    void StoreExtraCamPlacement(QPoint offset, QSize size) override
    {
        storedOffset = offset;
        storedSize = size;
        ++stores;
    }
    // Decides the stream the window attaches: with true the tests expect stream 1, with false
    // stream 0.
    bool firstSelected = true;
    QPoint storedOffset{-1, -1};
    QSize storedSize;
    int stores = 0;
};

// Records what the camera window asks of its player.
class PlayerDouble : public CPlayerAdvBase
{
public:
    void SetVideoWindow(QWidget *, int) override {}
    const VideoWindowMap &GetVideoWindowMap() const override { return m_map; }
    std::uint8_t IsInitialized() const override { return 1; }
    HRESULT AttachVideoWindow(int stream, QWidget *window) override
    {
        // Calls pile up in order, so back() is the latest attachment.
        attached.push_back({stream, window});
        return S_OK;
    }
    std::vector<std::pair<int, QWidget *>> attached;

private:
    VideoWindowMap m_map;
};

// A camera window over an 800 x 600 main view placed at (100, 100). The camera is declared last,
// so it is built after the view, host and player and destroyed before them; it can still store its
// placement in the host on the way out.
struct CameraWindow
{
    CameraWindow()
    {
        view.window.resize(800, 600);
        view.window.move(100, 100);
        camera.SetPlayer(&player);
        // An ASSERT macro returns from its function, which gtest does not support in a
        // constructor, so this is an EXPECT.
        EXPECT_TRUE(camera.Create());
        // The drag results in the tests are worked out from this position and size.
        camera.GetWidget()->setGeometry(300, 200, 200, 170);
        camera.ShowWindow(true);
    }
    QWidget *w() { return camera.GetWidget(); }
    FakeMainView view;
    HostDouble host;
    PlayerDouble player;
    CDialogCameraExtraView camera{&view.window, &host};
};

// Returns the parameter still percent-encoded. Fully decoded text would no longer show whether
// reserved characters had been escaped.
QString medium(const QString &address)
{
    return QUrlQuery(QUrl(address)).queryItemValue(QStringLiteral("utm_medium"), QUrl::FullyEncoded);
}

} // namespace

TEST(CameraExtraView, ClampKeepsTheWindowOnTheVirtualScreen)
{
    struct Row
    {
        QRect screen;
        QPoint asked;
        QPoint placed;
    };
    // The furthest position is the screen's far edge less the window: 1920 - 185 = 1735 and 1080 -
    // 155 = 925. The screen that starts at -1920 and is 3840 wide also ends at 1920, so it gives
    // the same 1735.
    const QSize window(185, 155);
    const Row rows[] = {
        {{0, 0, 1920, 1080}, {100, 100}, {100, 100}},
        {{0, 0, 1920, 1080}, {1800, 1000}, {1735, 925}},    // right and bottom edges touch
        {{0, 0, 1920, 1080}, {-50, -7}, {0, 0}},
        {{-1920, 0, 3840, 1080}, {-1900, 50}, {-1900, 50}}, // a monitor left of the primary one
        {{-1920, 0, 3840, 1080}, {-2500, 50}, {-1920, 50}},
        {{-1920, -200, 3840, 1280}, {1900, -300}, {1735, -200}},
        {{-1920, -200, 3840, 1280}, {0, 1500}, {0, 925}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.asked.x() << "," << r.asked.y());
        int x = r.asked.x(), y = r.asked.y();
        // The position is passed by reference and corrected in place.
        CDialogCameraExtraView::ClampToRect(x, y, window, r.screen);
        EXPECT_EQ(QPoint(x, y), r.placed);
    }
    CameraWindow c;
    const QRect screen = platform::ui::VirtualScreenRect();
    int x = screen.right() + 100, y = screen.top() - 100;
    c.camera.ClampToScreen(x, y);
    // The expected x is built from x() + width() because QRect::right() is one less than that sum.
    EXPECT_EQ(QPoint(x, y), QPoint(screen.x() + screen.width() - c.w()->frameGeometry().width(), screen.y()));
}

TEST(CameraExtraView, CornersResizeTheBodyDragsAndTheVideoFollows)
{
    CameraWindow c;
    const QRect r = c.camera.GetWindowRect();
    struct Row
    {
        QPoint at;
        LRESULT hit;
    };
    // A corner reaches 10 pixels in both directions: 9 pixels in still resizes, while (10, 10)
    // from the top left already drags the window. The points are in screen coordinates, unlike
    // those of the mouse messages below.
    const Row rows[] = {
        {r.bottomRight(), HTBOTTOMRIGHT}, {r.bottomRight() - QPoint(9, 9), HTBOTTOMRIGHT},
        {r.bottomLeft() + QPoint(9, 0), HTBOTTOMLEFT}, {r.topRight(), HTTOPRIGHT}, {r.topLeft(), HTTOPLEFT},
        {r.topLeft() + QPoint(10, 10), HTCAPTION},      {r.center(), HTCAPTION},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.at.x() << "," << row.at.y());
        EXPECT_EQ(c.camera.SendMessage(WM_NCHITTEST, 0, MAKEPOINTLPARAM(row.at.x(), row.at.y())), row.hit);
    }

    // Bottom-right corner dragged out by (50, 40).
    c.player.attached.clear();
    // Two pixels inside the corner, in window coordinates. The drag adds 50 and 40 to the 200 x
    // 170 window.
    const QPoint corner(c.w()->width() - 2, c.w()->height() - 2);
    c.camera.SendMessage(WM_LBUTTONDOWN, platform::ui::MK_LBUTTON, MAKEPOINTLPARAM(corner.x(), corner.y()));
    c.camera.SendMessage(WM_MOUSEMOVE, platform::ui::MK_LBUTTON, MAKEPOINTLPARAM(corner.x() + 50, corner.y() + 40));
    c.camera.SendMessage(WM_LBUTTONUP, 0, MAKEPOINTLPARAM(corner.x() + 50, corner.y() + 40));
    EXPECT_EQ(c.w()->geometry(), QRect(300, 200, 250, 210));
    // The video fills the window less 3 px, and the first camera's partner stream is placed again.
    EXPECT_EQ(c.camera.GetVideoArea()->geometry(), QRect(3, 3, 244, 204));
    // The list was cleared before the drag, so an entry here comes from the resize and not from
    // creating the window.
    ASSERT_FALSE(c.player.attached.empty());
    EXPECT_EQ(c.player.attached.back(), std::make_pair(1, static_cast<QWidget *>(c.camera.GetVideoArea())));

    // Top-left corner pushed far inwards: never below 185 x 155, the opposite corner stays.
    c.host.firstSelected = false;
    // The pointer moves 399 pixels inwards, far more than the window can shrink. The right and
    // bottom edges stay at 550 and 410, so the smallest size puts the top left at 550 - 185 = 365
    // and 410 - 155 = 255.
    c.camera.SendMessage(WM_LBUTTONDOWN, platform::ui::MK_LBUTTON, MAKEPOINTLPARAM(1, 1));
    c.camera.SendMessage(WM_MOUSEMOVE, platform::ui::MK_LBUTTON, MAKEPOINTLPARAM(400, 400));
    c.camera.SendMessage(WM_LBUTTONUP, 0, MAKEPOINTLPARAM(400, 400));
    EXPECT_EQ(c.w()->geometry(), QRect(365, 255, 185, 155));
    EXPECT_EQ(c.player.attached.back().first, 0);
    // The minimum also holds for a resize that does not come from a drag.
    c.w()->resize(100, 100);
    EXPECT_EQ(c.w()->size(), QSize(185, 155));
}

TEST(CameraExtraView, OffsetFollowsMovesAndIsStoredOnDestruction)
{
    CameraWindow c;
    // The main view stands at (100, 100), so the offset is 450 - 100 and 330 - 100.
    c.w()->move(450, 330);
    EXPECT_EQ(c.camera.GetOffset(), QPoint(350, 230)); // from the view's top-left corner
    // While the main window is minimised the remembered offset stays.
    c.view.window.setWindowState(Qt::WindowMinimized);
    c.w()->move(10, 10);
    EXPECT_EQ(c.camera.GetOffset(), QPoint(350, 230));
    c.view.window.setWindowState(Qt::WindowNoState);
    // Puts the window back after the move that was not recorded, so the stored offset can be
    // checked against known numbers.
    c.w()->move(450, 330);
    c.w()->resize(240, 180);

    // The window is painted with its corner marks.
    const QImage shot = c.w()->grab().toImage();
    // The grabbed image is in device pixels, so the sample points are scaled by the ratio to hit
    // the same spots on a high-density screen.
    const qreal ratio = shot.devicePixelRatio();
    EXPECT_EQ(QColor(shot.pixel(QPoint(1, 1) * ratio)), QColor(230, 230, 230));
    EXPECT_EQ(QColor(shot.pixel(QPoint(238, 178) * ratio)), QColor(230, 230, 230));
    // Twenty pixels along the top edge lies past the corner mark, so the darker colour shows
    // there.
    EXPECT_EQ(QColor(shot.pixel(QPoint(20, 1) * ratio)), QColor(70, 70, 70));
    saveReview(c.w(), QStringLiteral("camera_extra_view"));

    // Escape (and Enter) hide it; it stays alive for the view.
    key(c.w(), Qt::Key_Escape);
    EXPECT_FALSE(c.camera.IsWindowVisible());
    c.camera.DestroyWindow();
    // The count covers the moves, the resize, the hiding and the destruction together, and one
    // store is all there may be.
    EXPECT_EQ(c.host.stores, 1);
    EXPECT_EQ(c.host.storedOffset, QPoint(350, 230));
    EXPECT_EQ(c.host.storedSize, QSize(240, 180));
}

TEST(CantRender, LinkMediumCarriesTheEncodedSuffix)
{
    // An empty suffix adds no trailing underscore. Unescaped, the & in the last row would start a
    // new parameter and the # would cut the query short, so both have to arrive as %26 and %23.
    const struct
    {
        QString suffix;
        QString medium;
    } rows[] = {
        {{}, QStringLiteral("Link_Dialog_CantRenderStream")},
        {QStringLiteral("H264"), QStringLiteral("Link_Dialog_CantRenderStream_H264")},
        {QStringLiteral("a&b=c#d e"), QStringLiteral("Link_Dialog_CantRenderStream_a%26b%3Dc%23d%20e")},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.suffix.toStdString());
        const QString address = CDialogCantRender::LinkAddress(r.suffix);
        EXPECT_EQ(medium(address), r.medium);
        EXPECT_TRUE(address.contains(QLatin1String("?utm_source=Program&utm_medium=")));
        // The campaign parameter must still close the address, which shows that the suffix has not
        // spilled out of its own parameter.
        EXPECT_TRUE(address.endsWith(QLatin1String("&utm_campaign=")));
        EXPECT_TRUE(address.startsWith(QLatin1String("file:///")));
    }
}

TEST(CantRender, ShowsBothLinesAndTheLinkAndEndsWithOne)
{
    SkinRoot skin;
    FakeMainView view;
    for (const int how : {0, 1, 2}) { // OK, Enter, Escape
        SCOPED_TRACE(how);
        ModalScript script;
        // Registered before DoModal, which does not return until the dialog has ended; the
        // callback runs while it is open.
        script.answerDialog(500, [how](Dialog &d) {
            QWidget *w = d.GetWidget();
            EXPECT_EQ(w->size(), QSize(480, 145));
            EXPECT_EQ(controlText(d.GetDlgItem(1038)), QStringLiteral("Can't render a video (H.264)."));
            EXPECT_EQ(controlText(d.GetDlgItem(1039)), QStringLiteral("The necessary codecs are not found."));
            auto *link = dynamic_cast<controls::CHyperlink *>(d.GetDlgItem(1232));
            // The callback returns an int, so an ASSERT macro, which contains a plain return,
            // would not compile. The if keeps a missing link from being dereferenced.
            EXPECT_NE(link, nullptr);
            if (link) {
                EXPECT_EQ(link->GetWindowText(), QStringLiteral("Please check how to fix that"));
                EXPECT_EQ(medium(link->GetUrl()), QStringLiteral("Link_Dialog_CantRenderStream_H264"));
                EXPECT_EQ(link->geometry(), QRect(10, 60, 460, 20));
            }
            if (how == 0) {
                saveReview(w, QStringLiteral("cant_render"));
                click(d, IDOK);
            } else {
                key(w, how == 1 ? Qt::Key_Return : Qt::Key_Escape);
            }
            return 99; // only used when nothing above ended it
        });
        CDialogCantRender dialog(&view.window);
        dialog.SetMessage(QStringLiteral("Can't render a video (H.264)."),
                          QStringLiteral("The necessary codecs are not found."), QStringLiteral("H264"));
        // OK, Enter and Escape all give 1, so the caller can't tell a dismissal from an agreement.
        EXPECT_EQ(dialog.DoModal(), 1);
    }
}

TEST(ScreenShotComplete, AnswersIgnoresEnterAndEscapeAndReportsTheBoxByParity)
{
    SkinRoot skin;
    FakeMainView view;
    struct Row
    {
        int button;
        int ticks;
        int dontShow;
    };
    // The box starts clear and each click flips it, so an odd number of ticks reports 1: three
    // clicks give 1, two give 0.
    const Row rows[] = {{IDYES, 0, 0}, {IDNO, 1, 1}, {IDYES, 2, 0}, {IDNO, 3, 1}};
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.button << " " << r.ticks);
        ModalScript script;
        // Capturing the row by reference is enough, as the callback runs inside DoModal in the
        // same turn of the loop.
        script.answerDialog(501, [&r](Dialog &d) {
            QWidget *w = d.GetWidget();
            EXPECT_EQ(w->size(), QSize(509, 170));
            EXPECT_EQ(controlText(d.GetDlgItem(1241)),
                      QStringLiteral("Please use 'Browse Screenshot' button to open screenshot folder"));
            EXPECT_EQ(d.GetDlgItem(IDNO)->x(), d.GetDlgItem(IDYES)->x() + d.GetDlgItem(IDYES)->width() + 3);
            // Neither key may end the dialog: the clicks that follow need it open, and the result
            // must be the button's id.
            key(w, Qt::Key_Return);
            key(w, Qt::Key_Escape);
            for (int i = 0; i < r.ticks; ++i)
                click(d, 1182);
            if (r.ticks == 1)
                saveReview(w, QStringLiteral("screenshot_complete"));
            click(d, r.button);
            return 99;
        });
        CDialogScreenShotComplete dialog;
        EXPECT_EQ(dialog.DoModal(), r.button);
        // The choice is read after the dialog has closed, so it has to outlive the check box
        // itself.
        EXPECT_EQ(dialog.GetDontShowAgain(), r.dontShow);
    }
}
