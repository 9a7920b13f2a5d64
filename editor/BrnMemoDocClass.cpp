// The editor's document class: its syntax definition, styling, word
// delimiters and code-completion triggers.

#include "editor/BrnCustomMemo.h"
#include "editor/EditorPrefs.h"

#include "core/docclasses/BrnMemoFileHandlerU.h"
#include "core/routines/BrnRoutines.h"
#include "core/settings/SharedUnitsBuild.h"
#include "core/text/CommaText.h"
#include "platform/codepage/CodePage.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {


// The definitions write system colours as $80000000 plus the index; the memo
// takes them as $FF000000 plus the index.
TPlusColor SyntaxColor(int value)
{
    // Compared as unsigned bits because a system colour such as $80000005 is negative as an int;
    // it becomes $FF000005. A plain colour such as $00808080 has another top byte and passes
    // through unchanged.
    const std::uint32_t bits = std::uint32_t(value);
    if ((bits & 0xFF000000u) == 0x80000000u)
        return TPlusColor(0xFF000000u | (bits & 0xFFFFFFu));
    return value;
}

// The document-class store the program has, or one of this call's own.
class TFileHandlerUse
{
public:
    // The store of this call's own is built when the program has none. It lives as long as this
    // object, so a reference taken through it must not be kept. In TFileHandlerUse()->Call(...)
    // the temporary lasts to the end of the full expression, which covers the call.
    TFileHandlerUse()
    {
        if (!MemoFileHandler)
            m_own.emplace();
    }
    const TBrnMemoFileHandler& operator*() const { return m_own ? *m_own : *MemoFileHandler; }
    const TBrnMemoFileHandler* operator->() const { return &**this; }

private:
    std::optional<TBrnMemoFileHandler> m_own;
};

bool IsMarkupClass(const QString& docClass)
{
    return docClass.compare(QLatin1String("HTML"), Qt::CaseInsensitive) == 0 ||
           docClass.compare(QLatin1String("XML"), Qt::CaseInsensitive) == 0;
}

bool IsPunctuation(char16_t key)
{
    // The four ranges are the printable ASCII characters that are neither letters, digits nor the
    // space. Control characters and codes above 126 give false, so accented letters do not count
    // as punctuation.
    return (key >= 33 && key <= 47) || (key >= 58 && key <= 64) || (key >= 91 && key <= 96) ||
           (key >= 123 && key <= 126);
}

QString VersionOf(const TXMLSyntaxDoc& doc)
{
    return ReadOr([&] { return doc.Version(); }, QString());
}

} // namespace

// Reads a delimiter string in which "#" and up to three decimal digits give a character code, and
// any other character stands for itself. "#9;" gives the codes 9 and 59. An empty text gives an
// empty set.
TPlusCharSet ParseDelimiters(QStringView text, TPlusTextKind kind)
{
    TPlusCharSet set;
    const TCodePage& codePage = TCodePage::System();
    auto add = [&](QChar c) {
        // The set is indexed by byte in an Ansi memo, so a literal character goes through the
        // system code page first, and one without a byte there is dropped. In the other kinds the
        // Unicode value is the index, and characters from 256 up are dropped. Codes written with
        // "#" skip this step and are taken as numbers.
        if (kind == TPlusTextKind::Ansi) {
            const int byte = codePage.FromUnicode(c.unicode());
            if (byte >= 0)
                set.Include(unsigned(byte));
        } else if (c.unicode() < 256) {
            set.Include(c.unicode());
        }
    };
    auto isDigit = [&](qsizetype i) { return i < text.size() && text[i] >= u'0' && text[i] <= u'9'; };
    for (qsizetype i = 0; i < text.size();) {
        // A "#" with no digit after it, also at the end of the text, falls to the other branch and
        // is a delimiter itself.
        if (text[i] == u'#' && isDigit(i + 1)) {
            // The digit after "#" and at most two more make the code.
            unsigned code = text[i + 1].unicode() - u'0';
            qsizetype next = i + 2;
            // Stops after three digits in all: "#1234" gives code 123 and then the literal
            // character "4".
            for (int more = 0; more < 2 && isDigit(next); ++more, ++next)
                code = code * 10 + (text[next].unicode() - u'0');
            // The remainder keeps the code within the set's 0 to 255; "#300" gives 300 - 256 = 44.
            set.Include(code % 256);
            i = next;
        } else {
            add(text[i]);
            ++i;
        }
    }
    return set;
}

