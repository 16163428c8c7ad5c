#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Polls a condition up to a generous bound: workers act on their own schedule.
inline bool eventually(const std::function<bool()> &done, int limitMs = 5000)
{
    for (int waited = 0; waited < limitMs; waited += 5) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}
