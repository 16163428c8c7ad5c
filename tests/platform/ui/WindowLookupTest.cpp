#include "common/WindowLookup.h"

#include "platform/ui/Window.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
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
    LookupPart(QWidget *parent, const char *name) : QWidget(parent)
    {
        setObjectName(QString::fromLatin1(name));
        Attach(this);
    }
};

// A window that is a widget only, with no window object (the layered pop-ups).
class LookupPopup final : public QWidget
{
public:
    LookupPopup(QWidget *owner, const char *name) : QWidget(owner, Qt::Tool)
    {
        setObjectName(QString::fromLatin1(name));
    }
};

// The name of what a lookup found; empty for none.
std::string nameOf(const QWidget *found)
{
    return found ? found->objectName().toStdString() : std::string();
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
    own.push_back(std::make_unique<LookupPart>(nullptr, "own 1"));
    EXPECT_EQ(nameOf(topWindow<LookupPart>()), "own 1");
    EXPECT_EQ(topWindow<LookupPart>(host.GetWidget()), nullptr) << "not owned by the host";
    EXPECT_EQ(nameOf(placedOrOwnWindow<LookupPart>(host)), "own 1") << "the host has none: its own window";

    std::vector<std::unique_ptr<LookupPart>> placed;
    placed.push_back(std::make_unique<LookupPart>(host.GetWidget(), "placed 1"));
    EXPECT_EQ(nameOf(placedOrOwnWindow<LookupPart>(host)), "placed 1") << "placed in the host";
    placed.push_back(std::make_unique<LookupPart>(host.GetWidget(), "placed 2"));
    EXPECT_EQ(placedOrOwnWindow<LookupPart>(host), nullptr) << "two placed in the host: neither, nor a window of its own";

    own.push_back(std::make_unique<LookupPart>(nullptr, "own 2"));
    EXPECT_EQ(topWindow<LookupPart>(), nullptr) << "two top-level windows: neither";
}

// A window type without a window object is found as the widget it is, by the same rule.
TEST(WindowLookup, AWidgetWindowIsFoundByTheSameRule)
{
    using clipwright::test::topWindow;
    using clipwright::test::topWindowShown;
    LookupHost host;
    ASSERT_TRUE(host.Create(nullptr, QRect(0, 0, 100, 100)));
    EXPECT_EQ(topWindow<LookupPopup>(), nullptr) << "none made";

    std::vector<std::unique_ptr<LookupPopup>> popups;
    popups.push_back(std::make_unique<LookupPopup>(host.GetWidget(), "owned"));
    EXPECT_EQ(nameOf(topWindow<LookupPopup>()), "owned");
    EXPECT_EQ(nameOf(topWindow<LookupPopup>(host.GetWidget())), "owned") << "owned by the host";
    EXPECT_FALSE(topWindowShown<LookupPopup>()) << "made, not shown";
    popups[0]->show();
    EXPECT_TRUE(topWindowShown<LookupPopup>());

    popups.push_back(std::make_unique<LookupPopup>(nullptr, "free"));
    EXPECT_EQ(topWindow<LookupPopup>(), nullptr) << "two top-level windows: neither";
    EXPECT_EQ(nameOf(topWindow<LookupPopup>(host.GetWidget())), "owned") << "the one the host owns";
}