// ---------------------------------------------------------------------------
// Binding

void TBrnCustomMemo::SetDocClass(const QString& requested)
{
    const QString className = requested.isEmpty() ? QStringLiteral("TXT") : requested;
    try {
        // The old definition is dropped before the new one is looked for, so a failure further
        // down cannot leave the previous class's syntax bound. Until a new one is set SyntaxDoc is
        // empty, which is why the other methods test it first.
        SubSyntaxDoc.reset();
        SyntaxDoc.reset();
        m_syntaxObject.reset();

        if (const TXMLSyntaxObjectPtr cached = SyntaxCache().FindSyntaxObject(className)) {
            SyntaxDoc = cached->Doc;
            m_syntaxObject = cached;
            FinishDocClass(className);
            return;
        }

        const TFileHandlerUse handler;
        const QString fileName = handler->GetSyntaxDocFileName(className);
        if (QFileInfo::exists(fileName)) {
            TXMLSyntaxDoc doc = NewSyntaxDoc();
            try {
                doc = LoadSyntaxDoc(fileName);
            } catch (const ESyntaxDocError& error) {
                // A definition that cannot be read is neither used nor ever
                // written over: the document shows as plain text.
                LogError(error, QStringLiteral("SetDocClass"));
                ShowMessageDlg(QStringLiteral("The syntax definition of the document class \"%1\" cannot be read:\n%2\n\n"
                                              "The document is shown without highlighting.")
                                   .arg(className, QString::fromLocal8Bit(error.what())),
                               mtWarning, mbOK);
                BindEmptySyntaxDoc(className);
                return;
            }
            const TXMLSyntaxObjectPtr object = std::make_shared<TXMLSyntaxObject>(className, doc, fileName);
            SyntaxDoc = doc;
            m_syntaxObject = object;
            // A definition of another version is reported but still used.
            if (VersionOf(doc) != QLatin1String(SyntaxDocVersion))
                Fire(OnFileProblem, "OnFileProblem", this, int(fpSyntaxVersion));
            // Reached only after the file has been read, so a definition that failed to load is
            // not cached and a later call tries the file again.
            SyntaxCache().Add(object);
            // Needs SyntaxDoc, from which it reads the sub highlighter's name. It runs before
            // FinishDocClass so that OnDocClassChange handlers find the sub definition already
            // loaded.
            SetSubHighlighter();
            FinishDocClass(className);
            return;
        }

        TXMLSyntaxDoc doc = NewSyntaxDoc();
        if (handler->LoadSyntaxTemplate(doc)) {
            // The template takes the requested class's name before it is saved, so the new file
            // names its own class. If the save fails with ESyntaxDocError this is logged, and the
            // editor goes on with the definition in memory.
            doc.SetSyntaxName(className);
            try {
                QDir().mkpath(QFileInfo(fileName).path());
                doc.Document()->SaveToFile(fileName);
            } catch (const ESyntaxDocError& error) {
                LogError(error, QStringLiteral("SetDocClass"));
            }
            // Not kept for the class: the next editor of the class reads the new file.
            SyntaxDoc = doc;
            m_syntaxObject = std::make_shared<TXMLSyntaxObject>(className, doc, fileName);
            FinishDocClass(className);
            return;
        }

        // Neither the definition nor the template: the program goes on, the
        // document shows as plain text.
        Fire(OnFileProblem, "OnFileProblem", this, int(fpNoSyntaxFile));
        ReportMissingSyntax(className, fileName);
        BindEmptySyntaxDoc(className);
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("SetDocClass"));
    }
}

