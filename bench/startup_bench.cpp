// Start-up driver of bench/startup.sh. "app": the program's start-up up to the end of the main
// view's first update (the look applied, the window shown, the components loaded). "bare": a Qt
// program that loads the same component modules from the program's folder and shows a
// QMainWindow. Either way the process ends at once afterwards, so that only the start is timed
// (by the script, around the process).
#include "shell/CSheartailAppApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMainWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>

namespace {

// Ends the process at once, with the windows and the application object still alive: their
// destruction is not part of the start.
[[noreturn]] void finish(int result)
{
    std::fflush(nullptr);
    std::_Exit(result);
}

[[noreturn]] void bare()
{
    const QString folder = QCoreApplication::applicationDirPath();
    for (const char *name : {"KVN_KFrManager.so", "KVN_EditEngine.so", "KVN_OCXSlider.so"}) {
        const QByteArray path = QDir(folder).absoluteFilePath(QString::fromLatin1(name)).toLocal8Bit();
        if (!dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL)) {
            std::fprintf(stderr, "cannot load %s\n", path.constData());
            finish(EXIT_FAILURE);
        }
    }
    QMainWindow window;
    window.resize(925, 572);
    window.show();
    QCoreApplication::processEvents();
    finish(EXIT_SUCCESS);
}

[[noreturn]] void app(QApplication &application)
{
    // As the program's own entry point does.
    CSheartailAppApp::PrepareApplication(application);
    CSheartailAppApp theApp;
    theApp.SetArguments({QStringLiteral("clipwright")});
    if (!theApp.InitInstance())
        finish(EXIT_FAILURE);
    QCoreApplication::processEvents();
    finish(EXIT_SUCCESS);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 || (std::strcmp(argv[1], "app") != 0 && std::strcmp(argv[1], "bare") != 0)) {
        std::fprintf(stderr, "usage: startup_bench app|bare\n");
        return EXIT_FAILURE;
    }
    QApplication application(argc, argv);
    if (std::strcmp(argv[1], "app") == 0)
        app(application);
    bare();
}
