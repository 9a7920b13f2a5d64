#pragma once

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>


// Points ORVANTA_CONFIG_DIR and ORVANTA_DATA_DIR at fresh folders inside a
// temporary folder and puts the previous values back when it goes.
class TTempFolders
{
public:
    TTempFolders();
    ~TTempFolders();

    QString Root() const { return m_dir.path(); }
    QString ConfigDir() const { return m_config; } // with a trailing "/"
    QString DataDir() const { return m_data; } // with a trailing "/"

    // A path inside the temporary folder.
    QString Path(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_config;
    QString m_data;
    QByteArray m_oldConfig;
    QByteArray m_oldData;
    bool m_hadConfig;
    bool m_hadData;
};

// Writes the bytes into the file and returns its path; the test fails when
// the file cannot be written.
QString WriteTestFile(const QString& path, const QByteArray& bytes);
// The file's bytes; empty when it cannot be read.
QByteArray ReadTestFile(const QString& path);

// Sets (or with unset, removes) an environment variable for as long as it
// lives, then puts back the value it had (or none).
class TScopedEnv
{
public:
    TScopedEnv(const char* name, const QByteArray& value, bool unset = false)
        : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        unset ? qunsetenv(name) : qputenv(name, value);
    }
    ~TScopedEnv() { m_had ? qputenv(m_name, m_old) : qunsetenv(m_name); }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

// Gives every test its own config and data folder. They are set up when the
// fixture is constructed, so members of a derived fixture already see them.
class TempFoldersTest : public ::testing::Test
{
protected:
    const TTempFolders& Folders() const { return m_folders; }

private:
    TTempFolders m_folders;
};