void TBrnCustomMemo::FinishDocClass(const QString& className)
{
    // The name inside the definition wins over the requested one. A request for "pas" whose
    // definition says "PAS" sets DocClass to "PAS", which matters because some later tests, such
    // as those for "PAS" and "C++", are case-sensitive.
    const QString syntaxName = ReadOr([&] { return SyntaxDoc->SyntaxName(); }, QString());
    if (!syntaxName.isEmpty()) {
        DocClass = syntaxName;
    } else {
        DocClass = className;
        // An unnamed definition takes the class name too; otherwise WriteBackSyntaxDoc, which
        // compares the definition's name with DocClass, would refuse to save it.
        SyntaxDoc->SetSyntaxName(className);
    }
    HighlightLevel = ReadOr([&] { return SyntaxDoc->HighLightLevel(); }, HighlightLevel);
    if (CollapseHandler) {
        // Removed first whatever the new class wants: the handler may still be attached from the
        // previous class, and it goes back only if the new class folds code and the memo does not
        // wrap words.
        m_memo.RemoveCollapseHandler(&CollapseHandler->Handler());
        if (HasCodeFolding() && !m_memo.WordWrap())
            m_memo.AddCollapseHandler(&CollapseHandler->Handler());
        CollapseHandler->SetMaxLevel(1);
        const int color = ReadOr([&] { return SyntaxDoc->SyntaxMemoStyling().CodeFolding().Color().FGColor(); },
                                 int(0x808080));
        CollapseHandler->SetBarPen(10, SyntaxColor(color));
    }
    // Fired last, so that handlers see the final DocClass, highlight level and folding state.
    Fire(OnDocClassChange, "OnDocClassChange", this);
}

void TBrnCustomMemo::BindEmptySyntaxDoc(const QString& className)
{
    // Readers find an empty definition rather than none. It is not kept for
    // the class and never written to a file.
    TXMLSyntaxDoc doc = NewSyntaxDoc();
    doc.SetSyntaxName(className);
    // Comes after SetSyntaxName so that naming the definition does not leave it marked as changed.
    doc.Document()->SetChanged(false);
    SyntaxDoc = doc;
    // Without a syntax object WriteBackSyntaxDoc returns at its first test, and TStylingSteps logs
    // nothing.
    m_syntaxObject.reset();
    DocClass = className;
    if (CollapseHandler)
        m_memo.RemoveCollapseHandler(&CollapseHandler->Handler());
    Fire(OnDocClassChange, "OnDocClassChange", this);
}

void TBrnCustomMemo::ReportMissingSyntax(const QString& className, const QString& fileName)
{
    const QString message =
        QStringLiteral("The syntax definition of the document class \"%1\" was not found (%2), and there is no "
                       "template to make it from.\n\nThe document is shown without highlighting.")
            .arg(className, QDir::toNativeSeparators(fileName));
    LogError(message, QStringLiteral("SetDocClass"));
    // Once for each class in a run: every page of the class would ask again.
    static QSet<QString> reported;
    // The upper-case key makes "pas" and "PAS" one class. The set is shared by all editors, while
    // the log entry above is written on every call.
    if (reported.contains(className.toUpper()))
        return;
    // Recorded before the dialog opens, so a second report of the class that arrives while it is
    // up does not open another.
    reported.insert(className.toUpper());
    ShowMessageDlg(message, mtWarning, mbOK);
}

