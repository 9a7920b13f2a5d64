/*
 * Hands URLs, files and folders to the desktop through QDesktopServices, after checking that a
 * path exists and is of the expected kind.
 */
#include "app/dispatch/DesktopShellService.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

bool TDesktopShellService::DoOpenUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

bool TDesktopShellService::OpenFile(const QString& fileName)
{
    if (!QFileInfo(fileName).isFile())
        return false;
    // Made absolute because a relative path would give a relative URL, which names no definite
    // file.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()));
}

bool TDesktopShellService::OpenFolder(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath()));
}
