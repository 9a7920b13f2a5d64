/*
 * Swaps the two folder variables of the environment for fresh temporary folders and restores them
 * on destruction, and reads and writes small files for tests.
 */
#include "support/TempFolders.h"

#include <QDir>
#include <QFile>

// The flags are kept beside the values because qgetenv gives an empty array both for an empty
// variable and for one not set.
TTempFolders::TTempFolders()
    : m_dir(QDir::tempPath() + QStringLiteral("/orvanta-test-XXXXXX")),
      m_oldConfig(qgetenv("ORVANTA_CONFIG_DIR")), m_oldData(qgetenv("ORVANTA_DATA_DIR")),
      m_hadConfig(qEnvironmentVariableIsSet("ORVANTA_CONFIG_DIR")),
      m_hadData(qEnvironmentVariableIsSet("ORVANTA_DATA_DIR"))
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    QDir root(m_dir.path());
    root.mkpath(QStringLiteral("config"));
    root.mkpath(QStringLiteral("data"));
    m_config = root.filePath(QStringLiteral("config")) + u'/';
    m_data = root.filePath(QStringLiteral("data")) + u'/';
    qputenv("ORVANTA_CONFIG_DIR", QFile::encodeName(m_config));
    qputenv("ORVANTA_DATA_DIR", QFile::encodeName(m_data));
}

TTempFolders::~TTempFolders()
{
    if (m_hadConfig)
        qputenv("ORVANTA_CONFIG_DIR", m_oldConfig);
    else
        qunsetenv("ORVANTA_CONFIG_DIR");
    if (m_hadData)
        qputenv("ORVANTA_DATA_DIR", m_oldData);
    else
        qunsetenv("ORVANTA_DATA_DIR");
}

QString WriteTestFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as a failure too. ADD_FAILURE does not stop the test, so the path is
    // returned regardless.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

QByteArray ReadTestFile(const QString& path)
{
    QFile file(path);
    // An empty file and an unreadable one look the same to the caller.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