void TBrnCustomMemo::WriteBackSyntaxDoc()
{
    // Uses the program's own store and not TFileHandlerUse: without that store nothing is written
    // back.
    if (!MemoFileHandler || !SyntaxDoc || !m_syntaxObject)
        return;
    try {
        const QString fileName = MemoFileHandler->GetSyntaxDocFileName(DocClass);
        // A definition file deleted since it was read is not created again.
        if (!QFileInfo::exists(fileName))
            return;
        if (ReadOr([&] { return SyntaxDoc->SyntaxName(); }, QString()).compare(DocClass, Qt::CaseInsensitive) != 0)
            return;
        // Only what this program changed, and only over the file it read.
        if (!SyntaxDoc->Document()->Changed())
            return;
        // Absolute paths are compared so that a relative and a full spelling of the same file
        // match.
        if (QFileInfo(fileName).absoluteFilePath() != QFileInfo(m_syntaxObject->FileName).absoluteFilePath())
            return;
        if (TSyntaxFileStamp::Of(fileName) != m_syntaxObject->Stamp) {
            LogError(QStringLiteral("%1 was changed on disk; the changes made here are not written over it.")
                         .arg(fileName),
                     QStringLiteral("Destroy"));
            return;
        }
        SyntaxDoc->Document()->SaveToFile(fileName);
        // The save changes the file, so the stamp is taken again; with the old one the next write
        // back would take this save for a change from outside and refuse.
        m_syntaxObject->Stamp = TSyntaxFileStamp::Of(fileName);
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("Destroy, ErrorIndex: 0"));
    }
}

void TBrnCustomMemo::SetSubHighlighter()
{
    // Classes that use regular expressions load no sub definition here.
    if (UsesRegularExpressions())
        return;
    // Holds the stage being worked on, for the log entry in the handler. A sub definition that
    // cannot be loaded, for instance, is logged with index 4, because step becomes 5 only after
    // the load.
    int step = 0;
    try {
        SubSyntaxDoc.reset();
        step = 1;
        const QString name = ReadOr([&] { return SyntaxDoc->SubHighlighter().SyntaxName(); }, QString());
        step = 2;
        if (name.isEmpty())
            return;
        const QString fileName = TFileHandlerUse()->GetSyntaxDocFileName(name);
        step = 3;
        // A sub definition without a file is passed over silently: SubSyntaxDoc stays empty and
        // the main definition works alone.
        if (!QFileInfo::exists(fileName))
            return;
        step = 4;
        SubSyntaxDoc = LoadSyntaxDoc(fileName);
        SubSyntaxFileAge = QFileInfo(fileName).lastModified().toMSecsSinceEpoch();
        step = 5;
        if (VersionOf(*SubSyntaxDoc) != QLatin1String(SyntaxDocVersion))
            Fire(OnFileProblem, "OnFileProblem", this, int(fpSyntaxVersion));
    } catch (const std::exception& error) {
        // Also drops a sub definition that did load when a later stage throws, so SubSyntaxDoc is
        // left empty after any failure caught here.
        SubSyntaxDoc.reset();
        LogError(error, QStringLiteral("SetSubHighlighter, Error Index: %1").arg(step));
    }
}

void TBrnCustomMemo::ClearMainHighlighter()
{
    try {
        if (RegExHilit) {
            RegExHilit->Clear();
            RegExHilit->RemoveSubHighlighter();
        }
        if (Hilit) {
            Hilit->Clear();
            Hilit->RemoveSubHighlighter();
            // Clearing detaches the sub highlighter, so its definition is looked up and loaded
            // again from the current SyntaxDoc.
            SetSubHighlighter();
        }
    } catch (const std::exception& error) {
        // The syntax editor library lets its caller see the failure.
        if (SyntaxEditorLibraryBuild())
            throw;
        LogError(error, QStringLiteral("ClearMainHighlighter"));
    }
}

void TBrnCustomMemo::ClearHTMLHighlighter()
{
    try {
        if (HTMLHilit) {
            HTMLHilit->Clear();
            HTMLHilit->RemoveSubHighlighter();
        }
    } catch (const std::exception& error) {
        // The same rule as in ClearMainHighlighter: the library build passes the exception on, any
        // other build logs it and continues.
        if (SyntaxEditorLibraryBuild())
            throw;
        LogError(error, QStringLiteral("ClearHTMLHighlighter"));
    }
}

