#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The data folder's layout and its seeding. A fresh data folder gets its
// sub-folders and a copy of the files the program ships in data/: the syntax
// definitions and their template, the HTML colour list, the licence text and
// the help pages. The shipped files live beside the program, in
// <program folder>/data/ (the build copies them to build/bin/data/).
//
// A file that is already in the data folder is never overwritten, and a file
// is copied under a temporary name and put in place whole, so an interrupted
// start never leaves half a file behind. The one exception is a file that is
// byte for byte one an earlier release shipped and this release ships changed:
// nobody edited it, so it is renewed (put in place whole, the same way).

// The sub-folders every data folder has.
QStringList DataSubFolders();

// Where the shipped files are: <program folder>/data/.
QString DataSeedFolder();

enum class TSeedMode {
    FreshOnly, // copy the shipped files only into an empty or new data folder
    MissingFiles, // copy every shipped file the data folder lacks
};

struct TSeedReport
{
    bool Ok = true;
    // What went wrong, in words for the user; empty when all went well.
    QString Message;
    // The files copied, relative to the data folder.
    QStringList Copied;
    // The files of an earlier release replaced by this release's, relative to
    // the data folder.
    QStringList Renewed;
};

// A file as an earlier release shipped it: its place below the data folder
// and the SHA-256 of its bytes, in hex.
struct TEarlierShippedFile
{
    const char* Path;
    const char* Sha256;
};

// The shipped files that changed since an earlier release, as they were.
const std::vector<TEarlierShippedFile>& EarlierShippedFiles();

// Makes sure the data folder and its sub-folders exist and, as the mode says,
// copies the shipped files into it; then renews every file that is still one
// of earlier (as it was shipped) where the seed folder has another. Never
// throws; a data folder that cannot be created or written, or a missing seed
// folder, gives Ok false and a message.
TSeedReport SeedDataFolder(const QString& dataFolder, const QString& seedFolder,
                           TSeedMode mode = TSeedMode::FreshOnly,
                           const std::vector<TEarlierShippedFile>& earlier = EarlierShippedFiles());
