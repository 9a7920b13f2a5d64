#pragma once

// One run of a document class's external tool. The Tools menu makes a
// handler, fills in the tool and the document, lets evLoadToolSettings read
// the definition from the registry, calls ExecuteTool and frees it.
//
// A run writes a small shell script into the data folder's Temp/ (change to
// the tool's folder, then the tool's command line) and runs it with `sh`.
// Document names reach that script, so every macro value is quoted for the
// shell: in Params, which is shell text, as one word of plain text wherever
// it stands (quoted where the user wrote no quotes, escaped for the user's
// own quotes where they did); in the path fields as raw text that ends up
// inside the one quoted program word or folder word. The script goes when
// the run ends.
//
// The wait for the tool is a local event loop: the window keeps painting and
// a second tool may run inside the first one's wait. Standard output and
// standard error come through one pipe, in the order written, and go to
// Output in records of at most RecordSize bytes (kind 1), then, when asked
// for, the output file's path (kind 0).

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QProcess;

class TToolHandler : public QObject
{
    Q_OBJECT

public:
    static constexpr int RecordSize = 2400;
    // After SIGTERM a tool's process group has this long to end before SIGKILL.
    static constexpr int KillGraceMs = 2000;

    explicit TToolHandler(QObject* parent = nullptr);
    ~TToolHandler() override;

    // The tool and the document.
    QString ToolName;
    QString DocClass;
    QString DocumentFileName; // empty for an unsaved document

    // The definition, as evLoadToolSettings reads it.
    QString Executable;
    QString Params;
    QString Shortcut;
    QString Directory;
    QString OutputFilePath;
    QString SearchPath;
    bool PromptForParams = false;
    bool BackupAll = false;
    bool CatchOutput = false;
    bool UseOutputFile = false;
    bool RecursiveDirSearch = false;

    // Where the run reports. DataFolder ends in "/" (its Temp/ takes the
    // scripts); ShowMessage shows a refusal (error set: an error message,
    // else information); BeginRun empties the Output panel; Output takes one
    // record; RunningChanged tells whether the run can be cancelled now.
    QString DataFolder;
    std::function<void(const QString& text, bool error)> ShowMessage;
    std::function<void()> BeginRun;
    std::function<void(int kind, const QByteArray& data)> Output;
    std::function<void(bool running)> RunningChanged;

    enum class TQuoting : unsigned char {
        Raw, // the value as it is (path fields)
        Shell, // shell text: each value stays one word of plain text (Params)
    };
    // The field with the file macros replaced: "%File%", "%BaseName%",
    // "%FileDir%", "%Win%", "%System32%", "%ProgFiles%" and, when searchPath
    // is given, "%SearchPath%". A macro counts only when its exact spelling
    // occurs in the field; then each occurrence in any letter case is
    // replaced. One pass from left to right: inserted text is never scanned
    // again.
    static QString ExpandMacros(const QString& field, const QString& fileName, TQuoting quoting,
                                const QString* searchPath = nullptr);
    // The text as one single-quoted word of the POSIX shell.
    static QString ShellQuote(const QString& text);

    // Checks and expands the definition, writes the script, runs it and
    // deletes it. The script's path, or empty when the run was refused (with
    // its message).
    QString Run();
    // Runs a script with sh and delivers its output; returns when the tool
    // has ended (or was stopped).
    void RunBatchFile(const QString& scriptName);
    void ExecuteTool() { Run(); }

    // Ends the running tool's whole process group: SIGTERM, SIGKILL after
    // KillGraceMs. The Output panel is told.
    void Cancel();
    bool Running() const;
    // The process group of the running tool, 0 when none runs.
    qint64 ProcessGroup() const { return m_group; }

    // Stops every running tool (the program closes).
    static void CancelAll();
    // Raised before each script is written; its number is in the name.
    static int RunCounter();

private:
    void Message(const QString& text, bool error);
    void Deliver(QByteArray& pending, bool all);

    QPointer<QProcess> m_process;
    qint64 m_group = 0;
    bool m_cancelled = false;
    bool m_delivered = false;
    QString m_outputFile; // OutputFilePath expanded by Run
};