void TBrnCustomMemo::SetDelimiters(const QString& text)
{
    QString delimiters = text;
    // An empty text asks for the class's own delimiters. A text that is not empty replaces them in
    // the definition below, so it also applies to later calls with an empty text.
    if (delimiters.isEmpty() && SyntaxDoc)
        delimiters = SyntaxDoc->Delimiters().DelimiterString();
    const TPlusCharSet set = ParseDelimiters(delimiters, m_memo.Kind());
    if (SyntaxDoc)
        SyntaxDoc->Delimiters().SetDelimiterString(delimiters);
    m_memo.SetDelimiters(set);
    // The highlighter in use gets the same set as the memo, so that both split words at the same
    // places.
    IBrnMainHilit* main = UsesRegularExpressions() ? RegExHilit.get() : Hilit.get();
    if (main)
        main->SetDelimiters(set);
}

// ---------------------------------------------------------------------------
// Styling

TBrnCustomMemo::TStylingSteps::~TStylingSteps()
{
    // What the steps of one styling pass collected goes out as a single log entry, written when
    // the object leaves its scope and headed by the definition's file name.
    if (!m_missing.isEmpty() && m_editor.m_syntaxObject)
        m_editor.LogError(QStringLiteral("%1: %2").arg(m_editor.m_syntaxObject->FileName, m_missing.join(u"; ")),
                          m_method);
}

void TBrnCustomMemo::ApplySyntaxStyling()
{
    const TBrnMemoPrefs& prefs = EditorPrefs();
    // When the preferences overwrite the syntax settings nothing is changed here, and OnFontChange
    // is not fired either.
    if (prefs.OverwriteSyntaxSettings || !SyntaxDoc)
        return;
    const TXMLSyntaxMemoStyling styling = SyntaxDoc->SyntaxMemoStyling();
    TStylingSteps step(*this, QStringLiteral("ApplySyntaxStyling"));
    step([&] { m_memo.SetColor(SyntaxColor(styling.Memo().Color().BGColor())); });
    step([&] {
        if (!Gutter)
            return;
        const TXMLColor color = styling.GutterColor().Color();
        Gutter->SetColors(SyntaxColor(color.BGColor()), SyntaxColor(color.FGColor()));
        Gutter->Repaint();
    });
    // The end mark is hidden by drawing it in the memo's background colour, so this must follow
    // the step that sets that colour.
    if (!prefs.ShowEndOfLine) {
        TPlusPen pen = m_memo.EndOfTextMark();
        pen.Color = m_memo.Color();
        m_memo.SetEndOfTextMark(pen);
    }
    step([&] {
        CurrentLineColor = SyntaxColor(styling.LineMarker().Color().BGColor());
        m_memo.SetParBackground(m_memo.CaretPar(), CurrentLineColor);
    });
    step([&] { SpellCheckColor = SyntaxColor(styling.SpellCheckColor().Color().BGColor()); });
    step([&] {
        const TXMLAltFont alt = styling.AltFont();
        m_memo.SetAltFontColor(SyntaxColor(alt.Color().FGColor()));
        QFont font(alt.Font().Name());
        // A size of zero or less counts as not given and leaves QFont's default size.
        if (const int size = alt.Font().Size(); size > 0)
            font.setPointSize(size);
        m_memo.SetAltFont(font);
    });
    step([&] {
        const TXMLColor color = styling.Highlight().Color();
        m_memo.SetHighlightColor(SyntaxColor(color.FGColor()));
        m_memo.SetHighlightBackgnd(SyntaxColor(color.BGColor()));
    });
    // Information files keep the font they were drawn for.
    const QString suffix = QFileInfo(FileName).suffix();
    // QFileInfo gives the suffix without its dot while IsInfoFileExt is asked with one, so "txt"
    // is passed as ".txt". A file without a suffix takes the class's font.
    if (suffix.isEmpty() || !IsInfoFileExt(QString(u'.' + suffix))) {
        step([&] {
            const TXMLFont fontNode = styling.DefaultFont().Font();
            QFont font(fontNode.Name());
            if (const int size = fontNode.Size(); size > 0)
                font.setPointSize(size);
            m_memo.SetFont(font);
            // Lines keep to the class's font, as to any other.
            CalculateLineHeight();
        });
    }
    step([&] {
        // A split memo differs in the text colour alone; its font was set from DefaultFont above
        // like that of any other memo.
        const int color = SplitMemo ? styling.SplitMemoFont().Color().FGColor() : styling.DefaultFont().Color().FGColor();
        m_memo.SetFontColor(SyntaxColor(color));
    });
    Fire(OnFontChange, "OnFontChange", this, m_memo.Font());
}

