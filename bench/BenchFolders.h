#pragma once

// A benchmark's editors read their preferences and data folder: point both at
// a temporary folder, never the user's, and run offscreen unless told.

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

inline void UseBenchFolders(const QTemporaryDir& folders)
{
    qputenv("ORVANTA_CONFIG_DIR", QFile::encodeName(folders.filePath(QStringLiteral("config"))));
    qputenv("ORVANTA_DATA_DIR", QFile::encodeName(folders.filePath(QStringLiteral("data"))));
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
