#pragma once

// The zip writer behind the dialog library's three zip calls: open or create
// an archive, add files by name or mask, write it.

#include <QString>

#include <memory>

struct zip;

class TZipWriter
{
public:
    // Opens the archive, creating it when the file does not exist. Throws
    // std::runtime_error with the reason when the file exists and is not a
    // zip archive, or cannot be opened; nothing is kept open then.
    TZipWriter(const QString& fileName, bool stripPath);
    // An archive still open is discarded unwritten.
    ~TZipWriter();
    TZipWriter(const TZipWriter&) = delete;
    TZipWriter& operator=(const TZipWriter&) = delete;

    // Adds the entries of a comma text: file names, or masks with "*" or "?"
    // in their last part (the regular files of that folder, no dot-files).
    // An entry whose name is already in the archive is skipped. False at the
    // first named entry that is not an existing regular file, or whose name
    // would leave the archive's folder; the entries before it stay.
    bool Add(const QString& commaText);

    // Writes and closes the archive; false when writing failed (Error() says
    // why), the old archive then as it was. The writer is closed afterwards
    // in every case.
    bool End();
    QString Error() const { return m_error; }

    // The name a file is stored under: the bare file name, or the cleaned
    // path without its leading "/"; empty when that name would be absolute
    // or climb out with "..".
    static QString EntryName(const QString& path, bool stripPath);

    // Whether a file name matches a mask of "*" and "?" (exact case); "*.*"
    // matches every name.
    static bool MatchesMask(const QString& name, const QString& mask);

private:
    bool AddFile(const QString& path);

    QString m_fileName;
    bool m_stripPath;
    zip* m_archive = nullptr;
    QString m_error;
};
