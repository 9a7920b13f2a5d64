#pragma once

// What the extension port needs of the program: the dispatcher's entry points
// and the current editor's text. The program's host goes through the
// dispatcher and the page collection; tests put in a fake.

#include "core/dispatch/EventArgs.h"
#include "core/dispatch/EventIds.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

class QObject;

class IExtensionHost
{
public:
    virtual ~IExtensionHost() = default;

    virtual int HandleEvent(QObject* sender, TEventId id, const TMainArgs& args) = 0;
    virtual int HandleViewEvent(QObject* sender, TEventId id, const TViewArgs& args) = 0;
    virtual int HandleExtensionEvent(QObject* sender, TEventId id, QString& out, const TExtArgs& args) = 0;

    // The text of the current page's focused editor, paragraphs joined by
    // "\n"; nothing when the current page has no editor.
    virtual std::optional<QString> EditorText() = 0;
    // Replaces that editor's whole text in one step by lines, a text in the
    // system code page with line breaks CR LF, LF or CR (as DocLinesContent
    // gives it), and leaves the document unmodified, its line counts shown
    // again. Returns the editor (as the Sender commands take), nullptr when
    // there is none and nothing changed.
    virtual QObject* ReplaceEditorText(QByteArrayView lines) = 0;
};

// The host the port objects of this process forward to; nullptr when none is
// set (the port then fails every call).
IExtensionHost* ExtensionHost();
void SetExtensionHost(IExtensionHost* host);