void TBrnCustomMemo::ApplyMiscStyling()
{
    // Stands before the test for a definition because the margin has to be updated without one
    // too.
    UpdateLeftMargin();
    if (!SyntaxDoc)
        return;
    const TXMLMiscStyling misc = SyntaxDoc->MiscStyling();
    TStylingSteps step(*this, QStringLiteral("ApplyMiscStyling"));
    step([&] {
        const TXMLColor color = misc.SelectedText().Color();
        m_memo.SetSelBackColor(SyntaxColor(color.BGColor()));
        m_memo.SetSelTextColor(SyntaxColor(color.FGColor()));
    });
    // Each call is a step of its own, so each element's colours are applied and accounted for
    // separately from the others.
    auto colors = [&](IBrnLinkHilit& hilit, TBrnLinkStyle style, const auto& element) {
        step([&] {
            hilit.SetLinkColors(style, SyntaxColor(element.Color().FGColor()), SyntaxColor(element.Color().BGColor()));
        });
    };
    auto fontStyle = [&](IBrnLinkHilit& hilit, TBrnLinkStyle style, const auto& element) {
        step([&] { hilit.SetLinkFontStyle(style, StyleByte(element.FontStyle())); });
    };
    if (URLHilit) {
        colors(*URLHilit, lsFileURL, misc.FTP_URL());
        colors(*URLHilit, lsWebURL, misc.Web_URL());
        colors(*URLHilit, lsEmailURL, misc.EMail_URL());
        colors(*URLHilit, lsOtherURL, misc.Other_URL());
        fontStyle(*URLHilit, lsFileURL, misc.FTP_URL());
        fontStyle(*URLHilit, lsWebURL, misc.Web_URL());
        fontStyle(*URLHilit, lsEmailURL, misc.EMail_URL());
        fontStyle(*URLHilit, lsOtherURL, misc.Other_URL());
    }
    if (ImgHilit) {
        colors(*ImgHilit, lsEmotIcon, misc.FTP_URL());
        fontStyle(*ImgHilit, lsEmotIcon, misc.FTP_URL());
    }
}

void TBrnCustomMemo::UpdateCollapseHandler()
{
    if (CollapseHandler) {
        // Taken off before the conditions are tested, so the handler is not attached twice, and
        // turning on word wrap or losing folding leaves it detached.
        m_memo.RemoveCollapseHandler(&CollapseHandler->Handler());
        if (HasCodeFolding() && !m_memo.WordWrap()) {
            m_memo.AddCollapseHandler(&CollapseHandler->Handler());
            ReApplyKeywords();
        }
    }
    UpdateLeftMargin();
}

bool TBrnCustomMemo::HasCodeFolding() const
{
    return SyntaxDoc && ReadOr([&] { return SyntaxDoc->CodeFolding(); }, false);
}

bool TBrnCustomMemo::HasURLHighlighting() const
{
    return SyntaxDoc && ReadOr([&] { return SyntaxDoc->URLHighlighting(); }, false);
}

bool TBrnCustomMemo::UsesRegularExpressions() const
{
    return SyntaxDoc && ReadOr([&] { return SyntaxDoc->RegularExpressions(); }, false);
}

