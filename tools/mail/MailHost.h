#pragma once

// What the mail strip needs of the program around it: the current document,
// the temporary folder, the dispatcher's events and the Output panel. Each
// call answers harmlessly while the program cannot serve it.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// The current editor page's document as the mail takes it.
struct TMailDocument
{
    QString FileName; // empty for a document never saved
    QString Text; // the whole text
    bool Modified = false;
    QString DefaultExt; // of its document class, with the dot (".txt")
    QString Caption; // the current tab's caption
    int Index = -1; // among AllDocuments, for SaveDocumentCopyAt
};

class IMailHost
{
public:
    virtual ~IMailHost() = default;
    // Whether any document page is open.
    virtual bool HasPages() = 0;
    // The current page's document; nothing when it is not an editor page.
    virtual std::optional<TMailDocument> CurrentDocument() = 0;
    // The current page's editor writes its text to the file, in its
    // encoding; returns once the editor is no longer busy. False when the
    // editor went away or the file could not be written (with the reason).
    virtual bool SaveDocumentCopy(const QString& fileName, QString& reason) = 0;
    // Every editor page's document, in the tabs' order, each with its Index;
    // and the copy of one of them, as SaveDocumentCopy writes the current one.
    virtual QList<TMailDocument> AllDocuments() { return {}; }
    virtual bool SaveDocumentCopyAt(int /*index*/, const QString& /*fileName*/, QString& /*reason*/) { return false; }
    // The temporary folder (ending in "/"), made when missing; empty when it
    // could not be made.
    virtual QString TempFolder() = 0;
    // The file goes when the program ends.
    virtual void AddTempFile(const QString& fileName) = 0;
    virtual QDateTime Now() { return QDateTime::currentDateTime(); }
    virtual void SetStatusText(const QString&) {}
    // The current capture, or all of them, as attachments.
    virtual void MailImage() {}
    virtual void MailImages() {}
    // The program's open dialog on "All files"; nothing when cancelled.
    virtual QStringList ChooseAttachments() = 0;
    virtual void FocusEditor() {}
    // The Output panel: shown with the caption and the text, then added to.
    virtual void ShowOutput(const QString& /*caption*/, const QString& /*text*/) {}
    virtual void AppendOutput(const QString&) {}
    virtual void LogError(const QString& /*method*/, const QString& /*message*/) {}
    // The main window, whose drawing the update lock holds.
    virtual QWidget* Window() { return nullptr; }
};
