/*
 * Checks reference counting and interface lookup on one object that implements two interfaces. A
 * counter shared by the tests rises in the constructor and falls in the destructor, which shows
 * when the last reference is gone. Each test has to bring it back to zero, because the next one
 * compares it with absolute numbers.
 */
#include "platform/base/Unknown.h"
#include "platform/base/Variant.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

const IID IID_IFoo = Guid::fromString("{6A1C6E21-0D6F-4F0B-9E0E-2D2C1B3A4F51}");
const IID IID_IBar = Guid::fromString("{6A1C6E22-0D6F-4F0B-9E0E-2D2C1B3A4F51}");

class IFoo : public IUnknown
{
public:
    virtual int foo() = 0;
};

class IBar : public IUnknown
{
public:
    virtual int bar() = 0;
};

int g_alive = 0;

class Both final : public RefCounted<IFoo, IBar>
{
public:
    Both() { ++g_alive; }
    ~Both() override { --g_alive; }
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        // IFoo and IBar each bring their own IUnknown base, so converting this straight to
        // IUnknown would be ambiguous; the cast settles on the IFoo side.
        return queryInterfaceTable(static_cast<IFoo *>(this), iid, object,
                                   {{IID_IFoo, static_cast<IFoo *>(this)}, {IID_IBar, static_cast<IBar *>(this)}});
    }
    int foo() override { return 1; }
    int bar() override { return 2; }
};

} // namespace

TEST(ComPtr, ReferenceCountsFollowOwnership)
{
    {
        ComPtr<Both> p = makeCom<Both>();
        EXPECT_EQ(g_alive, 1);
        ComPtr<Both> copy = p;
        ComPtr<Both> moved = std::move(copy);
        EXPECT_FALSE(copy);
        EXPECT_EQ(p->AddRef(), 3u); // p, moved, and this one
        EXPECT_EQ(p->Release(), 2u);

        ComPtr<IBar> bar = p.as<IBar>(IID_IBar);
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->bar(), 2);
        // The way back to IFoo runs through IUnknown, so both interfaces must lead to the same
        // object.
        ComPtr<IUnknown> unknown = bar.as<IUnknown>(IID_IUnknown);
        ComPtr<IFoo> foo = unknown.as<IFoo>(IID_IFoo);
        ASSERT_TRUE(foo);
        EXPECT_EQ(foo->foo(), 1);
        EXPECT_FALSE(p.as<IFoo>(Guid::create()));

        // A Variant holding an interface keeps it alive.
        Variant v(unknown);
        p = nullptr;
        moved = nullptr;
        bar = nullptr;
        foo = nullptr;
        unknown = nullptr;
        EXPECT_EQ(g_alive, 1);
        v = Variant();
        EXPECT_EQ(g_alive, 0);
    }
    EXPECT_EQ(g_alive, 0);
}

TEST(ComPtr, AttachAndDetachHandOverTheReference)
{
    Both *raw = new Both; // count 1, owned by nobody yet
    ComPtr<Both> p = ComPtr<Both>::attach(raw);
    Both *back = p.detach();
    EXPECT_EQ(back, raw);
    EXPECT_FALSE(p);
    EXPECT_EQ(g_alive, 1);
    ComPtr<Both> q(raw); // adds its own reference
    // The count from new is still held through raw and q made it 2, so this leaves q as the sole
    // owner.
    EXPECT_EQ(raw->Release(), 1u);
    q.reset();
    EXPECT_EQ(g_alive, 0);

    // Starting from a non-null value proves that a failed lookup writes null.
    void *out = reinterpret_cast<void *>(1);
    EXPECT_EQ(makeCom<Both>()->QueryInterface(Guid::create(), &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(g_alive, 0);
}
