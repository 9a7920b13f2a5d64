/*
 * Holds the working syntax document of one class while it is edited and carries it back to the
 * running program. Load reads the class's syntax and completion files; the view then changes
 * EditDoc, the ticks and the texts, and ApplySyntax writes ticks and texts into EditDoc, takes its
 * XML as SyntaxXML and hands that to the back channel. Ok runs the same step with the back channel
 * left out, and Close stores the triggers and drops the document. Loading marks values being
 * filled in, PendingChanges an edit that waits for ApplySyntax.
 */
#include "libs/syntaxedit/SyntaxEditModel.h"

#include "core/dispatch/Orvanta_TLB.h"
#include "core/docclasses/FileHandlerU.h"
#include "core/log/BrnLoggerU.h"
#include "core/settings/BrnMemoPrefsU.h"
#include "core/text/CommaText.h"
#include "platform/ini/IniFiles.h"
#include "platform/posix/WholeFile.h"
#include "platform/ui/Dialogs.h"
#include "editor/BrnMemoCCPopup.h"
#include "editor/EditorPartMakers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace {

// Errors raised in the model are logged under the form's class name, not the model's own.
const QString kModelFormClass = QStringLiteral("TSyntaxForm");

class TExtensionPortBackChannel final : public ISyntaxBackChannel
{
public:
    TExtensionPortBackChannel() : m_port(CoBrnExtensionPort::Create()) {}

    void ApplySyntaxChanges(const QString& syntaxXml, const QString& ccTriggers) override
    {
        // Both TBstr temporaries live until the whole call has returned, and a failed HRESULT
        // leaves here as an exception through OleCheck.
        OleCheck(m_port->ApplySyntaxChanges(TBstr(syntaxXml), TBstr(ccTriggers)));
    }

private:
    ComPtr<IBrnExtensionPort> m_port;
};


void LogFailure(const std::exception& error, const QString& method)
{
    if (BrnLogger)
        BrnLogger->LogException(error, kModelFormClass, method);
}

QString ReadCompletionFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("The completion list %1 cannot be read: %2")
                                     .arg(QDir::toNativeSeparators(fileName), file.errorString())
                                     .toStdString());
    return CompletionFileLines(file.readAll()).join(QStringLiteral("\r\n"));
}

// Load calls this with an empty text to create a missing list. Bytes that do not end in a line
// feed get CR LF added, so a last line "abc" is closed like the ones before it.
void WriteCompletionFile(const QString& fileName, const QString& text)
{
    QDir().mkpath(QFileInfo(fileName).path());
    QByteArray bytes = CompletionFileBytes(text);
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes += "\r\n";
    QString reason;
    if (!WriteWholeFile(fileName, bytes, &reason))
        throw std::runtime_error(QStringLiteral("The completion list %1 cannot be written: %2")
                                     .arg(QDir::toNativeSeparators(fileName), reason)
                                     .toStdString());
}

} // namespace

std::unique_ptr<ISyntaxBackChannel> NewExtensionPortBackChannel()
{
    return std::make_unique<TExtensionPortBackChannel>();
}

QStringList SplitCCTriggers(const QString& text)
{
    // A "-" becomes part of "->" just when ">" follows it directly: "-->" gives "-" and "->", and
    // a "-" at the end of the text stands alone.
    QStringList triggers;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'-' && i + 1 < text.size() && text[i + 1] == u'>') {
            triggers << QStringLiteral("->");
            ++i;
        } else {
            triggers << QString(text[i]);
        }
    }
    return triggers;
}

QString SyntaxFormCaption(const QString& className)
{
    return QStringLiteral("Orvanta Syntax Builder - {") + className + QStringLiteral(" Syntax}");
}

// With an empty factory m_backChannel stays null; the model can still load and run Ok, but an
// Apply then ends in the error that ApplySyntax logs.
TSyntaxEditModel::TSyntaxEditModel(TFileHandler& fileHandler, TBrnMemoPrefs& prefs,
                                   std::function<std::unique_ptr<ISyntaxBackChannel>()> makeBackChannel)
    : m_fileHandler(fileHandler), m_prefs(prefs), m_makeBackChannel(std::move(makeBackChannel))
{
    // Made with the form: a program that serves no port makes the first
    // call fail rather than an Apply later.
    if (m_makeBackChannel)
        m_backChannel = m_makeBackChannel();
}

TSyntaxEditModel::~TSyntaxEditModel() = default;

QString TSyntaxEditModel::EditDocXml() const
{
    return EditDoc ? QString::fromUtf8(EditDoc->Document()->Xml()) : QString();
}

