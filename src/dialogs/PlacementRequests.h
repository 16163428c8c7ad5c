#pragma once

#include <QPoint>

#include <deque>
#include <optional>

class QWidget;

namespace dialogs {

// The places the program asked the window system to give one top-level window, told apart from the
// user's moves by what was asked, never by when a report comes. The window system answers each
// request later (after other reports maybe), at the place asked, or elsewhere (its frame, its rules);
// the widget itself hears only of places other than the one it believes. GUI thread only.
class PlacementRequests
{
public:
    enum class Origin {
        Program,      // a place the program asked for, reported (maybe late, maybe again)
        WindowSystem, // the window system's answer to a request, elsewhere than asked
        User,         // any other place: the user moved the window
    };
    struct Report
    {
        Origin origin;
        QPoint asked; // for Program and WindowSystem: the frame place of the request the report answers
        QPoint meant; // and where that request meant the frame to land
        // For WindowSystem: the window system itself reported the place while the request waited, so
        // the difference from the asked place is its own; else the widget heard of the place first,
        // and the difference may be anybody's.
        bool reported = false;
    };

    // The frame of `window` is asked to go to `frame`, meant to land at `meant` (where the window
    // system is known to put it elsewhere than asked); nothing is asked when it stands there already.
    void ask(const QWidget &window, QPoint frame, QPoint meant);
    void ask(const QWidget &window, QPoint frame) { ask(window, frame, frame); }
    // The program has just moved the frame of `window` to `frame` (its widget stands there already).
    void moved(const QWidget &window, QPoint frame);
    // The window system reported the window's frame and client area at these places: the answer to
    // the requests up to the one asked for there (Program), or, when none was, to the oldest waiting
    // (WindowSystem); User when none waits.
    Report answered(QPoint frame, QPoint client);
    // Where `window` stands now, as its widget hears of it.
    Report report(const QWidget &window);
    // Forgets the requests and the places seen.
    void clear();

private:
    struct Request
    {
        QPoint frame;
        QPoint client; // where the client area lands with the frame there
        QPoint meant;
        bool matches(QPoint atFrame, QPoint atClient) const
        {
            return frame == atFrame || client == atClient || client == atFrame || meant == atFrame;
        }
    };
    std::deque<Request> m_waiting;
    // The last request reported where asked, until a report elsewhere: a window system repeats only
    // the latest place it gave, so an earlier asked place is the user's again.
    std::optional<Request> m_answered;
    struct Elsewhere
    {
        QPoint at; // where the window system put the frame
        QPoint asked;
        QPoint meant;
    };
    std::optional<Elsewhere> m_elsewhere; // the last request answered elsewhere than asked
    std::optional<QPoint> m_seen;          // the frame place the widget last heard of
};

} // namespace dialogs
