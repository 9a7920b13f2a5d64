// Prints the MIME type the desktop's database gives a file name, as a
// program started after an association change sees it.

#include <QCoreApplication>
#include <QMimeDatabase>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QString::fromLocal8Bit(argv[1]), QMimeDatabase::MatchExtension);
    QTextStream(stdout) << type.name() << '\n';
    return 0;
}