void TSyntaxEditModel::ReadDocControls()
{
    const TXMLSyntaxDoc& doc = *EditDoc;
    CodeFoldingTick = ReadOr([&] { return doc.CodeFolding(); }, false);
    URLHighlightingTick = ReadOr([&] { return doc.URLHighlighting(); }, false);
    RegularExpressionsTick = ReadOr([&] { return doc.RegularExpressions(); }, false);
    NumberHighlightingTick = ReadOr([&] { return doc.NumberHighlighting(); }, false);
    // The document counts levels from 1 and the combo from 0: a stored 2 gives index 1, an
    // unreadable level counts as 3 and gives 2, and a stored 9 is clamped to 2.
    HighlightLevelIndex = std::clamp(ReadOr([&] { return doc.HighLightLevel(); }, 3) - 1, 0, 2);
    DelimiterText = doc.Delimiters().DelimiterString();
    // The text that HasUnappliedEdits compares with, so it must be taken again whenever EditDoc is
    // replaced.
    m_baseXml = EditDocXml();
    CurrentKind = 0;
    CurrentSectionIndex = -1;
    CurrentRow = -1;
}

void TSyntaxEditModel::SwitchSyntaxFile(const QString& fileName)
{
    // Loaded into a local first: if this throws, EditDoc, SyntaxFileName and the ticks are still
    // those of the old file.
    TXMLSyntaxDoc doc = LoadSyntaxDoc(fileName);
    EditDoc.reset();
    EditDoc = std::move(doc);
    SyntaxFileName = fileName;
    const bool loading = Loading;
    Loading = true;
    ReadDocControls();
    Loading = loading;
    // SyntaxXML stays as it came: the next apply step finds the difference
    // and the program gets the new definition.
    PendingChanges = false;
}

bool TSyntaxEditModel::HasUnappliedEdits() const
{
    return PendingChanges || (EditDoc && EditDocXml() != m_baseXml);
}

void TSyntaxEditModel::Load()
{
    // The preferences dialog may have changed them since the library loaded;
    // this also drops a value that Apply left in memory before a Cancel.
    m_prefs.LoadFromRegistry();
    m_loadedOverwrite = m_prefs.OverwriteSyntaxSettings;

    PendingChanges = false;
    Loading = true;
    ClassList = FromCommaText(ExtensionList);
    TriggerList = SplitCCTriggers(CCTriggers);
    Cancelled = false;
    Accepted = false;
    XMLChanged = false;
    // The comparison is exact, so a class stored as "html" does not switch HTMLMode on.
    HTMLMode = CurrentSyntax == QLatin1String("HTML") || CurrentSyntax == QLatin1String("XML");
    DataPath = m_fileHandler.DataFolder();

    SyntaxFileName = m_fileHandler.GetSyntaxDocFileName(CurrentSyntax);
    EditDoc.reset();
    EditDoc = LoadSyntaxDoc(SyntaxFileName);
    ReadDocControls();
    // The box means the opposite of the preference: ticked stands for OverwriteSyntaxSettings
    // being false. ApplySyntax turns it round again.
    OverwriteSyntaxSettingsTick = !m_prefs.OverwriteSyntaxSettings;

    TemplateFileName = m_fileHandler.GetTemplateFileName(CurrentSyntax);
    CCFileName = m_fileHandler.GetCCDocFileName(CurrentSyntax);
    // An empty name or a folder cannot hold a list, so the class gets the default
    // "SyntaxDocs/<class>.cc". The name is read back from the handler because the one stored here
    // is relative.
    if (CCFileName.isEmpty() || CCFileName.endsWith(u'/') || QFileInfo(CCFileName).isDir()) {
        m_fileHandler.SetCCDocFileName(CurrentSyntax, QStringLiteral("SyntaxDocs/") + CurrentSyntax + QStringLiteral(".cc"));
        CCFileName = m_fileHandler.GetCCDocFileName(CurrentSyntax);
    }
    if (!QFileInfo::exists(CCFileName))
        WriteCompletionFile(CCFileName, QString());
    CompletionList = ReadCompletionFile(CCFileName);
}

