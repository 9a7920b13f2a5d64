#include "app/commands/SmallCommandRoutines.h"

#include "core/text/LineCollate.h"
#include "editor/BrnCustomMemo.h"
#include "platform/memo/PlusMemo.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool IsAsciiLower(char32_t c)
{
    return c >= U'a' && c <= U'z';
}
bool IsAsciiUpper(char32_t c)
{
    return c >= U'A' && c <= U'Z';
}

char32_t ToUpper(char32_t c, bool ansi)
{
    if (ansi)
        return IsAsciiLower(c) ? c - 32 : c;
    return QChar::toUpper(c);
}
char32_t ToLower(char32_t c, bool ansi)
{
    if (ansi)
        return IsAsciiUpper(c) ? c + 32 : c;
    return QChar::toLower(c);
}

char32_t Invert(char32_t c, bool ansi)
{
    if (ansi)
        return IsAsciiLower(c) ? c - 32 : IsAsciiUpper(c) ? c + 32 : c;
    // Each character by its own case: a letter outside Latin-1 is judged by
    // itself, not by its low byte.
    if (QChar::isLower(c))
        return QChar::toUpper(c);
    if (QChar::isUpper(c))
        return QChar::toLower(c);
    return c;
}

// Appends c when it takes as many UTF-16 units as the original did, else the
// original: the text keeps its length whatever the case tables say.
void AppendSameWidth(QString& out, char32_t original, char32_t changed)
{
    if (QChar::requiresSurrogates(original) != QChar::requiresSurrogates(changed))
        changed = original;
    if (QChar::requiresSurrogates(changed)) {
        out.append(QChar(QChar::highSurrogate(changed)));
        out.append(QChar(QChar::lowSurrogate(changed)));
    } else {
        out.append(QChar(char16_t(changed)));
    }
}

} // namespace

QString ChangeCase(QStringView text, TCaseChange change, bool ansi)
{
    QString out;
    out.reserve(text.size());
    char32_t previous = 0;
    bool first = true;
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text[i].unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        char32_t changed = c;
        switch (change) {
        case TCaseChange::Upper:
            changed = ToUpper(c, ansi);
            break;
        case TCaseChange::Lower:
            changed = ToLower(c, ansi);
            break;
        case TCaseChange::Invert:
            changed = Invert(c, ansi);
            break;
        case TCaseChange::Capitalize:
            changed = first || QChar::isSpace(previous) ? ToUpper(c, ansi) : ToLower(c, ansi);
            break;
        }
        AppendSameWidth(out, c, changed);
        previous = changed;
        first = false;
        i += width;
    }
    return out;
}

void ChangeEditorCase(TBrnCustomMemo& editor, TCaseChange change)
{
    TCustomPlusMemo& memo = editor.Memo();
    const bool ansi = editor.MemoKind == mkAnsi;
    const bool block = memo.ColumnSelection();
    if (!block && !memo.HasSelection())
        return;

    if (block) {
        const TPlusBlockBounds bounds = memo.BlockBounds();
        const QStringList lines = memo.BlockText();
        const QString converted = ChangeCase(lines.join(QLatin1Char('\n')), change, ansi);
        if (converted == lines.join(QLatin1Char('\n')))
            return;
        memo.BeginUpdate();
        memo.DeleteBlock();
        memo.ClearBlock();
        memo.InsertBlock(converted.split(QLatin1Char('\n')));
        memo.SetBlockBounds(bounds);
        memo.EndUpdate();
        return;
    }

    const qsizetype start = memo.SelStart();
    const qsizetype length = memo.SelLength();
    const QString selected = memo.SelText();
    const QString converted = ChangeCase(selected, change, ansi);
    if (converted == selected)
        return;
    memo.BeginUpdate();
    memo.SetSelText(converted);
    memo.SetSelStart(start);
    memo.SetSelLength(length);
    memo.EndUpdate();
}

// ---------------------------------------------------------------------------

QString LinesRemovedText(qsizetype count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" Line") : QStringLiteral(" Lines")) +
           QStringLiteral(" Removed");
}

qsizetype ProcessEditorLines(TBrnCustomMemo& editor, TLineOperation operation, const QCollator& collator)
{
    TCustomPlusMemo& memo = editor.Memo();
    const bool selection = memo.HasSelection();
    const QString lineBreak = memo.LineBreakText();
    QStringList lines;
    bool trailingEmpty = false;
    if (selection) {
        lines = memo.SelText().split(lineBreak);
        // As a list's text: a final line break ends the last line and makes
        // no empty line after it.
        if (lines.size() > 1 && lines.constLast().isEmpty())
            lines.removeLast();
    } else {
        lines = memo.Lines().ToStringList();
        trailingEmpty = lines.size() > 1 && lines.constLast().isEmpty();
        if (trailingEmpty)
            lines.removeLast();
    }

    const QStringList before = lines;
    qsizetype removed = 0;
    switch (operation) {
    case TLineOperation::SortAscending:
        SortLinesAscending(lines, collator);
        break;
    case TLineOperation::SortDescending:
        SortLinesDescending(lines, collator);
        break;
    case TLineOperation::RemoveDuplicates:
        removed = RemoveDuplicateLines(lines, collator);
        break;
    }
    // Lines already in order, or without duplicates, are left alone: the
    // text is not rewritten, so the document does not turn modified.
    if (lines == before)
        return removed;

    memo.BeginUpdate();
    if (selection) {
        QString text;
        for (const QString& line : std::as_const(lines))
            text += line + lineBreak;
        memo.SetSelText(text);
    } else {
        if (trailingEmpty)
            lines.append(QString());
        memo.Lines().Assign(lines);
    }
    memo.EndUpdate();
    return removed;
}

