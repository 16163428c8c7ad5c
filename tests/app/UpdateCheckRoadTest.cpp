#include "AppDriver.h"
#include "DialogInput.h"

#include "about/DialogUpdates.h"
#include "controls/ControlIds.h"

#include "common/LocalHttpServer.h"
#include "common/TestEnv.h"
#include "common/TestFiles.h"
#include "common/Wait.h"

#include "platform/registry/Registry.h"
#include "platform/ui/ModalHook.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

// The update check asked from the menu: one check at a time.

namespace {

using namespace apptest;
using namespace dialoginput;
using clipwright::test::LocalHttpServer;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

// ---- the update check ----

// The machine's settings name the local server as the update address while the object lives.
class UpdateAddress
{
public:
    explicit UpdateAddress(const QString &url)
        : m_user(platform::registry::userHiveFile()), m_machine(platform::registry::machineHiveFile())
    {
        QByteArray hive = clipwright::test::readFile(m_machine);
        const QByteArray key = "[HKEY_LOCAL_MACHINE\\Software\\Clipwright]\n";
        m_ok = hive.contains(key);
        hive.replace(key, key + "\"UpdateURL\"=\"" + url.toUtf8() + "\"\n");
        const QString served = TestEnv::makeTempDir(q("e2e-updates")) + q("/machine.reg");
        clipwright::test::writeFile(served, hive);
        platform::registry::setHiveFiles(m_user, served);
    }
    ~UpdateAddress() { platform::registry::setHiveFiles(m_user, m_machine); }
    bool ok() const { return m_ok; }

private:
    QString m_user, m_machine;
    bool m_ok = false;
};

// One check at a time: while one waits, Help > Check for updates... is greyed; closing the main
// window meanwhile ends the wait and shows nothing.
TEST(EndToEndUpdateCheck, OneCheckAtATime)
{
    struct Row
    {
        const char *name;
        bool closeMainWindow;
    };
    const Row rows[] = {{"chosen again", false}, {"main window closed", true}};
    // One server for the run: the first check's address is the one every later check asks.
    clipwright::test::LocalHttpServer server;
    UpdateAddress address(server.url(q("/version")));
    ASSERT_TRUE(address.ok());
    qsizetype connections = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        LocalHttpServer::Answer held = LocalHttpServer::ok(versionAnswer(q("99.0")));
        held.hold = true;
        server.enqueue(held);

        platform::ui::ModalScript script;
        script.answerDialog(DialogUpdates::kTemplateId, IDCANCEL).persistent();
        auto program = std::make_unique<Program>(QStringList{q("clipwright")});
        ASSERT_TRUE(program->started());
        bool greyed = false;
        bool waited = false;
        QPointer<QWidget> frame(program->frame());
        // What the user does while the check waits (the wait serves these).
        QTimer::singleShot(0, [&] {
            waited = waitFor([&] { return server.requests().size() == connections + 1; }, kWait, "the query asked");
            greyed = !chooseMenuItem(frame, controls::kCmdCheckForUpdates);
            if (row.closeMainWindow)
                frame->close();
            server.release();
        });
        ASSERT_TRUE(chooseMenuItem(*program, controls::kCmdCheckForUpdates));
        EXPECT_TRUE(waited);
        EXPECT_TRUE(greyed) << "the item is greyed while the check waits";
        EXPECT_TRUE(waitFor([&] { return program->idle(); }, kWait, "the program idle"));
        EXPECT_EQ(server.requests().size(), connections + 1) << "one query";
        connections = server.requests().size();
        const auto updates = std::count_if(script.asked().begin(), script.asked().end(), [](const auto &r) {
            return r.kind == platform::ui::ModalRequest::Kind::Dialog && r.dialogId == DialogUpdates::kTemplateId;
        });
        EXPECT_EQ(updates, row.closeMainWindow ? 0 : 1) << askedText(script);
        program.reset();
    }
}

} // namespace
