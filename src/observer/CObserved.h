#pragma once

#include "observer/CObserver.h"

#include <vector>

namespace HelperClasses {

// A subject: calls its observers in the order they were attached. Attaching and notifying happen on
// the thread that owns the subject; nothing is locked.
class CObserved
{
public:
    // A null observer is ignored; one attached twice is notified twice.
    void Attach(CObserver *observer)
    {
        if (observer)
            m_observers.push_back(observer);
    }

    // Synchronous. The count is read again before each call, so an observer attached by a handler
    // is called in the same pass; indices, not iterators, survive that growth.
    void Notify(const ObserverEvent *event)
    {
        for (std::size_t i = 0; i < m_observers.size(); ++i)
            m_observers[i]->HandleEvent(event);
    }

private:
    std::vector<CObserver *> m_observers;
};

} // namespace HelperClasses
