// Entry point of the program: the application object's start-up, the event loop and its exit.
#include "shell/CSheartailAppApp.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    CSheartailAppApp::PrepareApplication(app);
    // The application object, made after the QApplication (its start-up needs the program's folder
    // and makes windows) and destroyed before it, with the windows it owns. The global log and
    // settings store are older than both.
    CSheartailAppApp theApp;
    if (!theApp.InitInstance()) {
        theApp.ExitInstance();
        return EXIT_FAILURE;
    }
    const int loopResult = QApplication::exec();
    const int exitCode = theApp.ExitInstance();
    return loopResult != 0 ? loopResult : exitCode;
}
