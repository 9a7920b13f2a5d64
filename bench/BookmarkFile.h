#pragma once

// A bookmark file as a heavy user has one: a section per document, named by
// its full path, with ten bookmarks each.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

inline QString BookmarkedFileName(int i)
{
    return QStringLiteral("/home/user/projects/module%1/source_file_%2.cpp").arg(i / 100).arg(i);
}

// Bookmark n of every file sits on line n * 9 + 3 of a text whose lines are
// 42 units apart (40 characters and a CR LF break).
inline QByteArray BookmarkFileBytes(int files)
{
    QByteArray bytes;
    for (int i = 0; i < files; ++i) {
        bytes += '[' + BookmarkedFileName(i).toUtf8() + "]\n";
        for (int n = 0; n < 10; ++n) {
            const int line = n * 9 + 3;
            bytes += QByteArray::number(n) + '=' + QByteArray::number(line) + ':' + QByteArray::number(line * 42 + 4) +
                     ":4:05032024;statement_" + QByteArray::number(line) + "(argument, other);\n";
        }
    }
    return bytes;
}

inline void WriteBenchFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}
