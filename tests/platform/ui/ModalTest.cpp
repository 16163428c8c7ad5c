/*
 * Checks message boxes that a ModalScript answers in place of a person. While a script is alive,
 * MessageBox takes a matching answer from it, and the script keeps the questions asked and those
 * left unanswered. A question without an answer gets the cancel choice of its buttons, and a
 * worker's question needs the GUI thread to be pumping.
 */
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ModalHook.h"

#include <QMessageBox>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace platform::ui;

TEST(MessageBoxScript, AnswersByTextAndRecordsEveryQuestion)
{
    ModalScript script;
    // The text needs to be only a part of the question, and the answer is used up by its first
    // match.
    script.answerMessageBox(IDYES, QStringLiteral("joining task"));
    script.answerMessageBox(IDOK).persistent();
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("Nothing to see"), QStringLiteral("Clipwright"), MB_OK), IDOK);
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("The joining task is in progress."), QStringLiteral("Clipwright"),
                         MB_YESNO | MB_ICONEXCLAMATION),
              IDYES);
    // The joining answer was used once; the persistent OK stays.
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("The joining task again"), QString(), MB_OK), IDOK);
    // Questions are kept in the order asked, so index 1 is the first joining question.
    ASSERT_EQ(script.asked().size(), 3u);
    EXPECT_EQ(script.asked()[1].style, MB_YESNO | MB_ICONEXCLAMATION);
    EXPECT_EQ(script.asked()[1].caption, QStringLiteral("Clipwright"));
    EXPECT_TRUE(script.unanswered().empty());
}

TEST(MessageBoxScript, UnmatchedQuestionsGetTheCancelAnswerOfTheirButtonSet)
{
    struct Row
    {
        UINT style;
        int answer;
    };
    // Sets without a Cancel button fall back to their closest refusal, No or Abort, and a lone OK
    // button can only give OK.
    const Row rows[] = {{MB_OK, IDOK},
                        {MB_OKCANCEL, IDCANCEL},
                        {MB_YESNO, IDNO},
                        {MB_YESNOCANCEL, IDCANCEL},
                        {MB_RETRYCANCEL, IDCANCEL},
                        {MB_ABORTRETRYIGNORE, IDABORT}};
    ModalScript script;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.style);
        // The icon bits are mixed in to show that they do not disturb the choice of button set.
        EXPECT_EQ(MessageBox(nullptr, QStringLiteral("?"), QString(), row.style | MB_ICONQUESTION), row.answer);
    }
    EXPECT_EQ(script.unanswered().size(), std::size(rows));
}

// A shown answer sees the box a person would: its text, its buttons, on screen until answered.
TEST(MessageBoxScript, AShownAnswerSeesTheBoxBeforeAnsweringIt)
{
    ModalScript script;
    QStringList seen;
    script.answerMessageBox([&](QWidget &box) {
        // A cast to a reference throws when the box is of another type, which fails the test.
        auto &message = dynamic_cast<QMessageBox &>(box);
        seen << message.text() << message.windowTitle() << QString::number(message.isVisible())
             << QString::number(message.button(QMessageBox::Yes) != nullptr)
             << QString::number(message.button(QMessageBox::No) != nullptr)
             << QString::number(message.buttons().size());
        return IDNO;
    });
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("Replace it?"), QStringLiteral("Clipwright"), MB_YESNO), IDNO);
    const QStringList expected{QStringLiteral("Replace it?"), QStringLiteral("Clipwright"), QStringLiteral("1"),
                               QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2")};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(script.unanswered().empty());
}

TEST(MessageBoxScript, HeadlessRunWithoutScriptNeverWaits)
{
    // Scripts are local to their tests, so none may be left over here.
    ASSERT_EQ(ModalScript::current(), nullptr);
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("Save changes?"), QString(), MB_YESNOCANCEL), IDCANCEL);
}

TEST(MessageBoxScript, AWorkersQuestionIsAskedOnTheGuiThread)
{
    ModalScript script;
    script.answerMessageBox(IDRETRY);
    // Zero stands for no answer yet, which works because IDRETRY is not zero.
    std::atomic<int> answer{0};
    std::thread worker([&] {
        answer = MessageBox(nullptr, QStringLiteral("Cannot render the file."), QStringLiteral("Clipwright"),
                            MB_RETRYCANCEL | MB_ICONERROR);
    });
    // The worker is blocked until the GUI thread handles its question, so pumping has to come
    // before the join.
    EXPECT_TRUE(MessageLoop::WaitPumping([&] { return answer.load() != 0; }, 5000));
    worker.join();
    EXPECT_EQ(answer.load(), IDRETRY);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].text, QStringLiteral("Cannot render the file."));
}
