#pragma once

#include "core/dispatch/Services.h"

// The desktop's handlers (xdg-open and its kin).
class TDesktopShellService : public IShellService
{
public:
    bool OpenFile(const QString& fileName) override;
    bool OpenFolder(const QString& folder) override;

protected:
    bool DoOpenUrl(const QUrl& url) override;
};
