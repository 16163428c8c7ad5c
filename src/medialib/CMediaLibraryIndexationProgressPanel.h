#pragma once

#include "platform/ui/Window.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace controls {
class CSkinButton;
class CSkinProgress;
class CSkinStatic;
} // namespace controls

namespace medialib {

// The mean of the jobs' percentages weighted by file size (bytes, percent); negative when there
// is no job or only empty files.
double WeightedIndexationPercent(const std::vector<std::pair<std::int64_t, int>> &jobs);

// The panel's texts for one tick: percent, elapsed time and the remaining estimate, which may not
// grow for up to eleven ticks in a row. Any thread; one owner.
class IndexationEstimate
{
public:
    struct Texts
    {
        int percent = 0;
        QString percentText;
        QString elapsed;
        QString remaining;
    };
    Texts Update(double percent, std::uint32_t elapsedMs);

private:
    int m_lastRemaining = -1;
    int m_holdCount = 0;
};

} // namespace medialib

// The 38-pixel strip along the media library's bottom while indexing runs: "INDEXATION", the
// percentage and its bar, the elapsed and remaining times and a Cancel button. A child overlay of
// the control, placed by it. GUI thread only.
class CMediaLibraryIndexationProgressPanel : public QWidget, public platform::ui::Window
{
    Q_OBJECT

public:
    static constexpr int kHeight = 38;

    // `cancelIndexing` is what the Cancel button does (the control's CancelIndexing).
    CMediaLibraryIndexationProgressPanel(std::function<void()> cancelIndexing, QWidget *parent);

    void Start();
    void SetProgress(double percent);
    void LayoutChildren();
    // The labels' current texts (tests and pictures).
    QString GetPercentText() const;
    QString GetElapsedText() const;
    QString GetRemainingText() const;
    bool AreTimesShown() const;
    // Where Start and SetProgress read the time, milliseconds since some start; the monotonic clock
    // unless set (an empty one puts it back). Set before Start.
    using Clock = std::function<std::uint32_t()>;
    void SetClock(Clock clock);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void CreateChildren();
    static void setLabel(controls::CSkinStatic *label, const QString &text);

    std::function<void()> m_cancelIndexing;
    QPointer<controls::CSkinStatic> m_title, m_percent, m_elapsed, m_remaining;
    QPointer<controls::CSkinProgress> m_bar;
    QPointer<controls::CSkinButton> m_cancel;
    std::uint32_t m_startTime = 0;
    Clock m_clock;
    medialib::IndexationEstimate m_estimate;
};
