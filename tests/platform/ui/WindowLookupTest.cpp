#include "common/WindowLookup.h"

#include "platform/ui/Window.h"

#include <QRect>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The lookups the view suites find windows and controls by: the one of a kind, or none.

namespace {

class LookupHost final : public platform::ui::Window
{
};

// A control that is its own window object: a top-level window without a parent.
class LookupPart final : public QWidget, public platform::ui::Window
{
public:
    explicit LookupPart(QWidget *parent) : QWidget(parent) { Attach(this); }
};

std::unique_ptr<LookupPart> makeLookupPart(QWidget *parent)
{
    return std::make_unique<LookupPart>(parent);
}

} // namespace

TEST(WindowLookup, OnlyTheOneOfAKindIsFound)
{
    using clipwright::test::placedOrOwnWindow;
    using clipwright::test::topWindow;
    LookupHost host;
    ASSERT_TRUE(host.Create(nullptr, QRect(0, 0, 100, 100)));
    EXPECT_EQ(topWindow<LookupPart>(), nullptr) << "none made";
    EXPECT_EQ(placedOrOwnWindow<LookupPart>(host), nullptr) << "none made";

    std::vector<std::unique_ptr<LookupPart>> own;
    own.push_back(makeLookupPart(nullptr));
    EXPECT_EQ(topWindow<LookupPart>(), own[0].get());
    EXPECT_EQ(topWindow<LookupPart>(host.GetWidget()), nullptr) << "not owned by the host";
    EXPECT_EQ(placedOrOwnWindow<LookupPart>(host), own[0].get()) << "the host has none: its own window";

    std::vector<std::unique_ptr<LookupPart>> placed;
    placed.push_back(makeLookupPart(host.GetWidget()));
    EXPECT_EQ(placedOrOwnWindow<LookupPart>(host), placed[0].get()) << "placed in the host";
    placed.push_back(makeLookupPart(host.GetWidget()));
    EXPECT_EQ(placedOrOwnWindow<LookupPart>(host), nullptr) << "two placed in the host: neither, nor a window of its own";

    own.push_back(makeLookupPart(nullptr));
    EXPECT_EQ(topWindow<LookupPart>(), nullptr) << "two top-level windows: neither";
}
