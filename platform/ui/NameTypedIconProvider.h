#pragma once

// File icons and type names for the file dialogs and the folder tree, told
// by a file's name alone. The stock provider reads a file's first bytes when
// its name says nothing, and reading a special file that looks like a plain
// one (/proc/kmsg, a pipe under /proc/<pid>/fd) blocks for good. Folders and
// devices are told by their kind, which takes no read either.
//
// Header-only, so that the loadable libraries, which link no widget library
// of ours, use the same one.

#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QMimeType>

class TNameTypedIconProvider : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo& info) const override
    {
        if (!info.isFile())
            return QFileIconProvider::icon(info);
        const QMimeType mime = TypeByName(info);
        QIcon themed = QIcon::fromTheme(mime.iconName());
        if (themed.isNull())
            themed = QIcon::fromTheme(mime.genericIconName());
        return themed.isNull() ? QFileIconProvider::icon(QAbstractFileIconProvider::File) : themed;
    }

    QString type(const QFileInfo& info) const override
    {
        if (!info.isFile())
            return QFileIconProvider::type(info);
        const QMimeType mime = TypeByName(info);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    static QMimeType TypeByName(const QFileInfo& info)
    {
        return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }
};

// One provider per library for every dialog and view, never destroyed: a
// file system model's worker thread may still ask it while its view goes.
inline QAbstractFileIconProvider* NameTypedIconProvider()
{
    static auto* const provider = new TNameTypedIconProvider;
    return provider;
}
