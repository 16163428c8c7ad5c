/*
 * Works out indexing progress and shows it as labels, a bar and a Cancel button. SetProgress
 * passes the percentage and the time since Start to the estimate, then copies the resulting texts
 * into the child controls. Start has to come first for each run, because it sets the time origin
 * and discards the previous run's estimate. A click on Cancel comes back to WindowProc as a
 * command, which runs the callback given to the constructor.
 */
#include "medialib/CMediaLibraryIndexationProgressPanel.h"

#include "controls/CSkinButton.h"
#include "controls/CSkinProgress.h"
#include "controls/CSkinStatic.h"
#include "core/InterfaceLanguage.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Painting.h"

#include <QElapsedTimer>
#include <QPainter>

#include <cmath>

namespace medialib {

// Large files count for more: 300 bytes at 50 percent and 100 bytes at 100 percent give 250 of 400
// bytes, so 62.5.
double WeightedIndexationPercent(const std::vector<std::pair<std::int64_t, int>> &jobs)
{
    double sizes = 0.0, done = 0.0;
    for (const auto &[size, percent] : jobs) {
        sizes += static_cast<double>(size);
        done += percent / 100.0 * static_cast<double>(size);
    }
    if (sizes <= 0.0)
        return -1.0;
    return done / sizes * 100.0;
}

IndexationEstimate::Texts IndexationEstimate::Update(double x, std::uint32_t elapsedMs)
{
    Texts texts;
    texts.percent = static_cast<int>(x);
    texts.percentText = QString::asprintf("%d%%", texts.percent);
    const int elapsed = static_cast<int>(elapsedMs / 1000);
    int remaining = -1;
    // The average rate so far is projected onto the rest: 25 percent after 30 seconds leaves 75 /
    // (25 / 30) = 90 seconds. The small threshold keeps a zero percentage out of the division, and
    // remaining then stays -1.
    if (x > 0.0000001 && elapsed > 0)
        remaining = static_cast<int>((100.0 - x) / (x / elapsed));
    else if (x > 0.0000001)
        remaining = 0;
    // A worse estimate is held back for a while, so that the time does not jump up and down.
    if (m_holdCount <= 10 && m_lastRemaining > 0 && remaining > m_lastRemaining) {
        // After 90 seconds, an estimate of 95 still shows 90. The counter lets this happen eleven
        // times in a row; the next higher estimate is accepted and the count starts again, as it
        // does after any estimate that is not higher.
        remaining = m_lastRemaining;
        ++m_holdCount;
    } else {
        m_holdCount = 0;
    }
    // Stores the value shown, not the raw estimate, so the next tick is compared with what the
    // user last saw.
    m_lastRemaining = remaining;
    // Minutes do not roll over into hours: 3725 seconds reads 62:05.
    texts.elapsed = QString::asprintf("%.2d:%.2d", elapsed / 60, elapsed % 60);
    texts.remaining = remaining < 1 ? QStringLiteral("/ --:--")
                                    : QString::asprintf("/ %.2d:%.2d", remaining / 60, remaining % 60);
    return texts;
}

} // namespace medialib

namespace {

constexpr int kCancelId = 1;

std::uint32_t steadyMilliseconds()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return static_cast<std::uint32_t>(timer.elapsed());
}

} // namespace

CMediaLibraryIndexationProgressPanel::CMediaLibraryIndexationProgressPanel(std::function<void()> cancelIndexing,
                                                                           QWidget *parent)
    : QWidget(parent), m_cancelIndexing(std::move(cancelIndexing)), m_clock(steadyMilliseconds)
{
    Attach(this);
    // Tells Qt not to clear the background first, so paintEvent has to fill the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    CreateChildren();
    hide();
}

void CMediaLibraryIndexationProgressPanel::CreateChildren()
{
    LOGFONTW font;
    font.lfHeight = -12;
    font.lfWeight = 900;
    font.lfFaceName = QStringLiteral("Arial");
    const auto label = [this, &font](QPointer<controls::CSkinStatic> &slot, const QString &text, COLORREF colour,
                                     bool visible) {
        // The panel is the parent and owns the child. The slot is a QPointer that turns null if
        // the child is deleted, which is why the other methods test it.
        auto *created = new controls::CSkinStatic(this);
        created->Create(text, QRect(), 0, visible);
        created->SetFont(&font);
        created->SetTextColor(colour);
        created->SetBkColor(0x464646, false);
        created->SetSingleLine(true);
        slot = created;
    };
    label(m_title, GetLocalizedString(QStringLiteral("spl_ml_indexation"), QStringLiteral("INDEXATION")), 0xFFFFFF,
          true);
    // These texts stay until the first SetProgress replaces them. Both time labels start hidden,
    // and LayoutChildren decides whether they show.
    label(m_percent, QStringLiteral("99%"), 0xFFFFFF, true);
    label(m_remaining, QStringLiteral("/ 00:21"), 0x767676, false);
    label(m_elapsed, QStringLiteral("00:20"), 0xFFFFFF, false);
    m_bar = new controls::CSkinProgress(this);
    m_bar->Create(QRect(), 0, true);
    m_bar->SetBitmap(179);
    m_cancel = new controls::CSkinButton(this);
    m_cancel->Create(GetLocalizedString(QStringLiteral("spl_ml_cancel"), QStringLiteral("CANCEL")), QRect(), kCancelId,
                     true);
    if (!m_cancel->SetBitmap(572, true)) {
        // Without the art the button is a flat band with its caption.
        m_cancel->SetUseBackgroundColor(true);
        m_cancel->SetBackgroundColor(0x5A5A5A);
    }
    m_cancel->SetFont(&font);
    for (const auto setter : {&controls::CSkinButton::SetTextColor, &controls::CSkinButton::SetHoverTextColor,
                              &controls::CSkinButton::SetPressedTextColor, &controls::CSkinButton::SetDisabledTextColor})
        (m_cancel->*setter)(0xFFFFFF);
    LayoutChildren();
}

