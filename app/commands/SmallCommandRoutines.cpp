#include "app/commands/SmallCommandRoutines.h"

#include "core/text/LineCollate.h"
#include "editor/BrnCustomMemo.h"
#include "platform/memo/PlusColumns.h"
#include "platform/memo/PlusMemo.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// Runs job on a thread of its own while this thread waits, asking
// run->CarryOn now and then whether to go on; a no sets work's Cancel, and
// the wait goes on until the job has seen it. False when the run was
// stopped (its results are then not to be used); what the job threw is
// thrown here.
bool RunAside(TLineWork& work, TLongRun* run, const std::function<void()>& job)
{
    std::mutex mutex;
    std::condition_variable finishedSignal;
    bool finished = false;
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard lock(mutex);
        finished = true;
        finishedSignal.notify_all();
    });
    bool stopped = false;
    std::exception_ptr askError;
    {
        std::unique_lock lock(mutex);
        while (!finishedSignal.wait_for(lock, std::chrono::milliseconds(20), [&] { return finished; })) {
            if (stopped || !run || !run->CarryOn)
                continue;
            lock.unlock();
            bool carryOn = false;
            try {
                carryOn = run->CarryOn(work.Done.load(), work.Total.load());
            } catch (...) {
                // The worker is stopped and waited for before this goes on.
                askError = std::current_exception();
            }
            lock.lock();
            if (!carryOn) {
                work.Cancel = true;
                stopped = true;
            }
        }
    }
    worker.join();
    if (askError)
        std::rethrow_exception(askError);
    if (error)
        std::rethrow_exception(error);
    // A stop asked for since the last look counts too: the text stays.
    if (!stopped && run && run->CarryOn && !run->CarryOn(work.Done.load(), work.Total.load()))
        stopped = true;
    return !stopped && !work.Cancelled();
}

// Whether the editor is still there and its text still the one the run
// worked on: the progress window lets events through while it shows.
bool StillTheSame(const QPointer<QObject>& memo, const TPlusDocument& document, const TPlusSnapshot& snapshot)
{
    return memo && document.ChangeCount() == snapshot.Revision();
}

// Writes paragraphs into a buffer of the document's kind of blocks, in huge
// pages for a large text as a loaded one is.
class TParagraphSink
{
public:
    TParagraphSink(const TBlockLimits& limits, qsizetype units)
        : m_limits(limits), m_writer(limits.TargetUnits, limits.TargetPars)
    {
        if (units >= 4 * TTextArena::kRegionUnits)
            m_writer.UseArena();
    }
    void Add(QStringView paragraph)
    {
        m_writer.Append(paragraph);
        m_writer.EndParagraph();
    }
    TParagraphBuffer Take() { return TParagraphBuffer(m_writer.Finish(), m_limits); }

private:
    TBlockLimits m_limits;
    TBlockWriter m_writer;
};

// The progress a line adds once it is written back.
constexpr qint64 kWriteWorkPerLine = 2;
// How often a long loop looks at a stop request.
constexpr qsizetype kCheckEvery = 4096;

} // namespace

QString ChangeCase(QStringView text, TCaseChange change, bool ansi, const QByteArray& locale)
{
    return ansi ? ChangeAsciiCase(text, change) : ChangeTextCase(text, change, locale);
}

namespace {

// Changes the case of what each line holds inside the block, in place: a
// line that ends before the block, or holds only part of a tab there, keeps
// every character it has (taking the block out and putting it back in
// would pad it with blanks to the block's column). One undo step; the block
// stays selected, wider or narrower by its widest change of length.
void ChangeBlockCase(TCustomPlusMemo& memo, TCaseChange change, bool ansi, const QByteArray& locale)
{
    TPlusDocument& document = memo.Document();
    TPlusBlockBounds bounds = memo.BlockBounds();
    struct TLineChange {
        qsizetype Par, From, To;
        QString Text;
    };
    std::vector<TLineChange> changes;
    std::optional<qsizetype> growth;
    for (qsizetype par = bounds.FirstLine; par <= bounds.LastLine; ++par) {
        const QStringView paragraph = document.ParagraphView(par);
        const qsizetype from =
            std::min(PlusColumnAtVisual(paragraph, bounds.FirstCol, memo.TabStops()), paragraph.size());
        const qsizetype to = std::min(PlusColumnAtVisual(paragraph, bounds.LastCol, memo.TabStops()), paragraph.size());
        const QStringView piece = paragraph.mid(from, to - from);
        QString converted = ChangeCase(piece, change, ansi, locale);
        const qsizetype delta = converted.size() - piece.size();
        growth = std::max(growth.value_or(delta), delta);
        if (converted != piece)
            changes.push_back({par, from, to, std::move(converted)});
    }
    if (changes.empty())
        return;
    bounds.LastCol = std::max(bounds.FirstCol, bounds.LastCol + growth.value_or(0));
    memo.BeginUpdate();
    for (const TLineChange& line : changes)
        document.Replace({line.Par, line.From}, {line.Par, line.To}, line.Text);
    memo.SetBlockBounds(bounds);
    memo.EndUpdate();
}

} // namespace

