// Entry point of the program: the application object's start-up, the event loop and its exit.
#include "shell/CSheartailAppApp.h"

#include <QApplication>

// The application object, built by the global initialisers after the log.
CSheartailAppApp theApp;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Clipwright"));
    if (!theApp.InitInstance()) {
        theApp.ExitInstance();
        return EXIT_FAILURE;
    }
    const int loopResult = QApplication::exec();
    const int exitCode = theApp.ExitInstance();
    return loopResult != 0 ? loopResult : exitCode;
}
