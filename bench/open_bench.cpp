// Driver of bench/open_for_editing.sh: starts the program headless (its main view with the engine,
// the timeline control and the key-frame manager), then times opening one file for editing, from
// LoadMediaFile until the editing player holds the paused first frame. Prints the milliseconds.
#include "shell/CSheartailAppApp.h"
#include "shell/CSheartailAppView.h"

#include "platform/ui/MessageLoop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: open_bench FILE\n");
        return EXIT_FAILURE;
    }
    QApplication application(argc, argv);
    CSheartailAppApp theApp;
    theApp.SetArguments({QStringLiteral("clipwright")});
    if (!theApp.InitInstance())
        return EXIT_FAILURE;
    auto *view = dynamic_cast<CSheartailAppView *>(theApp.GetMainView());
    if (!view)
        return EXIT_FAILURE;
    QCoreApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    if (view->LoadMediaFile(QString::fromLocal8Bit(argv[1]), QString()) == 0) {
        std::fprintf(stderr, "not loaded\n");
        return EXIT_FAILURE;
    }
    const bool paused = platform::ui::WaitPumping(
        [view] { return view->GetEditingPlayerAdv() && view->GetEditingPlayerAdv()->GetState(0) == 1; }, 10000);
    const qint64 elapsed = timer.elapsed();
    if (!paused) {
        std::fprintf(stderr, "the first frame never showed\n");
        return EXIT_FAILURE;
    }
    std::printf("%lld\n", static_cast<long long>(elapsed));
    std::fflush(nullptr);
    std::_Exit(EXIT_SUCCESS);
}
