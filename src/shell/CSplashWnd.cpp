#include "shell/CSplashWnd.h"

#include "core/InterfaceLanguage.h"

#include "platform/ui/Resources.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

bool g_splashEnabled = false;

// The splash dialog: a frameless topmost window that shows the splash bitmap and closes itself.
class SplashDlg final : public QWidget
{
public:
    SplashDlg() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(ProductCaption());
        setFixedSize(425, 159);
        QTimer::singleShot(kSplashDurationMs, this, &QWidget::close);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Loaded for every paint; without the bitmap the background stays unpainted.
        const QImage bitmap = platform::ui::Resources::LoadBitmap(IDB_SPLASH);
        if (bitmap.isNull())
            return;
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), bitmap);
    }
    void mousePressEvent(QMouseEvent *) override {}
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            close();
            return;
        default:
            QWidget::keyPressEvent(event);
        }
    }
};

} // namespace

void CSplashWnd::EnableSplashScreen(bool enable)
{
    g_splashEnabled = enable;
}

bool CSplashWnd::IsSplashScreenEnabled()
{
    return g_splashEnabled;
}

bool CSplashWnd::PreTranslateAppMessage(const platform::ui::Msg &)
{
    // No bitmap splash window is ever shown (see EnableSplashScreen), so every message passes.
    return false;
}

void PrepareSplashArt()
{
    platform::ui::Resources::Prefetch(IDB_SPLASH, platform::ui::Resources::Mode());
}

QWidget *StartSplashThread()
{
    // Widgets live on the GUI thread: the dialog shows there without blocking start-up, and is
    // painted now because the start-up that follows keeps the event loop busy.
    auto *dialog = new SplashDlg;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        dialog->move(screen->availableGeometry().center() - dialog->rect().center());
    dialog->show();
    dialog->repaint();
    return dialog;
}