void ChangeEditorCase(TBrnCustomMemo& editor, TCaseChange change, const QByteArray& locale, TLongRun* run)
{
    TCustomPlusMemo& memo = editor.Memo();
    TPlusDocument& document = memo.Document();
    const bool ansi = editor.MemoKind == mkAnsi;
    const bool block = memo.ColumnSelection();
    if (!block && !memo.HasSelection())
        return;

    if (block) {
        ChangeBlockCase(memo, change, ansi, locale);
        return;
    }

    const qsizetype caret = memo.SelStart();
    const qsizetype length = memo.SelLength();
    const qsizetype start = std::min(caret, caret + length);
    const TPlusPos from = document.PositionOf(start);
    const TPlusPos to = document.PositionOf(start + std::abs(length));
    const bool whole = from == TPlusPos{} && to == document.EndPos();
    const TPlusSnapshot snapshot = document.Snapshot();
    const QString lineBreak = memo.LineBreakText();
    const QPointer<QObject> alive(&memo);
    const TBlockLimits limits = document.Buffer().Limits();

    // Paragraph by paragraph (no case rule reaches across a line break), on
    // a thread of its own, so that a large text shows its progress; written
    // into blocks there too, which the document then takes as they are.
    TLineWork work;
    work.Total = std::abs(length);
    bool changed = false;
    qsizetype newLength = 0;
    TParagraphBuffer buffer;
    const bool finished = RunAside(work, run, [&] {
        TParagraphSink sink(limits, std::abs(length));
        for (qsizetype par = from.Par; par <= to.Par; ++par) {
            if ((par - from.Par) % kCheckEvery == 0 && work.Cancelled())
                return;
            QStringView piece = snapshot.Paragraph(par);
            if (par == to.Par)
                piece = piece.left(to.Col);
            if (par == from.Par)
                piece = piece.mid(std::min(from.Col, piece.size()));
            const QString converted = ChangeCase(piece, change, ansi, locale);
            changed = changed || converted != piece;
            newLength += converted.size() + (par < to.Par ? lineBreak.size() : 0);
            sink.Add(converted);
            work.Add(piece.size() + 1);
        }
        buffer = sink.Take();
    });
    if (!finished || !StillTheSame(alive, document, snapshot)) {
        if (run)
            run->Cancelled = true;
        return;
    }
    if (!changed)
        return;
    memo.BeginUpdate();
    if (whole)
        document.SetText(std::move(buffer));
    else
        document.ReplaceWithParagraphs(from, to, std::move(buffer));
    // Over the new text, the caret at the end it was at.
    const bool caretAtStart = length >= 0;
    memo.SetSelStart(caretAtStart ? start : start + newLength);
    memo.SetSelLength(caretAtStart ? newLength : -newLength);
    memo.EndUpdate();
}

// ---------------------------------------------------------------------------

QString LinesRemovedText(qsizetype count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" Line") : QStringLiteral(" Lines")) +
           QStringLiteral(" Removed");
}