bool TSyntaxEditModel::ApplySyntax()
{
    if (!EditDoc)
        return false;
    try {
        TXMLSyntaxDoc& doc = *EditDoc;
        // The selected tool is stored even when the syntax document has no change, since tools are
        // kept outside it.
        if (StoreSelectedTool)
            StoreSelectedTool();
        // Written before the comparison below, so that a changed level alone makes the XML differ.
        // The other ticks and the delimiters are written inside the branch and depend on
        // PendingChanges to get there.
        doc.SetHighLightLevel(HighlightLevelIndex + 1);
        XMLChanged = EditDocXml() != SyntaxXML;
        if (XMLChanged || PendingChanges) {
            XMLChanged = true;
            PendingChanges = false;
            if (WriteStylingPage)
                WriteStylingPage(doc);
            SaveCodeCompletionTrigger();
            doc.Delimiters().SetDelimiterString(DelimiterText);
            doc.SetCodeFolding(CodeFoldingTick);
            doc.SetURLHighlighting(URLHighlightingTick);
            doc.SetRegularExpressions(RegularExpressionsTick);
            doc.SetNumberHighlighting(NumberHighlightingTick);
            SyntaxXML = EditDocXml();
        }
        // From here on the document counts as applied for HasUnappliedEdits, even if the back
        // channel throws below. A second Apply still sends SyntaxXML, because that call does not
        // depend on XMLChanged.
        m_baseXml = EditDocXml();
        m_prefs.OverwriteSyntaxSettings = !OverwriteSyntaxSettingsTick;
        if (CompletionListTouched) {
            if (TBrnMemoCCPopup* popup = CCPopup())
                popup->ClearItemsClass();
            // The class's own completion file, the one the program reloads;
            // "SyntaxDocs/<class>.cc" is only the default when none is stored.
            try {
                WriteCompletionFile(CCFileName, CompletionList);
            } catch (const std::exception& error) {
                // A list that did not reach its file must not look saved;
                // the definition itself is still applied.
                LogFailure(error, QStringLiteral("ApplySyntax"));
                ShowMessageDlg(QString::fromUtf8(error.what()), mtError, mbOK);
            }
        }
        if (!Accepted) {
            if (!m_backChannel)
                throw std::runtime_error("The program cannot be reached to apply the changes.");
            m_backChannel->ApplySyntaxChanges(SyntaxXML, CCTriggers);
            if (AfterApply)
                AfterApply();
        }
        return true;
    } catch (const std::exception& error) {
        LogFailure(error, QStringLiteral("ApplySyntax"));
        return false;
    }
}

bool TSyntaxEditModel::Ok()
{
    Cancelled = false;
    // Must be set before ApplySyntax, which skips the back channel and AfterApply when it finds
    // Accepted true.
    Accepted = true;
    const bool applied = ApplySyntax();
    // Only the one value this form owns: the rest of the holder may be older
    // than what the preferences dialog stored meanwhile. Unchanged, it is not
    // written at all.
    if (m_prefs.OverwriteSyntaxSettings != m_loadedOverwrite)
        m_prefs.WriteBool(HKEY_CURRENT_USER, kProductKey + QStringLiteral("Application\\EditorPreferences"),
                      QStringLiteral("OverwriteSyntaxSettings"), m_prefs.OverwriteSyntaxSettings);
    return applied;
}

void TSyntaxEditModel::Close()
{
    // Counts the stages so that the log tells where closing failed: 2 for the triggers, 3 for the
    // view's own steps, 4 for letting the document go.
    int step = 1;
    try {
        step = 2;
        SaveCodeCompletionTrigger();
        step = 3;
        if (OnClose)
            OnClose();
        step = 4;
        EditDoc.reset();
    } catch (const std::exception& error) {
        if (BrnLogger)
            BrnLogger->LogError(QString::fromUtf8(error.what()) + QStringLiteral(", Error Index: ") + QString::number(step),
                                ExceptionClassName(error), kModelFormClass, QStringLiteral("FormClose"));
        EditDoc.reset();
    }
}

void TSyntaxEditModel::SaveCodeCompletionTrigger()
{
    if (CurrentSyntax.isEmpty())
        return;
    // Unchanged triggers leave the settings file as it is.
    const QString stored = TIniFile(m_fileHandler.IniFileName())
                               .ReadString(TDocClassStore::TriggerSection(CurrentSyntax), QStringLiteral("Trigers"), QString());
    // ValueExists tells a missing entry from an empty one. Both read as an empty text, so without
    // it an empty trigger list would look stored already and the entry would not be written.
    if (TIniFile(m_fileHandler.IniFileName()).ValueExists(TDocClassStore::TriggerSection(CurrentSyntax), QStringLiteral("Trigers")) &&
        stored == ToCommaText(TriggerList))
        return;
    m_fileHandler.SetCCTriggers(CurrentSyntax, TriggerList);
}
