/*
 * Tests the update check from the server's answer to the stored reminder. The answer tests give
 * each case its own local server and checker, so nothing carries over; the version and address
 * tests are plain tables over free functions. The settings tests run on private hive files and
 * look at the raw bytes as well as the values read back. Those that go through DialogUpdates use
 * the shared server, because the checker behind it keeps its first address for the whole run.
 */
#include "about/CheckUpdate.h"
#include "about/DialogUpdates.h"

#include "AboutTestSupport.h"

#include "platform/base/HResult.h"

#include <QFile>

using about_test::answerXml;
using about_test::HiveTest;
using about_test::sharedServer;
using clipwright::test::LocalHttpServer;

namespace {

// The raw notes and the HTML expected from them: the group's title turns into a bold heading and
// its lines into list items. Rows below use elements named g and l with the same outcome, so the
// structure and the title attribute count, not these element names.
const QByteArray kNotes = R"(<group title="New"><line>Faster</line><line>Smaller</line></group>)";
const QString kNotesHtml = QStringLiteral("<b>New</b>:<ul><li>Faster</li><li>Smaller</li></ul>");

} // namespace

// Every answer is read into a checker that already holds a good answer: a failed check keeps what
// the earlier one found, and only a found struct clears the release notes.
TEST(CheckUpdateAnswers, AnswersTable)
{
    struct Row
    {
        const char *name;
        LocalHttpServer::Answer answer;
        // Compared exactly, because S_FALSE passes SUCCEEDED although it marks a failed check
        // here. It stands for text that cannot be parsed, E_FAIL for a failed request, an unusable
        // size or an answer without a struct.
        HRESULT error;
        QString version, url, description;
    };
    const QString keptVersion = QStringLiteral("1.9"), keptUrl = QStringLiteral("https://example.invalid/old");
    const QString keptNotes = QStringLiteral("<b>Old</b>:<ul><li>Before</li></ul>");
    QByteArray padded = answerXml("2.0.1", "https://example.invalid/get", kNotes);
    // Spaces before the root element bring a valid answer to exactly 102,400 bytes, so only its
    // size can make it fail.
    padded.insert(padded.indexOf("<methodResponse>"), QByteArray(102'400 - padded.size(), ' '));
    // The length is given because a plain C string would end at the leading NUL. What follows the
    // NUL would break the XML if it were parsed, so S_OK shows that reading stopped there.
    QByteArray nul = answerXml("2.0.2", "u") + QByteArray("\0<<<garbage", 11);
    const Row rows[] = {
        {"well-formed", LocalHttpServer::ok(answerXml("2.0.1", "https://example.invalid/get", kNotes)), S_OK,
         QStringLiteral("2.0.1"), QStringLiteral("https://example.invalid/get"), kNotesHtml},
        {"not found", LocalHttpServer::status(404, answerXml("3.0", "x")), E_FAIL, keptVersion, keptUrl, keptNotes},
        {"empty body", LocalHttpServer::ok(QByteArray()), E_FAIL, keptVersion, keptUrl, keptNotes},
        {"102,400 bytes", LocalHttpServer::ok(padded), E_FAIL, keptVersion, keptUrl, keptNotes},
        {"not XML", LocalHttpServer::ok("<html><body>Sorry</body>"), S_FALSE, keptVersion, keptUrl, keptNotes},
        {"not UTF-8", LocalHttpServer::ok(answerXml("2.0\xff", "u")), S_FALSE, keptVersion, keptUrl, keptNotes},
        {"params without struct",
         LocalHttpServer::ok("<methodResponse><params><param><value><string>2.0</string></value></param></params>"
                             "</methodResponse>"),
         E_FAIL, keptVersion, keptUrl, keptNotes},
        {"struct without Version", LocalHttpServer::ok(answerXml(QByteArray(), QByteArray())), S_OK, keptVersion,
         keptUrl, QString()},
        {"member names are case-sensitive",
         LocalHttpServer::ok(
             answerXml(QByteArray(), QByteArray())
                 .replace("<struct>", "<struct><member><name>version</name><value>7.0</value></member>")),
         S_OK, keptVersion, keptUrl, QString()},
        {"UTF-8 in upper case",
         LocalHttpServer::ok(answerXml("2.1", "u", "<g title=\"Neu \xc3\xbc\"><l>\xe2\x80\x93</l></g>",
                                       R"(<?xml version="1.0" encoding="UTF-8"?>)")),
         S_OK, QStringLiteral("2.1"), QStringLiteral("u"),
         QStringLiteral("<b>Neu \u00fc</b>:<ul><li>\u2013</li></ul>")},
        {"utf-8 in single quotes",
         LocalHttpServer::ok(
             answerXml("2.2", "u", "<g title=\"\xc3\xa9\"/>", "<?xml version='1.0' encoding='utf-8'?>")),
         S_OK, QStringLiteral("2.2"), QStringLiteral("u"), QStringLiteral("<b>\u00e9</b>:<ul></ul>")},
        {"two Description members",
         LocalHttpServer::ok(
             answerXml("2.3", "u", kNotes)
                 .replace("</struct>",
                          "<member><name>Description</name><value><description><g title=\"Fixed\"><l>Crash</l></g>"
                          "</description></value></member></struct>")),
         S_OK, QStringLiteral("2.3"), QStringLiteral("u"),
         kNotesHtml + QStringLiteral("<b>Fixed</b>:<ul><li>Crash</li></ul>")},
        {"markup in the notes is escaped",
         LocalHttpServer::ok(answerXml("2.4", "u",
                                       "<g title=\"&lt;script&gt;alert(1)&lt;/script&gt;\"><l>a &amp; "
                                       "&lt;img src=x&gt;</l><l><![CDATA[<b>]]></l></g>")),
         S_OK, QStringLiteral("2.4"), QStringLiteral("u"),
         QStringLiteral("<b>&lt;script&gt;alert(1)&lt;/script&gt;</b>:<ul><li>a &amp; &lt;img src=x&gt;</li>"
                        "<li>&lt;b&gt;</li></ul>")},
        {"a Version holding %s", LocalHttpServer::ok(answerXml("%s%n", "%s")), S_OK, QStringLiteral("%s%n"),
         QStringLiteral("%s"), QString()},
        {"the body ends at a NUL byte", LocalHttpServer::ok(nul), S_OK, QStringLiteral("2.0.2"), QStringLiteral("u"),
         QString()},
        {"the later member wins",
         LocalHttpServer::ok(
             answerXml("2.5", "u")
                 .replace("</struct>", "<member><name>Version</name><value>2.6</value></member></struct>")),
         S_OK, QStringLiteral("2.6"), QStringLiteral("u"), QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh server for each row makes the request count below exact and leaves no unused
        // answer for the next row.
        LocalHttpServer server;
        // Answers are served in the order queued: the good one fills the checker, the row's own is
        // the one under test.
        server.enqueue(LocalHttpServer::ok(
            answerXml(keptVersion.toUtf8(), keptUrl.toUtf8(), R"(<group title="Old"><line>Before</line></group>)")));
        server.enqueue(row.answer);
        CheckUpdate checker(server.url(QStringLiteral("/version?l=de")));
        checker.Check();
        // ASSERT, because the kept values expected below mean nothing unless the first check
        // really stored them.
        ASSERT_EQ(checker.GetError(), S_OK);
        ASSERT_EQ(checker.GetDescription(), keptNotes);
        checker.Check();
        EXPECT_EQ(checker.GetError(), row.error);
        EXPECT_EQ(checker.GetVersion(), row.version);
        EXPECT_EQ(checker.GetUrl(), row.url);
        EXPECT_EQ(checker.GetDescription(), row.description);
        ASSERT_EQ(server.requests().size(), 2);
        // The path goes out together with its query, on the second request as on the first.
        EXPECT_TRUE(server.requests().back().startsWith("GET /version?l=de HTTP/1.1\r\n"));
        EXPECT_TRUE(server.requests().back().contains("\r\nUser-Agent: KorvaneClipwrightAgent/1.0\r\n"));
    }
}

// A request URL that is no http(s) address fails the check without any connection.
TEST(CheckUpdateAnswers, UnusableRequestUrl)
{
    // An empty address, a query with nothing before it, as results from adding a language to no
    // address, and a scheme that is not http.
    for (const QString &url : {QString(), QStringLiteral("?l=ru"), QStringLiteral("file:///etc/hosts")}) {
        SCOPED_TRACE(url.toStdString());
        CheckUpdate checker(url);
        checker.Check();
        EXPECT_EQ(checker.GetError(), E_FAIL);
        EXPECT_EQ(checker.GetVersion(), QString());
    }
}

TEST(CheckUpdateVersions, ComparisonTable)
{
    struct Row
    {
        const char *answer;
        const char *installed;
        bool newer;
        bool major;
    };
    // Numbers are compared from the left as integers, so 10.0 is above 9.12, and an upgrade is
    // major when the first number grows. Commas separate like dots: 2.1.6 beats 2,1,5. Text
    // without a number ranks below any real version, so 1.0 is a major step from "Unknown", while
    // an empty or "%s" answer is never offered.
    const Row rows[] = {
        {"2.1.1", "2.1.0", true, false},   {"3.0", "2.1.0", true, true},
        {"2.1.0.7", "2.1", true, false}, // the missing numbers count as 0
        {"1.2.3.1", "1.2.3", true, false}, {"1.2.3", "1.2.3.1", false, false},
        {"2.1", "2.1.0", false, false},    {"2.1.0", "2.1", false, false},
        {"2.1.6", "2,1,5", true, false},   {"1.0", "Unknown", true, true},
        {"10.0", "9.12", true, true},      {"2.0", "10.0", false, false},
        {"", "1.0", false, false},         {"%s", "1.0", false, false},
        {" 3.x", "2.9", true, true},       {"2..1", "2.0", true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.answer) + " against " + row.installed);
        EXPECT_EQ(IsVersionNewer(QString::fromUtf8(row.answer), QString::fromUtf8(row.installed)), row.newer);
        EXPECT_EQ(IsMajorVersionUpgrade(QString::fromUtf8(row.answer), QString::fromUtf8(row.installed)), row.major);
    }
}

TEST(CheckUpdateUrls, LanguageParameter)
{
    struct Row
    {
        const char *base;
        const char *language;
        const char *url;
    };
    // The language is searched for as a word within the name, so "SWISS GERMAN" gives de, and
    // Russian wins when both occur. The parameter is joined with a question mark, or with an
    // ampersand when the address already has a query. Other languages leave the address unchanged.
    const Row rows[] = {
        {"https://u.example/v.php", "RUSSIAN", "https://u.example/v.php?l=ru"},
        {"https://u.example/v.php", "GERMAN", "https://u.example/v.php?l=de"},
        {"https://u.example/v.php", "GERMAN RUSSIAN", "https://u.example/v.php?l=ru"},
        {"https://u.example/v.php", "ENGLISH", "https://u.example/v.php"},
        {"https://u.example/v.php", "", "https://u.example/v.php"},
        {"https://u.example/v.php?p=clipwright", "RUSSIAN", "https://u.example/v.php?p=clipwright&l=ru"},
        {"https://u.example/v.php?p=clipwright", "SWISS GERMAN", "https://u.example/v.php?p=clipwright&l=de"},
        {"https://u.example/v.php?p=clipwright", "FRENCH", "https://u.example/v.php?p=clipwright"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.base) + " / " + row.language);
        EXPECT_EQ(UpdateUrlForLanguage(QString::fromUtf8(row.base), QString::fromUtf8(row.language)),
                  QString::fromUtf8(row.url));
    }
}

class UpdateSettings : public HiveTest
{};

TEST_F(UpdateSettings, MachineAddresses)
{
    writeMachine(QStringLiteral("1.5"), QStringLiteral("https://u.example/v.php?a=1"),
                 QStringLiteral("https://u.example/notes"));
    EXPECT_EQ(GetUpdateUrl(), QStringLiteral("https://u.example/v.php?a=1")); // no language object installed
    EXPECT_EQ(GetProductUrl(), QStringLiteral("https://u.example/notes"));
    // Rewriting the file without the two addresses and reopening the store must drop the earlier
    // ones, so both getters return an empty text.
    writeMachine(QStringLiteral("1.5"), QString());
    EXPECT_EQ(GetUpdateUrl(), QString());
    EXPECT_EQ(GetProductUrl(), QString());
}

// The interval and the date are 4-byte binary values directly under the product's key.
TEST_F(UpdateSettings, StoredBytes)
{
    // Nothing is stored yet, and a missing interval reads as -1, the same value as "never".
    EXPECT_EQ(DialogUpdates::GetReminderInterval(), -1);
    // The lengths are spelled out because the values contain zero bytes, at which a C string would
    // end. The number is stored with its lowest byte first: 3 becomes 03 00 00 00 and 15 becomes
    // 0f 00 00 00, while -1 is four bytes of ff.
    for (const auto &[days, bytes] :
         {std::pair{3, QByteArray("\x03\0\0\0", 4)}, std::pair{15, QByteArray("\x0f\0\0\0", 4)},
          std::pair{-1, QByteArray("\xff\xff\xff\xff", 4)}}) {
        ASSERT_TRUE(DialogUpdates::SetReminderInterval(days));
        EXPECT_EQ(userBinary("URemainderInterval"), bytes);
        EXPECT_EQ(DialogUpdates::GetReminderInterval(), days);
    }
    // A value of the wrong size is refused as a whole and not padded, so this reads as -1 and not
    // as 7.
    setUserBinary("URemainderInterval", QByteArray("\x07\0", 2));
    EXPECT_EQ(DialogUpdates::GetReminderInterval(), -1);

    ASSERT_TRUE(DialogUpdates::SaveLastCheckDate(QDate(2026, 3, 1)));
    // The second and third bytes are the month and the day: 1 March gives 03 01 here, and 3 April
    // gives 04 03 in a later test. The first byte is 0x10 for the year 2026.
    EXPECT_EQ(userBinary("URemainderLast"), QByteArray("\x10\x03\x01\0", 4));
    // Read from the user's hive file itself, to show that the value reaches the disk under the
    // product's key and not the machine's file.
    const QString text = QString::fromUtf8(clipwright::test::readFile(m_user));
    EXPECT_TRUE(text.contains(QStringLiteral("[HKEY_CURRENT_USER\\Software\\Clipwright]"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"URemainderLast\"=hex:10,03,01,00"))) << text.toStdString();
}

// Whether the automatic check is due, with the clock given.
TEST_F(UpdateSettings, ReminderTable)
{
    struct Row
    {
        const char *name;
        // An empty optional leaves the value out of the hive, unlike one of the wrong length,
        // which is written as given.
        std::optional<QByteArray> interval;
        std::optional<QByteArray> last;
        QDateTime now;
        bool due;
    };
    auto at = [](int y, int m, int d, int h = 12) { return QDateTime(QDate(y, m, d), QTime(h, 0)); };
    // QByteArray copies the four bytes, so the result stays valid after the parameter is gone.
    // Their order is the machine's own, which matches the stored form on a little-endian
    // processor.
    auto days = [](std::int32_t n) { return QByteArray(reinterpret_cast<const char *>(&n), 4); };
    const QByteArray march1("\x10\x03\x01\0", 4);
    // A check is due once more whole calendar days than the interval have passed: with 7 days from
    // 1 March, the 8th is 7 days on and not due, the 9th is 8 days on and due from midnight.
    // Intervals above 30 act as 30, so 60 falls due after 31 days, and 0 is due even on the same
    // day. A missing, malformed or future date makes the check due; a missing or malformed
    // interval never does.
    const Row rows[] = {
        {"no interval", std::nullopt, march1, at(2026, 9, 1), false},
        {"never", days(-1), march1, at(2026, 9, 1), false},
        {"never, no date", days(-1), std::nullopt, at(2026, 9, 1), false},
        {"interval 0", days(0), march1, at(2026, 3, 1), true},
        {"no date yet", days(7), std::nullopt, at(2026, 3, 1), true},
        {"7 days, the 8th", days(7), march1, at(2026, 3, 8, 23), false},
        {"7 days, the 9th", days(7), march1, at(2026, 3, 9, 0), true},
        {"60 days, 30 days on", days(60), march1, at(2026, 3, 31, 23), false},
        {"60 days, 31 days on", days(60), march1, at(2026, 4, 1, 0), true},
        {"a date after today", days(7), QByteArray("\x10\x05\x01\0", 4), at(2026, 3, 1), true},
        {"month 13", days(7), QByteArray("\x10\x0d\x01\0", 4), at(2026, 3, 1), true},
        {"day 0", days(7), QByteArray("\x10\x03\x00\0", 4), at(2026, 3, 1), true},
        {"a date of two bytes", days(7), QByteArray("\x10\x03", 2), at(2026, 3, 1), true},
        {"an interval of two bytes", QByteArray("\x07\0", 2), march1, at(2026, 9, 1), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The user's file goes first, because writeMachine then reopens the store on the fresh
        // pair. In the other order the store would already have loaded the previous row's interval
        // and date.
        QFile::remove(m_user);
        writeMachine(QStringLiteral("1.5"), QString()); // fresh hives
        if (row.interval)
            setUserBinary("URemainderInterval", *row.interval);
        if (row.last)
            setUserBinary("URemainderLast", *row.last);
        EXPECT_EQ(DialogUpdates::IsReminderDue(row.now), row.due);
    }
}

// A successful check restarts the interval; a failed one stores nothing.
TEST_F(UpdateSettings, VerifyStoresTheDateOnlyOnSuccess)
{
    LocalHttpServer &server = sharedServer();
    // Set once and compared again at the end, since a check may move the date but must leave the
    // chosen interval alone.
    ASSERT_TRUE(DialogUpdates::SetReminderInterval(3));

    // The body offers a newer version, yet the 404 status decides: the result is -1 and no date is
    // stored.
    server.enqueue(LocalHttpServer::status(404, answerXml("9.0", "https://example.invalid/x")));
    EXPECT_EQ(DialogUpdates::VerifyLatestVersion(QStringLiteral("1.5"), QDate(2026, 3, 1)), -1);
    EXPECT_FALSE(userBinary("URemainderLast").has_value());

    // 1.5.0 equals the installed 1.5, so the result is 0. The check itself succeeded, and that
    // alone is what stores the date.
    server.enqueue(LocalHttpServer::ok(answerXml("1.5.0", "https://example.invalid/x")));
    EXPECT_EQ(DialogUpdates::VerifyLatestVersion(QStringLiteral("1.5"), QDate(2026, 3, 1)), 0);
    EXPECT_EQ(userBinary("URemainderLast"), QByteArray("\x10\x03\x01\0", 4));
    // Checked by hand on the 1st with interval 3: not due on the 3rd, due on the 5th.
    EXPECT_FALSE(DialogUpdates::IsReminderDue(QDateTime(QDate(2026, 3, 3), QTime(9, 0))));
    // Four days have passed, more than the interval of 3.
    EXPECT_TRUE(DialogUpdates::IsReminderDue(QDateTime(QDate(2026, 3, 5), QTime(9, 0))));

    // This failure comes after a success, so it must also leave the earlier date in place instead
    // of erasing it or writing 2 April.
    server.enqueue(LocalHttpServer::ok("not xml"));
    EXPECT_EQ(DialogUpdates::VerifyLatestVersion(QStringLiteral("1.5"), QDate(2026, 4, 2)), -1);
    EXPECT_EQ(userBinary("URemainderLast"), QByteArray("\x10\x03\x01\0", 4));

    // 1.6 is above 1.5, so the result is 1, and the date moves on to 3 April.
    server.enqueue(LocalHttpServer::ok(answerXml("1.6", "https://example.invalid/x")));
    EXPECT_EQ(DialogUpdates::VerifyLatestVersion(QStringLiteral("1.5"), QDate(2026, 4, 3)), 1);
    EXPECT_EQ(userBinary("URemainderLast"), QByteArray("\x10\x04\x03\0", 4));
    EXPECT_EQ(DialogUpdates::GetReminderInterval(), 3);
    // The shared checker already exists, so the address passed here has no effect and the one from
    // its first use is still in force.
    EXPECT_EQ(CheckUpdate::GetInstance(QStringLiteral("ignored")).GetRequestUrl(),
              sharedServer().url(QStringLiteral("/version")));
}