qsizetype ProcessEditorLines(TBrnCustomMemo& editor, TLineOperation operation, const QByteArray& locale,
                             TLongRun* run)
{
    TCustomPlusMemo& memo = editor.Memo();
    TPlusDocument& document = memo.Document();
    const qsizetype paragraphs = document.ParagraphCount();
    // The empty paragraph after a final line break is no line.
    const bool trailingEmpty = paragraphs > 1 && document.ParagraphLength(paragraphs - 1) == 0;
    const qsizetype lastLine = paragraphs - 1 - (trailingEmpty ? 1 : 0);

    // The lines: every line the selection touches; a selection that ends at
    // the start of a line does not take that line in. A column block takes
    // in its lines.
    const bool block = memo.ColumnSelection();
    const TPlusBlockBounds bounds = memo.BlockBounds();
    const bool selected = memo.HasSelection();
    const TPlusSelection selection = document.Selection();
    const TPlusPos selFrom = std::min(selection.Anchor, selection.Caret);
    const TPlusPos selTo = std::max(selection.Anchor, selection.Caret);
    qsizetype first = 0;
    qsizetype last = lastLine;
    if (block) {
        first = bounds.FirstLine;
        last = std::min(bounds.LastLine, lastLine);
    } else if (selected) {
        first = selFrom.Par;
        last = selTo.Par - (selTo.Col == 0 && selTo.Par > selFrom.Par ? 1 : 0);
    }
    if (last < first)
        return 0;
    const qsizetype count = last - first + 1;
    // The whole text is written afresh into new blocks; part of it is
    // replaced by blocks written for it.
    const bool whole = first == 0 && last == lastLine;

    const TPlusSnapshot snapshot = document.Snapshot();
    const QPointer<QObject> alive(&memo);
    const TBlockLimits limits = document.Buffer().Limits();
    TLineWork work;
    work.Total = qint64(count) * (kCollateWorkPerLine + kWriteWorkPerLine);
    std::vector<qsizetype> order;
    bool unchanged = false;
    TParagraphBuffer buffer;
    const bool finished = RunAside(work, run, [&] {
        std::vector<QStringView> lines(static_cast<size_t>(count));
        qsizetype units = 0;
        for (qsizetype i = 0; i < count; ++i) {
            lines[size_t(i)] = snapshot.Paragraph(first + i);
            units += lines[size_t(i)].size();
        }
        const TCollateOptions options{.Locale = locale, .Work = &work};
        std::optional<std::vector<qsizetype>> result =
            operation == TLineOperation::RemoveDuplicates
                ? DistinctLines(lines, options)
                : CollatedOrder(lines, operation == TLineOperation::SortDescending, options);
        if (!result)
            return;
        order = std::move(*result);
        unchanged = qsizetype(order.size()) == count;
        for (size_t i = 0; unchanged && i < order.size(); ++i)
            unchanged = order[i] == qsizetype(i);
        if (unchanged)
            return;
        // Written into blocks here, which the document then takes as they are.
        TParagraphSink sink(limits, units);
        for (size_t i = 0; i < order.size(); ++i) {
            if (i % kCheckEvery == 0) {
                if (work.Cancelled())
                    return;
                work.Add(qint64(std::min<size_t>(kCheckEvery, order.size() - i)) * kWriteWorkPerLine);
            }
            sink.Add(lines[size_t(order[i])]);
        }
        if (whole && trailingEmpty)
            sink.Add({});
        buffer = sink.Take();
    });
    if (!finished || !StillTheSame(alive, document, snapshot)) {
        if (run)
            run->Cancelled = true;
        return 0;
    }
    if (unchanged)
        return 0;

    const qsizetype kept = qsizetype(order.size());
    memo.BeginUpdate();
    if (whole)
        document.SetText(std::move(buffer));
    else
        document.ReplaceWithParagraphs({first, 0}, {last, document.ParagraphLength(last)}, std::move(buffer));
    memo.ClearBlock();
    if (block) {
        // The block stays over its lines, fewer when some went.
        memo.SetBlockBounds({bounds.FirstCol, first, bounds.LastCol, first + std::max<qsizetype>(kept, 1) - 1});
    } else if (selected) {
        // The lines come back selected, as far as the selection reached: to
        // the start of the line after them when it ended there.
        const qsizetype newLast = first + std::max<qsizetype>(kept, 1) - 1;
        TPlusPos end{newLast, document.ParagraphLength(newLast)};
        if (selTo.Par > last)
            end = {newLast + 1, 0};
        const TPlusPos start{first, 0};
        const bool caretAtEnd = selection.Caret >= selection.Anchor;
        document.SetSelection(caretAtEnd ? start : end, caretAtEnd ? end : start);
    } else {
        const qsizetype par = std::min(selection.Caret.Par, document.ParagraphCount() - 1);
        document.SetSelection({par, 0}, {par, 0});
    }
    memo.EndUpdate();
    return count - kept;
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
