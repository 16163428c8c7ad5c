// The time calculator.
#include "DialogsTestSupport.h"
#include "core/InterfaceLanguage.h"
#include "core/RegisteredMessages.h"
#include "dialogs/CDialogCalc.h"
#include "platform/ui/MessageLoop.h"

#include <QFile>
#include <QKeyEvent>
#include <QPushButton>

using namespace dialogs;
using dialogs::test::saveReview;

namespace {

// Records the notifications a view would get.
class Owner : public QWidget, public platform::ui::Window
{
public:
    Owner()
    {
        resize(600, 400);
        // Ties the message side of this object to its own widget, so that messages for the window
        // arrive in WindowProc.
        Attach(this);
    }
    int calculatorCommands = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CALCULATOR_CMD)
            ++calculatorCommands;
        return Window::WindowProc(message, wParam, lParam);
    }
};

// Sends a full press and release. sendEvent delivers at once, so the caller can check the outcome
// without running an event loop.
void typeKey(QWidget *w, Qt::Key k, const QString &text)
{
    QKeyEvent down(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &up);
}

// The owner is declared before the calculator because the calculator is built with its address,
// and members are destroyed in reverse order.
struct CalcFixture : ::testing::Test
{
    Owner owner;
    CDialogCalc calc{&owner};
    void SetUp() override
    {
        owner.show();
        // A failure here ends SetUp, and gtest then skips the test body, so the tests can use the
        // controls without checking them.
        ASSERT_TRUE(calc.Create());
        calc.SetNotifyWindow(&owner);
        calc.GetWidget()->show();
    }
    void operands(const char *a, const char *b)
    {
        calc.First().setText(QString::fromLatin1(a));
        calc.Second().setText(QString::fromLatin1(b));
    }
};

} // namespace

TEST_F(CalcFixture, ResultIsCurrentAfterEveryChange)
{
    // Operation 1 is subtraction, the state a new calculator starts in.
    EXPECT_EQ(calc.GetOperation(), 1);
    EXPECT_EQ(calc.GetDlgItemText(CDialogCalc::kSign), QStringLiteral("-"));
    EXPECT_EQ(calc.GetWidget()->windowTitle(), QStringLiteral("Calculator"));

    struct Case
    {
        const char *a, *b;
        bool toggle;
        const char *result;
        bool error;
    };
    // The rows share one calculator, so the operation carries over from row to row. Row three
    // switches to addition, giving 30 s + 60 s, and row four still adds: 45.50 s + 0. Row five
    // switches back, and 0 - 45.50 s is negative, which shows as an error.
    const Case cases[] = {
        {"00:01:00:00", "00:00:30:00", false, "00:00:30:00", false},
        {"00:00:30:00", "00:01:00:00", false, "ERROR", true},
        {"00:00:30:00", "00:01:00:00", true, "00:01:30:00", false},   // now addition
        {"00:00:45:50", "1:2", false, "00:00:45:50", false},          // short operand counts as 0
        {"1:2", "00:00:45:50", true, "ERROR", true},                  // back to subtraction
    };
    for (const Case &c : cases) {
        operands(c.a, c.b);
        // The switch comes after both operands are set, so the result has to be worked out again
        // on the click as well as on a text change.
        if (c.toggle)
            calc.SendMessage(WM_COMMAND, MAKEWPARAM(CDialogCalc::kSign, BN_CLICKED), 0);
        EXPECT_EQ(calc.GetResultText(), QString::fromLatin1(c.result)) << c.a << " " << c.b;
        EXPECT_EQ(calc.IsError(), c.error) << c.a << " " << c.b;
    }
    operands("00:12:30:00", "00:02:15:50");
    saveReview(calc.GetWidget(), QStringLiteral("calculator"));
}

TEST_F(CalcFixture, TypedDigitShowsInTheResultAtOnce)
{
    // With a zero second operand, subtraction gives back the first one, so the result can be
    // compared with the edited text directly.
    operands("00:00:10:00", "00:00:00:00");
    calc.First().setFocus();
    calc.First().setCursorPosition(0);
    // Overtype the tens of hours: the result follows without waiting for another key.
    typeKey(&calc.First(), Qt::Key_1, QStringLiteral("1"));
    // Makes sure the key really changed the text; otherwise the comparison below would pass with
    // the old value.
    ASSERT_NE(calc.First().text(), QStringLiteral("00:00:10:00"));
    EXPECT_EQ(calc.GetResultText(), calc.First().text());
}

TEST_F(CalcFixture, ClosingNotifiesTheOwnerAndOnlyErrorsAreRelocalised)
{
    calc.GetWidget()->close();
    // Pumps messages until the notification arrives, for at most 1000 ms, and the exact count is
    // checked afterwards.
    platform::ui::MessageLoop::WaitPumping([&] { return owner.calculatorCommands > 0; }, 1000);
    EXPECT_EQ(owner.calculatorCommands, 1);

    const QString folder = clipwright::test::TestEnv::makeTempDir(QStringLiteral("calc-lang"));
    const QString file = folder + QStringLiteral("/deu.xml");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<XMLLang id=\"0\" language=\"German\" version=\"1.0\">\n"
                  "  <Text id=\"spl_error\" text=\"FEHLER\"/>\n"
                  "  <Text id=\"spl_time_calculator\" text=\"Rechner\"/>\n"
                  "</XMLLang>\n");
    }
    InterfaceLanguage language(folder);
    ASSERT_TRUE(language.LoadLanguageFile(file));

    operands("00:00:01:00", "00:00:00:50");
    // Takes a pointer to the local language object, so it must be set back to null before the test
    // returns.
    SetApplicationLanguage(&language);
    calc.RetranslateTexts();
    // A valid result, 1.00 s - 0.50 s, survives the language change untouched, while the window
    // title follows the language.
    EXPECT_EQ(calc.GetResultText(), QStringLiteral("00:00:00:50"));
    EXPECT_EQ(calc.GetWidget()->windowTitle(), QStringLiteral("Rechner"));
    SetApplicationLanguage(nullptr);
    // The error is produced with no language set, so it starts as the built-in word. It is the
    // later RetranslateTexts call that has to replace it.
    operands("00:00:00:00", "00:00:00:50");
    EXPECT_EQ(calc.GetResultText(), QStringLiteral("ERROR"));
    SetApplicationLanguage(&language);
    calc.RetranslateTexts();
    EXPECT_EQ(calc.GetResultText(), QStringLiteral("FEHLER"));
    SetApplicationLanguage(nullptr);
}
