// Entry point of the program: a Qt application with the main window.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Clipwright"));

    // The file named on the command line is only remembered until the application object exists.
    const QStringList args = QApplication::arguments();
    const QString fileToOpen = args.size() > 1 ? args.last() : QString();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Clipwright"));
    auto *label = new QLabel(fileToOpen.isEmpty() ? QString() : fileToOpen, &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(960, 600);
    window.show();
    return QApplication::exec();
}
