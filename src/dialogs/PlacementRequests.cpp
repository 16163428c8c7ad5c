#include "dialogs/PlacementRequests.h"

#include <QRect>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstddef>

namespace dialogs {

namespace {

// Requests and answers a slow window system may leave are dropped after this many.
constexpr std::size_t kMostKept = 64;

template <class T>
void keepFew(std::deque<T> &list)
{
    while (list.size() > kMostKept)
        list.pop_front();
}

} // namespace

void PlacementRequests::ask(const QWidget &window, QPoint frame, QPoint meant)
{
    // A window not on the screen yet is placed without a report.
    if (!window.windowHandle() || !window.windowHandle()->isVisible())
        return;
    const QPoint at = window.frameGeometry().topLeft();
    if (frame == at && m_waiting.empty())
        return;
    m_waiting.push_back({frame, frame + (window.geometry().topLeft() - at), meant});
    keepFew(m_waiting);
}

void PlacementRequests::moved(const QWidget &window, QPoint frame)
{
    if (!window.windowHandle() || !window.windowHandle()->isVisible())
        return;
    m_waiting.push_back({frame, frame + (window.geometry().topLeft() - window.frameGeometry().topLeft()), frame});
    keepFew(m_waiting);
}

void PlacementRequests::answered(QPoint frame, QPoint client)
{
    const auto it = std::find_if(m_waiting.begin(), m_waiting.end(),
                                 [&](const Request &r) { return r.matches(frame, client); });
    if (it != m_waiting.end()) {
        m_answered.insert(m_answered.end(), m_waiting.begin(), it + 1);
        m_waiting.erase(m_waiting.begin(), it + 1);
        keepFew(m_answered);
        return;
    }
    if (m_waiting.empty())
        return;
    m_elsewhere = Elsewhere{frame, m_waiting.front().frame, m_waiting.front().meant};
    m_waiting.pop_front();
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
        const Report report{Origin::WindowSystem, m_elsewhere->asked, m_elsewhere->meant};
        m_elsewhere.reset();
        return report;
    }
    const auto matches = [&](const Request &r) { return r.matches(frame, client); };
    if (std::any_of(m_waiting.begin(), m_waiting.end(), matches)
        || std::any_of(m_answered.begin(), m_answered.end(), matches))
        return {Origin::Program, frame, frame};
    if (!m_waiting.empty()) {
        // Heard of before the window system's report of it: its answer to the oldest request.
        const Request answered = m_waiting.front();
        m_waiting.pop_front();
        return {Origin::WindowSystem, answered.frame, answered.meant};
    }
    m_answered.clear();
    m_elsewhere.reset();
    return {Origin::User, frame, frame};
}

void PlacementRequests::clear()
{
    m_waiting.clear();
    m_answered.clear();
    m_elsewhere.reset();
    m_seen.reset();
}

} // namespace dialogs