// ---------------------------------------------------------------------------
// Code completion

void TBrnCustomMemo::LoadCodeCompletionTriggers()
{
    if (!CodeCompletion)
        return;
    try {
        // Filled as a local list and assigned at the end, so an exception from the store leaves
        // the previous triggers in force.
        QStringList triggers;
        TFileHandlerUse()->GetCCTriggers(DocClass, triggers);
        triggers.sort(Qt::CaseInsensitive);
        Triggers = triggers;
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("LoadCodeCompletionTriggers"));
    }
}

bool TBrnCustomMemo::FindTrigger(QChar key) const
{
    // Compares the typed character with whole entries: "." matches a trigger ".", but a trigger of
    // two or more characters is not found by a single key.
    return Triggers.contains(QString(key), Qt::CaseInsensitive);
}

bool TBrnCustomMemo::IsMemberAccessKey(char16_t key) const
{
    // The character alone is not enough: CCLastKey must also name the key that carries it on a US
    // keyboard, the period key for ">" and the slash key for "/". The class test for C++ is
    // case-sensitive, the one for markup is not.
    if (key == u'>' && DocClass == QLatin1String("C++"))
        return CCLastKey == VK_OEM_PERIOD;
    if (key == u'/' && IsMarkupClass(DocClass))
        return CCLastKey == VK_OEM_2;
    return false;
}

bool TBrnCustomMemo::IsCodeCompletionContext(char16_t key, bool triggerFound) const
{
    const bool markup = IsMarkupClass(DocClass);
    bool trigger = triggerFound;
    // Outside HTML and XML a trigger counts only when there is a word at the caret, so a "." typed
    // after a space offers nothing. Markup classes have no such condition.
    if (!markup && trigger && m_memo.WordAtCaret().isEmpty())
        trigger = false;
    bool member = false;
    // Asked only when no trigger holds, so a ">" in C++ whose trigger was just refused for want of
    // a word can still count as member access. At the start of the text it cannot.
    if (!trigger && m_memo.SelStart() > 0)
        member = IsMemberAccessKey(key);
    if (!trigger && !member)
        return false;
    // Without a context callback the context is 0, which none of the lists below contains, so
    // completion is allowed.
    const int context = HighlightContextAt ? HighlightContextAt(m_memo.SelStart()) : 0;
    if (context == 1027)
        return false;
    auto among = [context](std::initializer_list<int> values) {
        return std::find(values.begin(), values.end(), context) != values.end();
    };
    if (markup) {
        // The two markup lists differ in context 4 alone: a member access key is accepted there, a
        // plain trigger is not.
        if (member)
            return !among({1, 2, 3, 5, 8, 9, 10, 11, 12});
        return !among({1, 2, 3, 4, 5, 8, 9, 10, 11, 12});
    }
    return !among({2, 3, 8, 9});
}

void TBrnCustomMemo::BindCCPopup()
{
    ICodeCompletionPopup* popup = EditorServices().CCPopup;
    if (!popup)
        return;
    popup->Bind(this);
    // The handlers hold the popup's plain pointer, so the popup must outlive them. CCKeyDown
    // ignores every key, Ctrl+Space included, while OnCCKeyDown is unset.
    OnCCKeyDown = [popup](TBrnCustomMemo* editor, std::uint16_t& key, TShiftState shift) {
        popup->KeyDown(editor, key, shift);
    };
    OnCCKeyUp = [popup](TBrnCustomMemo* editor, std::uint16_t& key, TShiftState shift) {
        popup->KeyUp(editor, key, shift);
    };
}

