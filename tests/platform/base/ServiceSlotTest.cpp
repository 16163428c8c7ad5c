#include "platform/base/ServiceSlot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using platform::ScopedService;
using platform::ServiceSlot;

// Scopes nest: each one's end puts back what its start found, whatever was set in between, and a
// copy taken before a replacement still serves its caller.
TEST(ServiceSlot, ScopesPutBackWhatTheyReplaced)
{
    using Namer = std::function<std::string()>;
    ServiceSlot<Namer> slot([] { return std::string("real"); });
    const auto name = [&slot] { return slot.get()(); };
    {
        ScopedService outer(slot, [] { return std::string("outer"); });
        EXPECT_EQ(name(), "outer");
        const Namer taken = slot.get();
        {
            ScopedService inner(slot, [] { return std::string("inner"); });
            EXPECT_EQ(name(), "inner");
            slot.set([] { return std::string("set inside"); });
            EXPECT_EQ(name(), "set inside");
            EXPECT_EQ(taken(), "outer");
        }
        EXPECT_EQ(name(), "outer");
        slot.set(nullptr);
        EXPECT_FALSE(slot.get());
    }
    EXPECT_EQ(name(), "real");
}
