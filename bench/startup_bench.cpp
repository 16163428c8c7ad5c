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

int bare()
{
    const QString folder = QCoreApplication::applicationDirPath();
    for (const char *name : {"KVN_KFrManager.so", "KVN_EditEngine.so", "KVN_OCXSlider.so"}) {
        const QByteArray path = QDir(folder).absoluteFilePath(QString::fromLatin1(name)).toLocal8Bit();
        if (!dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL)) {
            std::fprintf(stderr, "cannot load %s\n", path.constData());
            return EXIT_FAILURE;
        }
    }
    QMainWindow window;
    window.resize(925, 572);
    window.show();
    QCoreApplication::processEvents();
    return EXIT_SUCCESS;
}

int app(QApplication &application)
{
    // As the program's own entry point does.
    CSheartailAppApp::PrepareApplication(application);
    CSheartailAppApp theApp;
    theApp.SetArguments({QStringLiteral("clipwright")});
    if (!theApp.InitInstance())
        return EXIT_FAILURE;
    QCoreApplication::processEvents();
    return EXIT_SUCCESS;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 || (std::strcmp(argv[1], "app") != 0 && std::strcmp(argv[1], "bare") != 0)) {
        std::fprintf(stderr, "usage: startup_bench app|bare\n");
        return EXIT_FAILURE;
    }
    QApplication application(argc, argv);
    const int result = std::strcmp(argv[1], "app") == 0 ? app(application) : bare();
    std::fflush(nullptr);
    // The end of the process is not part of the start.
    std::_Exit(result);
}
