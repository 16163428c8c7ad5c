#pragma once

#include <QString>

#include <cstdint>

namespace HelperClasses {

// What a subject announces; passed by pointer and valid only during the notification.
struct ObserverEvent
{
    enum : std::int32_t {
        kIndexRequest = 1,  // the preview player needs an index of the MPEG-2 file in `path`
        kProgressTick = 2,  // the progress window's timer
        kProgressCancel = 3 // the progress window was cancelled
    };

    std::int32_t code = 0;
    QString path; // code 1 only
};

// Receives the events of the subjects it is attached to, on the thread that notifies. Subjects do
// not own their observers and never detach them, so an observer outlives its subjects.
class CObserver
{
public:
    virtual void HandleEvent(const ObserverEvent *event) = 0;

protected:
    ~CObserver() = default;
};

} // namespace HelperClasses
