/*
 * Checks a URL's scheme against the caller's list before the virtual DoOpenUrl runs, so OpenUrl
 * passes no refused URL to the implementation.
 */
#include "core/dispatch/Services.h"

#include <QUrl>

bool IsUrlSchemeAllowed(const QUrl& url, const QStringList& allowedSchemes)
{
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