void CMediaLibraryIndexationProgressPanel::LayoutChildren()
{
    const int W = width();
    // The button takes its size from its art, or 70 by kHeight without any. The time labels and
    // the bar are placed from this width.
    const int bw = m_cancel && m_cancel->FrameWidth() > 0 ? m_cancel->FrameWidth() : 70;
    const int bh = m_cancel && m_cancel->FrameHeight() > 0 ? m_cancel->FrameHeight() : kHeight;
    const int hb = 5;
    if (m_title)
        m_title->setGeometry(15, 0, 118, kHeight);
    if (m_percent)
        m_percent->setGeometry(133, 0, 30, kHeight);
    // The bar gets what the fixed columns leave: a width of 600 with a 70-pixel button gives 271,
    // ending 5 pixels before the elapsed time. A narrow panel gives zero, not a negative width.
    if (m_bar)
        m_bar->setGeometry(163, 19 - hb / 2, std::max(W - bw - 259, 0), hb);
    if (m_elapsed)
        m_elapsed->setGeometry(W - bw - 91, 0, 35, kHeight);
    if (m_remaining)
        m_remaining->setGeometry(W - bw - 56, 0, 56, kHeight);
    if (m_cancel)
        m_cancel->setGeometry(W - bw, 0, bw, bh);
    const bool times = W > 349;
    if (m_elapsed)
        m_elapsed->setVisible(times);
    if (m_remaining)
        m_remaining->setVisible(times);
}

void CMediaLibraryIndexationProgressPanel::SetClock(Clock clock)
{
    // An empty function falls back to the steady clock, so m_clock can be called without a test.
    m_clock = clock ? std::move(clock) : Clock(steadyMilliseconds);
}

void CMediaLibraryIndexationProgressPanel::Start()
{
    m_startTime = m_clock();
    m_estimate = medialib::IndexationEstimate();
}

void CMediaLibraryIndexationProgressPanel::setLabel(controls::CSkinStatic *label, const QString &text)
{
    if (label && label->GetText() != text)
        label->SetText(text);
}

void CMediaLibraryIndexationProgressPanel::SetProgress(double percent)
{
    // Both times are unsigned 32-bit values, so the difference stays right even if the millisecond
    // counter wraps between them.
    const medialib::IndexationEstimate::Texts texts = m_estimate.Update(percent, m_clock() - m_startTime);
    if (m_bar)
        m_bar->SetPos(texts.percent);
    setLabel(m_percent, texts.percentText);
    setLabel(m_elapsed, texts.elapsed);
    setLabel(m_remaining, texts.remaining);
}

QString CMediaLibraryIndexationProgressPanel::GetPercentText() const
{
    return m_percent ? m_percent->GetText() : QString();
}

QString CMediaLibraryIndexationProgressPanel::GetElapsedText() const
{
    return m_elapsed ? m_elapsed->GetText() : QString();
}

QString CMediaLibraryIndexationProgressPanel::GetRemainingText() const
{
    return m_remaining ? m_remaining->GetText() : QString();
}

bool CMediaLibraryIndexationProgressPanel::AreTimesShown() const
{
    // isHidden looks at the label's own state, so the answer holds even while the panel itself is
    // not on screen.
    return m_elapsed && !m_elapsed->isHidden();
}

LRESULT CMediaLibraryIndexationProgressPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The low word carries the control's id. Cancel counts as handled even without a callback;
    // other messages go to the base class.
    if (message == WM_COMMAND && LOWORD(wParam) == kCancelId) {
        if (m_cancelIndexing)
            m_cancelIndexing();
        return 0;
    }
    return Window::WindowProc(message, wParam, lParam);
}

void CMediaLibraryIndexationProgressPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), platform::ui::ColorFromRef(0x464646));
}

void CMediaLibraryIndexationProgressPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutChildren();
}
