/*
 * Gives the dialog tests a fake main view, ways to send input, and checks on what a window shows.
 * A test creates the view before its dialogs, presets its public fields as answers and reads the
 * recorded writes afterwards. Input is delivered synchronously, so its direct effects are visible
 * when a helper returns, while anything posted still needs the message loop. The view and the skin
 * root are both global settings held for the life of a local object.
 */
#pragma once

#include "common/TestEnv.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinStatic.h"
#include "dialogs/IMainView.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Resources.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace dialogs::test {

// A stand-in for the main view: records what the dialogs write through and answers their questions.
class FakeMainView : public IMainView
{
public:
    // Publishes itself through g_pMainView, so one instance at a time can be in use, and it has to
    // outlive the dialogs that ask it.
    FakeMainView()
    {
        window.resize(800, 600);
        window.move(100, 100);
        window.show();
        g_pMainView = this;
    }
    ~FakeMainView() override { g_pMainView = nullptr; }

    QWidget window;
    bool fullScreen = false;
    bool tablet = false;
    COLORREF colors[3] = {RGB(200, 200, 200), RGB(0, 255, 0), RGB(10, 10, 10)};
    // Counting the writes tells a repeated write of the same value from no write at all, which the
    // flag alone cannot show.
    int useMaskWrites = 0;
    bool useMask = false;
    bool browse = false;
    int browseWrites = 0;
    QString mask = QStringLiteral("[T]_[n]");
    bool maskEnabled = false;
    bool confirmMask = true;
    int confirmAsked = 0;
    QString baseName = QStringLiteral("/out/base_name");
    QString maskedName = QStringLiteral("/out/masked");
    bool streamSelection = false;
    bool selectionNeedsType = false;
    int itemId = -1;

    QWidget *GetViewWindow() const override { return const_cast<QWidget *>(&window); }
    // The index is not checked; only 0 to 2 are valid.
    COLORREF GetTextColor(int index) const override { return colors[index]; }
    bool IsFullScreen() const override { return fullScreen; }
    bool IsTabletMode() const override { return tablet; }
    void SetUseOutputMask(bool use) override
    {
        useMask = use;
        ++useMaskWrites;
    }
    void SetBrowseOutputAfterSave(bool b) override
    {
        browse = b;
        ++browseWrites;
    }
    QString GetOutputMask() const override { return mask; }
    bool IsOutputMaskEnabled() const override { return maskEnabled; }
    // Gives the preset answer and counts the question, so a test can play a refusal and see how
    // often it was asked.
    bool ConfirmOutputMask() override
    {
        ++confirmAsked;
        return confirmMask;
    }
    void ShowOutputMaskPage(QWidget *) override {}
    QString BuildOutputBaseName() const override { return baseName; }
    QString MakeMaskedOutputName() const override { return maskedName; }
    bool HasStreamSelection() const override { return streamSelection; }
    void SetItemId(int index) override { itemId = index; }
    void ShowStreamsOfItem(const void *, int) override {}
    void SetAllStreamsSelected(bool) override {}
    bool OnlySideFileSubtitlesEdited() const override { return selectionNeedsType; }
    void ShowStreamSelectionDialog(QWidget *, const QString &) override {}
};

// Sends a press without a release, directly to w whatever has the focus. The event can live on the
// stack because sendEvent returns after it is handled.
inline void key(QWidget *w, int qtKey)
{
    QKeyEvent down(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
}

inline void mouse(QWidget *w, QEvent::Type type, QPoint local)
{
    // Shared by every call, so each event is stamped later than the one before; the first gets
    // 9001.
    static quint64 stamp = 9000;
    // Follows Qt's convention: a move names no button as its cause but reports the left one held,
    // as in a drag, and a release no longer counts its own button as held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, held, Qt::NoModifier);
    e.setTimestamp(++stamp);
    QApplication::sendEvent(w, &e);
}

// Packs the id in the low word and BN_CLICKED in the high word. The control itself receives
// nothing, so a check box does not change its state this way; mouse() is for that.
inline void click(platform::ui::Dialog &d, int id)
{
    d.SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(id), BN_CLICKED), 0);
}

// Writes what a window shows to review/ under the build folder, for judging by eye.
inline void saveReview(QWidget *w, const QString &name)
{
    const QString dir = clipwright::test::TestEnv::binDir() + QStringLiteral("/../review");
    QDir().mkpath(dir);
    const QPixmap shot = w->grab();
    EXPECT_FALSE(shot.isNull()) << name.toStdString();
    EXPECT_TRUE(shot.save(QDir(dir).absoluteFilePath(QStringLiteral("dialogs_%1.png").arg(name)))) << name.toStdString();
}

// A skinned button or a toolkit one.
inline bool isButton(QWidget *w)
{
    return dynamic_cast<controls::CSkinButton *>(w) || qobject_cast<QAbstractButton *>(w);
}

// A window as its picture for review shows it: every visible control inside the window, and no
// two visible buttons over each other.
inline void expectLaidOut(QWidget *w, const QString &name)
{
    std::vector<QWidget *> buttons;
    // Only direct children are taken, because their geometry is in w's own coordinates and can be
    // compared with w->rect() and with each other.
    for (QWidget *child : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || !child->isVisibleTo(w))
            continue;
        const QRect g = child->geometry();
        EXPECT_TRUE(w->rect().contains(g))
            << name.toStdString() << ": " << platform::ui::Window::WidgetText(child).toStdString() << " at " << g.x()
            << "," << g.y() << " " << g.width() << "x" << g.height();
        if (isButton(child))
            buttons.push_back(child);
    }
    // Starting j after i tests each pair once. Buttons that merely touch pass: one covering x 0 to
    // 9 does not intersect one starting at 10.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        for (std::size_t j = i + 1; j < buttons.size(); ++j)
            EXPECT_FALSE(buttons[i]->geometry().intersects(buttons[j]->geometry()))
                << name.toStdString() << ": " << platform::ui::Window::WidgetText(buttons[i]).toStdString() << " / "
                << platform::ui::Window::WidgetText(buttons[j]).toStdString();
}

// How many pixels of a grabbed picture have the colour, give or take a little (anti-aliased text
// reaches its own colour only in its stems).
inline int countNear(const QImage &image, const QColor &colour, int tolerance = 24)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel has to be within the tolerance by itself: with 24, a red of 200 accepts
            // 176 to 224. Alpha is not compared.
            n += std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                 std::abs(c.blue() - colour.blue()) <= tolerance;
        }
    }
    return n;
}

// The text a control shows: a skinned label's own text, else the window text.
inline QString controlText(QWidget *w)
{
    if (auto *label = dynamic_cast<controls::CSkinStatic *>(w))
        return label->GetText();
    return platform::ui::Window::WidgetText(w);
}

inline QString programSkin()
{
    return clipwright::test::TestEnv::sourceDir() + QStringLiteral("/resources/skin");
}

// Create it before the dialogs so that it is destroyed after them. The destructor sets an empty
// root, not the former one, so instances should not be nested.
struct SkinRoot
{
    SkinRoot() { platform::ui::Resources::SetRoot(programSkin()); }
    ~SkinRoot() { platform::ui::Resources::SetRoot(QString()); }
};

} // namespace dialogs::test
