#include "app/extport/DispatcherExtensionHost.h"

#include "app/commands/DocumentRoutines.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "editor/BrnCustomMemo.h"
#include "platform/codepage/CodePage.h"
#include "platform/memo/PlusMemo.h"

int TDispatcherExtensionHost::HandleEvent(QObject* sender, TEventId id, const TMainArgs& args)
{
    return m_dispatcher.HandleEvent(sender, id, args);
}

int TDispatcherExtensionHost::HandleViewEvent(QObject* sender, TEventId id, const TViewArgs& args)
{
    return m_dispatcher.HandleViewEvent(sender, id, args);
}

int TDispatcherExtensionHost::HandleExtensionEvent(QObject* sender, TEventId id, QString& out, const TExtArgs& args)
{
    return m_dispatcher.HandleExtensionEvent(sender, id, out, args);
}

std::optional<QString> TDispatcherExtensionHost::EditorText()
{
    TBrnCustomMemo* editor = TargetMemo(m_dispatcher, nullptr);
    if (!editor)
        return std::nullopt;
    // The whole text at once: reading paragraph by paragraph copies far more
    // on a large document.
    QString text = editor->Memo().Text();
    const QString lineBreak = editor->Memo().LineBreakText();
    if (!lineBreak.isEmpty() && lineBreak != QStringLiteral("\n"))
        text.replace(lineBreak, QStringLiteral("\n"));
    return text;
}

QObject* TDispatcherExtensionHost::ReplaceEditorText(QByteArrayView lines)
{
    TBrnCustomMemo* editor = TargetMemo(m_dispatcher, nullptr);
    if (!editor)
        return nullptr;
    TCustomPlusMemo& memo = editor->Memo();
    // Decoded straight into the editor's blocks; the old text goes to the
    // undo step as it is.
    TPlusDocument& document = memo.Document();
    TParagraphBuffer text = TParagraphBuilder::Build(lines, TCodePage::System(), document.TextBuildOptions());
    memo.BeginUpdate();
    {
        TFinally end([&memo] { memo.EndUpdate(); });
        document.SetText(std::move(text));
    }
    // After the update has ended, when the editor has heard of the change:
    // the text came from outside as the document's content and counts as
    // unmodified, though the change count moved on. The modified mark the
    // change put up stays flagged as shown, so that the caption update that
    // follows takes it down again.
    editor->MarkSaved();
    editor->SetLineCounts();
    return SenderOf(editor);
}
