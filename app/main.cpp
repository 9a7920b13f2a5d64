#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Orvanta"));
    window.resize(800, 480);
    window.show();

    return QApplication::exec();
}
