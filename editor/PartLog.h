#pragma once
// Errors of the editor's gutter, fold bar, ruler and completion popup go to
// the program's error log, like the editor's own; without a logger (a tool
// run) to the console.

#include "core/log/BrnLoggerU.h"

#include <QString>
#include <QtDebug>

#include <exception>

inline void LogPartError(const QString& className, const QString& method, const std::exception& error)
{
    if (BrnLogger)
        BrnLogger->LogException(error, className, method);
    else
        qWarning("%s.%s: %s", qPrintable(className), qPrintable(method), error.what());
}