void TBrnCustomMemo::PrepareCodeCompletion()
{
    try {
        BindCCPopup();
        if (ICodeCompletionPopup* popup = EditorServices().CCPopup)
            popup->SetVisibilityHandlers([this] { CCPopupShow(); }, [this] { CCPopupHide(); });
        if (DocClass != QLatin1String("PAS"))
            return;
        // The memo's text is parsed when the project is created here; a project that already
        // exists is used as it stands.
        if (!Project && EditorServices().NewPascalProject) {
            Project = EditorServices().NewPascalProject();
            if (Project)
                Project->ParsePascalSource(QString(), m_memo.Text());
        }
        CCItems.clear();
        if (!Project)
            return;
        QString text;
        for (const QString& name : FromCommaText(Project->GetNames())) {
            if (name.isEmpty())
                continue;
            text += u'"' + name + QStringLiteral("\",");
            text += Project->GetMembers(name, QStringLiteral("all")) + u',';
        }
        // In comma text a doubled quote inside a quoted item means a literal quote, so two items
        // that touch would be read as one. The replacement puts the comma between them: "A""B"
        // becomes "A","B".
        text.replace(QStringLiteral("\"\""), QStringLiteral("\",\""), Qt::CaseInsensitive);
        CCItems = FromCommaText(text);
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("PrepareCodeCompletion"));
    }
}

void TBrnCustomMemo::ShowCodeCompletion(bool showAll)
{
    ICodeCompletionPopup* popup = EditorServices().CCPopup;
    // Nothing can be completed in text the user may not change.
    if (!popup || m_memo.ReadOnly() || m_memo.DisplayOnly())
        return;
    TCCShowRequest request;
    request.DocClass = DocClass;
    // The path is worked out for each request, so it follows a change of DocClass.
    request.CCFile = TFileHandlerUse()->GetCCDocFileName(DocClass);
    request.ShowAll = showAll;
    request.Editor = this;
    request.MemoKind = MemoKind;
    request.CaretOffset = m_memo.SelStart();
    request.Items = CCItems;
    popup->ShowCodeCompletion(request);
    // The keyboard stays with the memo while the list shows: the editor receives the typing and
    // forwards the keys to the popup.
    m_memo.setFocus();
}

void TBrnCustomMemo::CCKeyDown(std::uint16_t& key, TShiftState shift)
{
    if (!CodeCompletion || !OnCCKeyDown)
        return;
    // While the popup shows, every key goes to it first. The key is passed by reference, so the
    // popup can set it to 0 to keep it from the editor.
    if (CCPopupShown) {
        Fire(OnCCKeyDown, "OnCCKeyDown", this, key, shift);
        return;
    }
    // Ctrl must be the only one of the three modifiers held; Ctrl+Shift+Space does not open the
    // list.
    if ((shift & (ssShift | ssAlt | ssCtrl)) == ssCtrl && key == VK_SPACE && !m_memo.ReadOnly() &&
        !m_memo.DisplayOnly()) {
        key = 0;
        // Must come before ShowCodeCompletion, which hands over the CCItems that are filled here
        // and relies on the popup being bound to this editor.
        PrepareCodeCompletion();
        SwallowKeyPress = true;
        ShowCodeCompletion(false);
    }
}

void TBrnCustomMemo::CCKeyPress(char16_t& key)
{
    if (!CodeCompletion || key == 0)
        return;
    if (CCPopupShown) {
        ICodeCompletionPopup* popup = EditorServices().CCPopup;
        // Punctuation ends the word being completed and closes the list, except for a member
        // access key such as ">" in C++. Either way the method returns, so the key that closes the
        // list does not open it again.
        if (popup && IsPunctuation(key) && !IsMemberAccessKey(key))
            popup->Hide();
        return;
    }
    if (m_memo.ReadOnly() || m_memo.DisplayOnly())
        return;
    const bool triggerFound = FindTrigger(QChar(key));
    // An empty trigger list turns off opening by typing altogether, also for the member access
    // keys; Ctrl+Space does not depend on it.
    if (IsCodeCompletionContext(key, triggerFound) && !Triggers.isEmpty()) {
        PrepareCodeCompletion();
        // A trigger character asks for the whole list, while a member access key that is not
        // itself a trigger passes false, as Ctrl+Space does.
        ShowCodeCompletion(triggerFound);
    }
}
