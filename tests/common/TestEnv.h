#pragma once

#include <QString>

namespace clipwright::test {

// The test process's private home: HOME and XDG_* point into a fresh temporary folder that is
// removed when the process ends, so no test reads or writes a real user's settings.
// Set up once by the shared test main before the application object exists.
class TestEnv
{
public:
    static void setUp();
    static void tearDown();
    // Points HOME and XDG_* at a new empty home and removes the previous one, for programs whose
    // tests each start from nothing the tests before them left (app tests, run in one process).
    static void renewHome();

    // The temporary home folder in use.
    static QString home();
    // A new empty folder under the temporary home, unique per call.
    static QString makeTempDir(const QString &hint = QString());
    // Folder of the generated media fixtures (CLIPWRIGHT_FIXTURES), or empty when not set.
    static QString fixtureDir();
    // Full path of one generated media fixture.
    static QString fixture(const QString &name);
    // The folder beside the program in the build tree; fixed at build time, so that a test program
    // started by hand finds it too.
    static QString binDir();
    // The source tree, fixed at build time.
    static QString sourceDir();
};

} // namespace clipwright::test
