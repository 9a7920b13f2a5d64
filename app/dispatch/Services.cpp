/*
 * Hands URLs, files and folders to the desktop: a URL gets as far as DoOpenUrl only when its
 * scheme is in the caller's list, a path only when it exists as the kind asked for.
 */
#include "app/dispatch/Services.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

bool IsUrlSchemeAllowed(const QUrl& url, const QStringList& allowedSchemes)
{
    // Relative text such as "notes.txt" can be a valid URL without a scheme; it is refused here.
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    return allowedSchemes.contains(url.scheme(), Qt::CaseInsensitive);
}

bool IShellService::OpenUrl(const QUrl& url, const QStringList& allowedSchemes)
{
    if (!IsUrlSchemeAllowed(url, allowedSchemes))
        return false;
    return DoOpenUrl(url);
}

bool TDesktopShellService::DoOpenUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

bool TDesktopShellService::OpenFile(const QString& fileName)
{
    if (!QFileInfo(fileName).isFile())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()));
}

bool TDesktopShellService::OpenFolder(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath()));
}
