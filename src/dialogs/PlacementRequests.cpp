/*
 * Matches the places reported for a window with a queue of places the program asked for, oldest
 * first. Requests enter through ask and moved; answered takes the window system's own reports and
 * uses requests up, while report takes what the widget hears and mostly just looks. The two share
 * the last matched request and the last answer given elsewhere, so whichever hears of a place
 * first, the other can still classify it.
 */
#include "dialogs/PlacementRequests.h"

#include <QRect>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstddef>

namespace dialogs {

namespace {

// Requests a slow window system may leave unanswered are dropped after this many.
constexpr std::size_t kMostKept = 64;

} // namespace

void PlacementRequests::ask(const QWidget &window, QPoint frame, QPoint meant)
{
    // A window not on the screen yet is placed without a report.
    if (!window.windowHandle() || !window.windowHandle()->isVisible())
        return;
    const QPoint at = window.frameGeometry().topLeft();
    // A request for the present place is skipped only when none waits; otherwise an earlier
    // request could still move the window away after it.
    if (frame == at && m_waiting.empty())
        return;
    // The client place is the asked frame plus today's frame border. With the frame at (100,100),
    // the client at (108,130) and (200,50) asked, the client is expected at (208,80).
    m_waiting.push_back({frame, frame + (window.geometry().topLeft() - at), meant});
    if (m_waiting.size() > kMostKept)
        m_waiting.pop_front();
}

void PlacementRequests::moved(const QWidget &window, QPoint frame)
{
    if (!window.windowHandle() || !window.windowHandle()->isVisible())
        return;
    m_waiting.push_back({frame, frame + (window.geometry().topLeft() - window.frameGeometry().topLeft()), frame});
    if (m_waiting.size() > kMostKept)
        m_waiting.pop_front();
}

PlacementRequests::Report PlacementRequests::answered(QPoint frame, QPoint client)
{
    const auto it = std::find_if(m_waiting.begin(), m_waiting.end(),
                                 [&](const Request &r) { return r.matches(frame, client); });
    if (it != m_waiting.end()) {
        m_answered = *it;
        // Requests older than the match go too, since a later one has been answered.
        m_waiting.erase(m_waiting.begin(), it + 1);
        return {Origin::Program, m_answered->frame, m_answered->meant};
    }
    if (m_answered && m_answered->matches(frame, client))
        return {Origin::Program, m_answered->frame, m_answered->meant};
    m_answered.reset();
    if (m_waiting.empty())
        return {Origin::User, frame, frame};
    // Kept for report, which hears of the same place afterwards and must not take it for a user's
    // move.
    m_elsewhere = Elsewhere{frame, m_waiting.front().frame, m_waiting.front().meant};
    m_waiting.pop_front();
    return {Origin::WindowSystem, m_elsewhere->asked, m_elsewhere->meant, true};
}

PlacementRequests::Report PlacementRequests::report(const QWidget &window)
{
    const QPoint frame = window.frameGeometry().topLeft();
    const QPoint client = window.geometry().topLeft();
    // The same place heard of again (the several notices of one move) is no new move.
    if (m_seen == frame)
        return {Origin::Program, frame, frame};
    m_seen = frame;
    if (m_elsewhere && m_elsewhere->at == frame) {
        const Report report{Origin::WindowSystem, m_elsewhere->asked, m_elsewhere->meant, true};
        m_elsewhere.reset();
        return report;
    }
    const auto matches = [&](const Request &r) { return r.matches(frame, client); };
    if (m_answered && matches(*m_answered))
        return {Origin::Program, m_answered->frame, m_answered->meant};
    m_answered.reset();
    // The match stays in the queue here; answered removes it when the window system's own report
    // comes.
    if (const auto it = std::find_if(m_waiting.begin(), m_waiting.end(), matches); it != m_waiting.end())
        return {Origin::Program, it->frame, it->meant};
    if (!m_waiting.empty()) {
        // Heard of before the window system's report of it: its answer to the oldest request.
        const Request answered = m_waiting.front();
        m_waiting.pop_front();
        return {Origin::WindowSystem, answered.frame, answered.meant};
    }
    // With nothing waiting and no match, an old answer elsewhere no longer explains this place.
    m_elsewhere.reset();
    return {Origin::User, frame, frame};
}

void PlacementRequests::clear()
{
    m_waiting.clear();
    m_answered.reset();
    m_elsewhere.reset();
    m_seen.reset();
}

} // namespace dialogs