// ---------------------------------------------------------------------------

void ToggleEditorBullets(TBrnCustomMemo& editor, const QString& bullet)
{
    TCustomPlusMemo& memo = editor.Memo();
    const bool ansi = editor.MemoKind == mkAnsi;
    editor.BulletChoice = bullet;
    editor.BulletActive = !editor.BulletActive;
    const qsizetype selection = memo.SelLength();
    qsizetype first = memo.CaretPar();
    qsizetype last = first;
    GetSelectionLines(editor, editor.MemoKind, first, last);

    if (editor.BulletActive) {
        memo.BeginUpdate();
        editor.BulletText = QLatin1Char('\t') + bullet + QLatin1Char(' ');
        const QString caretText = memo.Paragraph(memo.CaretPar());
        qsizetype column = memo.CaretCol();
        if (caretText.trimmed().isEmpty()) {
            editor.BulletText = caretText + editor.BulletText;
            if (ansi)
                column = 0;
        }
        for (qsizetype par = first; par <= last; ++par) {
            const QString text = memo.Paragraph(par);
            memo.Lines().Set(par, QString(editor.BulletText + (ansi ? text.trimmed() : text)));
        }
        const qsizetype caretPar = selection >= 0 ? first : last;
        memo.SetCaretPar(caretPar);
        memo.SetCaretCol(editor.BulletText.size() + column);
        memo.EndUpdate();
        editor.BulletNextLine = int(caretPar);
        editor.BulletLastLine = int(caretPar);
        return;
    }

    const qsizetype column = memo.CaretCol();
    const QString prefix = editor.BulletText;
    if (!prefix.isEmpty()) {
        memo.BeginUpdate();
        for (qsizetype par = first; par <= last; ++par) {
            const QString text = memo.Paragraph(par);
            if (text.startsWith(prefix))
                memo.Lines().Set(par, text.mid(prefix.size()));
        }
        memo.EndUpdate();
    }
    if (selection >= 0) {
        memo.SetCaretPar(first);
        memo.SetParBackground(last, editor.GetClearLineColor());
    } else {
        memo.SetCaretPar(last);
    }
    memo.SetCaretCol(std::max<qsizetype>(0, column - prefix.size()));
}

// ---------------------------------------------------------------------------

TBrowserTarget BrowserTarget(const QString& fileName, bool modified, const QString& docClass,
                             const QString& dataFolder, const QString& stamp, const QStringList& tempFiles)
{
    if (!fileName.isEmpty() && !modified)
        return {fileName, false};
    const QString ext = docClass.compare(QStringLiteral("XML"), Qt::CaseInsensitive) == 0 ? QStringLiteral(".xml")
                                                                                        : QStringLiteral(".html");
    QString folder = fileName.isEmpty() ? QDir(dataFolder).filePath(QStringLiteral("Temp"))
                                        : QFileInfo(fileName).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QString path = folder + stamp + ext;
    // A file that is there already and is not ours would be overwritten now
    // and deleted at shutdown with the temporary files.
    for (int n = 1; QFileInfo::exists(path) && !tempFiles.contains(path); ++n)
        path = folder + stamp + QLatin1Char('_') + QString::number(n) + ext;
    return {path, true};
}

QUrl QuickHelpUrl(const QString& setting, const QString& dataFolder)
{
    QString address = setting.trimmed();
    if (address.isEmpty())
        address = QDir(dataFolder).filePath(QStringLiteral("HelpFiles/index.html"));
    const QUrl given(address);
    const QString scheme = given.scheme().toLower();
    if ((scheme == u"http" || scheme == u"https") && given.isValid() && !given.host().isEmpty())
        return given;
    QString local;
    if (scheme == u"file")
        local = given.toLocalFile();
    else if (QDir::isAbsolutePath(address))
        local = address;
    if (local.isEmpty())
        return {};
    const QFileInfo info(local);
    const QString suffix = info.suffix().toLower();
    if (!info.isFile() || (suffix != u"htm" && suffix != u"html"))
        return {};
    return QUrl::fromLocalFile(info.absoluteFilePath());
}
