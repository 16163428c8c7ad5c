#include "shell/CSplashWnd.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

namespace {

bool g_splashEnabled = false;

// The splash dialog: a frameless topmost window that closes itself.
class SplashDlg final : public QLabel
{
public:
    SplashDlg()
    {
        setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("Clipwright"));
        setText(QStringLiteral("Clipwright"));
        setAlignment(Qt::AlignCenter);
        QFont f = font();
        f.setPointSize(24);
        f.setBold(true);
        setFont(f);
        setFixedSize(425, 159);
        QTimer::singleShot(2000, this, &QWidget::close);
    }

protected:
    void mousePressEvent(QMouseEvent *) override { close(); }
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

void StartSplashThread()
{
    // Widgets live on the GUI thread: the dialog runs there without blocking start-up.
    auto *dialog = new SplashDlg;
    dialog->show();
}
