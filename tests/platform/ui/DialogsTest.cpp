/*
 * Checks the dialog functions against the two services that can stand behind them: a fake that
 * logs requests and hands out queued answers, and the widget service that opens real Qt windows. A
 * test that shows a dialog first puts a service in place with TScopedDialogService, which brings
 * back the former one when its scope ends, so the service object is declared before it. Widget
 * dialogs block their caller, so WhenModal is called ahead of the dialog; its action then runs
 * inside the dialog's event loop and has to close it, or the show call would not return. The
 * caption and filter rules are checked through static functions, without a window.
 */
#include "platform/ui/Dialogs.h"
#include "platform/ui/DialogServiceHolder.h"
#include "platform/ui/FakeDialogService.h"
#include "platform/ui/QtDialogService.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTest>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Acts on the modal dialog once it is open.
void WhenModal(std::function<void(QWidget*)> act)
{
    // The lambda holds the shared pointer to itself, so the function can be scheduled again after
    // WhenModal has returned.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [act, poll] {
        // Looks every 5 ms until a modal widget is up, then acts once and schedules nothing more.
        // A second dialog needs a WhenModal of its own.
        if (QWidget* modal = QApplication::activeModalWidget())
            act(modal);
        else
            QTimer::singleShot(5, *poll);
    };
    // Nothing runs before an event loop does, so the caller can go on to open the dialog that
    // blocks it.
    QTimer::singleShot(0, *poll);
}

void PressEscape(QWidget* widget)
{
    // The event is sent, not posted: the widget has handled the key by the time this returns.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// The button whose caption, without its access key, is text.
QPushButton* ButtonWithText(QWidget* dialog, const QString& text)
{
    // The service puts access keys into captions itself, so "&Unix" has to be found as "Unix". The
    // marks are removed from a copy; the button keeps its text.
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (QString(button->text()).remove(u'&') == text)
            return button;
    // Callers use the result without a check, so they may ask only for a caption that the dialog
    // shows.
    return nullptr;
}

} // namespace

// Messages written with CR LF or a lone CR break their lines on screen.
TEST(Dialogs, MessagesBreakTheirLinesOnScreen)
{
    // CR LF counts as one break and each lone CR as one: "b\r\rc" becomes "b", an empty line, then
    // "c". An LF already there stays.
    const std::pair<const char*, const char*> cases[] = {
        {"one\r\ntwo", "one\ntwo"},
        {"Error Reading file!\r\"x\"", "Error Reading file!\n\"x\""},
        {"a\nb\r\rc", "a\nb\n\nc"},
        {"plain", "plain"},
    };
    for (const auto& [written, shown] : cases)
        EXPECT_EQ(TQtDialogService::DisplayText(QString::fromLatin1(written)), QString::fromLatin1(shown)) << written;
}

TEST(Dialogs, FakeRecordsAndAnswersInOrder)
{
    TFakeDialogService fake;
    TScopedDialogService use(&fake);
    EXPECT_EQ(CurrentDialogService(), &fake);

    // Answers are queued by kind of dialog and have to be in place before the dialog is shown. One
    // left over would show in Pending(), a dialog without one in Unscripted().
    fake.QueueMessageAnswer(mrYes);
    fake.QueueTaskAnswer(2, true);
    fake.QueueFileAnswer({u"/tmp/a.txt"_qs}, 3, {u"UTF-8"_qs});
    fake.QueueFolderAnswer(u"/tmp/chosen"_qs);

    EXPECT_FALSE(MessageDlgShowing);
    EXPECT_EQ(ShowMessageDlg(u"Save changes?"_qs, mtConfirmation, mbYes | mbNo | mbCancel, 0, u"Close"_qs), mrYes);
    TTaskDialogRequest task;
    task.Caption = u"File was updated!"_qs;
    // The fake gives back the queued 2 as it is, whatever buttons are listed; how an empty caption
    // counts is a matter for the widget dialog's test.
    task.Buttons = {u"Yes"_qs, u"No"_qs, u""_qs, u"Always"_qs};
    const TTaskDialogAnswer answer = ShowTaskDialog(task);
    EXPECT_EQ(answer.Result, 2);
    EXPECT_TRUE(answer.Verified);
    TFileDialogRequest open;
    open.Title = u"Open"_qs;
    const TFileDialogAnswer files = ShowFileDialog(open);
    EXPECT_TRUE(files.Accepted);
    EXPECT_EQ(files.Files, QStringList{u"/tmp/a.txt"_qs});
    EXPECT_EQ(files.FilterIndex, 3);
    EXPECT_EQ(files.ComboChoices, QStringList{u"UTF-8"_qs});
    // The folder goes in as the start and comes back as the choice, so the same variable is
    // checked after the call.
    QString folder = u"/start"_qs;
    EXPECT_TRUE(BrowseForFolder(nullptr, folder, u"Select Program:"_qs, QString(), BrowseIncludeFiles));
    EXPECT_EQ(folder, u"/tmp/chosen"_qs);
    EXPECT_FALSE(MessageDlgShowing);

    // An assertion that ends the test, since the entries are read by index below. They stand in
    // the order shown: message, task, file, folder.
    ASSERT_EQ(fake.Shown().size(), 4u);
    const auto& message = fake.Shown()[0];
    EXPECT_EQ(message.Kind, TFakeDialogService::dkMessage);
    EXPECT_EQ(message.Message.Message, u"Save changes?"_qs);
    EXPECT_EQ(message.Message.DlgType, mtConfirmation);
    EXPECT_EQ(message.Message.Buttons, mbYes | mbNo | mbCancel);
    EXPECT_EQ(message.Message.Caption, u"Close"_qs);
    // The flag is up while a message box or a task dialog is open, not for
    // the file dialogs.
    EXPECT_TRUE(fake.Shown()[0].MessageDlgShowing);
    EXPECT_TRUE(fake.Shown()[1].MessageDlgShowing);
    EXPECT_FALSE(fake.Shown()[2].MessageDlgShowing);
    EXPECT_EQ(fake.Shown()[1].Task.Caption, u"File was updated!"_qs);
    // The log keeps the folder as it was asked, "/start", although the caller's variable has been
    // overwritten with the choice by now.
    EXPECT_EQ(fake.Shown()[3].Folder.Folder, u"/start"_qs);
    EXPECT_EQ(fake.Shown()[3].Folder.Flags, BrowseIncludeFiles);
    EXPECT_EQ(fake.Unscripted(), 0);
    EXPECT_EQ(fake.Pending(), 0u);
}

// With nothing queued, the fake answers as if the user had closed the dialog, and counts each such
// answer.
TEST(Dialogs, UnscriptedDialogsAnswerAsClosed)
{
    TFakeDialogService fake;
    TScopedDialogService use(&fake);
    struct Row { int Buttons; int Result; };
    // Closing gives Cancel when that button is there, otherwise No, and OK when it is the sole
    // button. So Yes, No and Cancel together give mrCancel, Yes and No alone mrNo.
    for (const Row& row : {Row{mbOK, mrOk}, Row{mbYes | mbNo, mrNo}, Row{mbOK | mbCancel, mrCancel},
                           Row{mbYes | mbNo | mbCancel, mrCancel}})
        EXPECT_EQ(ShowMessageDlg(u"?"_qs, mtWarning, row.Buttons), row.Result) << row.Buttons;
    TTaskDialogRequest task;
    // Set to true because the tick has to come back as it was requested; with false, a fake that
    // merely cleared it would pass too.
    task.Verified = true;
    const TTaskDialogAnswer answer = ShowTaskDialog(task);
    EXPECT_EQ(answer.Result, TaskDialogDismissed);
    EXPECT_TRUE(answer.Verified);
    EXPECT_FALSE(ShowFileDialog({}).Accepted);
    QString folder = u"/kept"_qs;
    EXPECT_FALSE(BrowseForFolder(nullptr, folder, QString(), QString(), 0));
    // A folder dialog that is not accepted leaves the caller's folder untouched.
    EXPECT_EQ(folder, u"/kept"_qs);
    // Four message boxes, one task dialog, one file dialog and one folder dialog make 7.
    EXPECT_EQ(fake.Unscripted(), 7);
}

TEST(Dialogs, TheServiceIsPutBackAndNestedDialogsKeepTheFlag)
{
    TFakeDialogService outer;
    TFakeDialogService inner;
    {
        TScopedDialogService useOuter(&outer);
        {
            // Scopes nest like a stack: the end of the inner one brings back the outer service,
            // and the end of the outer one leaves none, as before the test.
            TScopedDialogService useInner(&inner);
            EXPECT_EQ(&Dialogs(), &inner);
        }
        EXPECT_EQ(&Dialogs(), &outer);
    }
    EXPECT_EQ(CurrentDialogService(), nullptr);

    // A message box opened while another is open leaves the flag up when it
    // closes.
    struct TNesting : TFakeDialogService
    {
        bool AfterInner = false;
        int MessageDlg(const TMessageRequest& request) override
        {
            // The inner message comes through this same override. Its different text keeps it from
            // opening another, so the nesting stops at one level.
            if (request.Message == u"outer"_qs) {
                ShowMessageDlg(u"inner"_qs, mtError, mbOK);
                // Read after the inner box has closed and while the outer one is still being
                // answered; a plain "set to false on close" would give false here.
                AfterInner = MessageDlgShowing;
            }
            return TFakeDialogService::MessageDlg(request);
        }
    } nesting;
    TScopedDialogService use(&nesting);
    ShowMessageDlg(u"outer"_qs, mtWarning, mbOK);
    EXPECT_TRUE(nesting.AfterInner);
    EXPECT_FALSE(MessageDlgShowing);
}

TEST(Dialogs, WorkersAskThroughTheUserInterfaceThread)
{
    struct TThreadRecorder : TFakeDialogService
    {
        // The thread that the service ran on, to be compared with the test's own thread, which is
        // the user interface thread here.
        QThread* Thread = nullptr;
        int MessageDlg(const TMessageRequest& request) override
        {
            Thread = QThread::currentThread();
            return TFakeDialogService::MessageDlg(request);
        }
    } fake;
    TScopedDialogService use(&fake);
    fake.QueueMessageAnswer(mrNo);
    // -1 means that the worker has no answer yet. It is atomic because the worker writes it while
    // this thread reads it.
    std::atomic<int> result{-1};
    std::thread worker([&] { result = ShowMessageDlg(u"from a worker"_qs, mtConfirmation, mbYes | mbNo); });
    // The worker's question is answered on this thread, so events have to run until the result is
    // in. Joining the worker first would leave both threads waiting for each other.
    while (result == -1)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(result, mrNo);
    EXPECT_EQ(fake.Thread, QThread::currentThread());
}

TEST(Dialogs, WidgetMessageBox)
{
    TQtDialogService widgets;
    TScopedDialogService use(&widgets);

    QString title;
    WhenModal([&](QWidget* modal) {
        title = modal->windowTitle();
        // Clicking closes the box from inside its own event loop, which lets the ShowMessageDlg
        // call below return mrNo.
        static_cast<QMessageBox*>(modal)->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(ShowMessageDlg(u"Overwrite?"_qs, mtConfirmation, mbYes | mbNo), mrNo);
    // No caption was passed, so the title comes from the message type, mtConfirmation. The next
    // box passes a caption, and that one wins.
    EXPECT_EQ(title, u"Confirm"_qs);

    WhenModal([&](QWidget* modal) {
        title = modal->windowTitle();
        PressEscape(modal);
    });
    EXPECT_EQ(ShowMessageDlg(u"Go on?"_qs, mtWarning, mbOK | mbCancel, 0, u"Logger Error"_qs), mrCancel);
    EXPECT_EQ(title, u"Logger Error"_qs);

    // Without a Cancel button Escape still closes the box, and Yes with No is then answered by No,
    // the same as the fake's answer.
    WhenModal([](QWidget* modal) { PressEscape(modal); });
    EXPECT_EQ(ShowMessageDlg(u"Keep?"_qs, mtWarning, mbYes | mbNo), mrNo);
}

// The button Enter presses: the one asked for when it shows, else the first.
TEST(Dialogs, MessageBoxDefaultButton)
{
    // Buttons is the set shown, Asked the default requested (0 for none), and Default the one
    // expected.
    struct TCase { int Buttons; int Asked; int Default; };
    const TCase cases[] = {
        {mbYes | mbNo, 0, mbYes},
        {mbYes | mbNo, mbNo, mbNo},
        {mbYes | mbNo | mbCancel, mbCancel, mbCancel},
        {mbOK | mbCancel, 0, mbOK},
        {mbYes | mbNo, mbCancel, mbYes}, // not shown
        {mbYes | mbNo, mbYes | mbNo, mbYes}, // not one button
        {0, 0, mbOK},
    };
    for (const TCase& c : cases) {
        TMessageRequest request;
        request.Buttons = c.Buttons;
        request.DefaultButton = c.Asked;
        EXPECT_EQ(MessageDlgDefaultButton(request), c.Default) << c.Buttons << " asking " << c.Asked;
    }

    // In the widget box the named button is the default and has the focus,
    // so Enter answers No.
    TQtDialogService widgets;
    TScopedDialogService use(&widgets);
    // Each flag starts at the value that fails, so the checks below also fail if the action never
    // ran.
    bool noIsDefault = false;
    bool yesIsDefault = true;
    bool noHasFocus = false;
    WhenModal([&](QWidget* modal) {
        auto* box = static_cast<QMessageBox*>(modal);
        QPushButton* no = ButtonWithText(box, u"No"_qs);
        noIsDefault = no->isDefault();
        yesIsDefault = ButtonWithText(box, u"Yes"_qs)->isDefault();
        // hasFocus() is true only in the active window, which a test run may not get. The box's
        // focusWidget() tells which button would have the focus.
        noHasFocus = no->hasFocus() || box->focusWidget() == no;
        // Sent to the widget that would get a typed key, so the answer depends on the focus and
        // default set by the service.
        QWidget* target = box->focusWidget() ? box->focusWidget() : box;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    });
    EXPECT_EQ(ShowMessageDlg(u"Delete it?"_qs, mtConfirmation, mbYes | mbNo, 0, QString(), mbNo), mrNo);
    EXPECT_TRUE(noIsDefault);
    EXPECT_FALSE(yesIsDefault);
    EXPECT_TRUE(noHasFocus);
}

// Goes through three showings of one request: answered by a click, dismissed with Escape, and
// shown with a default button.
TEST(Dialogs, WidgetTaskDialog)
{
    TQtDialogService widgets;
    TScopedDialogService use(&widgets);
    TTaskDialogRequest request;
    request.Caption = u"Reformat"_qs;
    request.Instruction = u"The file has mixed line breaks."_qs;
    request.Content = u"Change them all?"_qs;
    // An empty caption gets no button and no number, so Windows is 0, Unix 1 and Leave 2.
    // DefaultButton counts the same way.
    request.Buttons = {u"Windows"_qs, u""_qs, u"Unix"_qs, u"Leave"_qs};
    request.VerificationText = u"Use this as permanent answer"_qs;

    WhenModal([](QWidget* modal) {
        modal->findChild<QCheckBox*>()->setChecked(true);
        ButtonWithText(modal, u"Unix"_qs)->click();
    });
    TTaskDialogAnswer answer = ShowTaskDialog(request);
    EXPECT_EQ(answer.Result, 1); // the second button shown
    EXPECT_TRUE(answer.Verified);

    WhenModal([](QWidget* modal) { PressEscape(modal); });
    answer = ShowTaskDialog(request);
    EXPECT_EQ(answer.Result, TaskDialogDismissed);
    // The tick set in the first showing belongs to that answer alone; it does not carry over to
    // the next dialog.
    EXPECT_FALSE(answer.Verified);

    // The default button is the one asked for, and has the focus, so that
    // Enter presses it; every button has an access key.
    request.DefaultButton = 2;
    QStringList captions;
    bool isDefault = false;
    bool hasFocus = false;
    WhenModal([&](QWidget* modal) {
        for (QPushButton* button : modal->findChildren<QPushButton*>())
            captions << button->text();
        QPushButton* leave = ButtonWithText(modal, u"Leave"_qs);
        isDefault = leave->isDefault();
        hasFocus = leave->hasFocus() || modal->focusWidget() == leave;
        leave->click();
    });
    EXPECT_EQ(ShowTaskDialog(request).Result, 2);
    // Three captions for four entries: the empty one made no button. The first letters W, U and L
    // differ, so each caption is marked at its start.
    EXPECT_EQ(captions, (QStringList{u"&Windows"_qs, u"&Unix"_qs, u"&Leave"_qs}));
    EXPECT_TRUE(isDefault);
    EXPECT_TRUE(hasFocus);
}

// A task dialog's buttons answer to their letters alone, as a message box's
// do, wherever the focus is in the dialog; a letter with Ctrl is no answer,
// and neither is a letter no button has.
TEST(Dialogs, TaskDialogButtonsAnswerToTheirLetters)
{
    TQtDialogService widgets;
    TScopedDialogService use(&widgets);
    // Result is the number of the button expected to be pressed. In the row of four, Choose has
    // already taken C, so Cancel answers to A, which gives 3.
    const struct {
        const char* Name;
        QStringList Buttons;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        bool FocusOnCheckBox;
        int Result;
    } rows[] = {
        {"Y", {u"Yes"_qs, u"No"_qs}, Qt::Key_Y, Qt::NoModifier, false, 0},
        {"N", {u"Yes"_qs, u"No"_qs}, Qt::Key_N, Qt::NoModifier, false, 1},
        {"Shift+N", {u"Yes"_qs, u"No"_qs}, Qt::Key_N, Qt::ShiftModifier, false, 1},
        {"N over the check box", {u"Yes"_qs, u"No"_qs}, Qt::Key_N, Qt::NoModifier, true, 1},
        {"a later letter", {u"Save All"_qs, u"Don't Save"_qs, u"Choose"_qs, u"Cancel"_qs}, Qt::Key_A,
         Qt::NoModifier, false, 3},
        {"Ctrl+N", {u"Yes"_qs, u"No"_qs}, Qt::Key_N, Qt::ControlModifier, false, TaskDialogDismissed},
        {"no button's letter", {u"Yes"_qs, u"No"_qs}, Qt::Key_Q, Qt::NoModifier, false, TaskDialogDismissed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TTaskDialogRequest request;
        request.Caption = u"Updated File..."_qs;
        request.Instruction = u"File was updated!"_qs;
        request.Buttons = row.Buttons;
        // No is the default, so the Y row proves that the letter chose the button and not the
        // default.
        request.DefaultButton = 1;
        request.VerificationText = u"Do not ask for this setting next time"_qs;
        WhenModal([&row](QWidget* modal) {
            if (row.FocusOnCheckBox)
                modal->findChild<QCheckBox*>()->setFocus();
            QWidget* target = modal->focusWidget() ? modal->focusWidget() : modal;
            // The event carries the lower-case letter as its text in each row, also with Shift or
            // Ctrl, so only the modifiers tell those rows apart.
            QKeyEvent press(QEvent::KeyPress, row.Key, row.Modifiers, QKeySequence(row.Key).toString().toLower());
            QApplication::sendEvent(target, &press);
            // Still open when the key was no answer: Escape closes it.
            if (QApplication::activeModalWidget() == modal)
                PressEscape(modal);
        });
        EXPECT_EQ(ShowTaskDialog(request).Result, row.Result);
    }
}

TEST(Dialogs, TaskDialogButtonsGetAccessKeysOfTheirOwn)
{
    // Letters marked by the caller are set aside first, even from later captions: "&Stop" takes S,
    // so "Save Anyway" moves on to the start of its next word. When no word start is free, a
    // letter inside is used, as in "C&ancel" and "N&o". A caption without a letter stays unmarked.
    const struct {
        QStringList Captions;
        QStringList Shown;
    } rows[] = {
        {{u"Yes"_qs, u"No"_qs, u"Cancel"_qs}, {u"&Yes"_qs, u"&No"_qs, u"&Cancel"_qs}},
        {{u"Save All"_qs, u"Don't Save"_qs, u"Choose"_qs, u"Cancel"_qs},
         {u"&Save All"_qs, u"&Don't Save"_qs, u"&Choose"_qs, u"C&ancel"_qs}},
        {{u"Current Encoding"_qs, u"File's Encoding"_qs}, {u"&Current Encoding"_qs, u"&File's Encoding"_qs}},
        {{u"Previous"_qs, u"Next"_qs, u"Close"_qs}, {u"&Previous"_qs, u"&Next"_qs, u"&Close"_qs}},
        // A letter marked by the caller is kept and not given twice; "&&" is no mark.
        {{u"Save Anyway"_qs, u"&Stop"_qs}, {u"Save &Anyway"_qs, u"&Stop"_qs}},
        {{u"A && B"_qs, u"A"_qs}, {u"A && B"_qs, u"&A"_qs}},
        {{u""_qs, u"No"_qs, u"No"_qs}, {u""_qs, u"&No"_qs, u"N&o"_qs}},
        {{u"!!"_qs}, {u"!!"_qs}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TQtDialogService::AccessKeyCaptions(row.Captions), row.Shown) << row.Captions.join(u'|').toStdString();
}

TEST(Dialogs, FileFiltersForTheWidgetDialog)
{
    // The text alternates names and patterns, split at "|". The list in parentheses is rebuilt
    // with spaces, or added when the name has none, as for "Odd". An empty pattern between two
    // semicolons is dropped, and so is a last name without patterns.
    EXPECT_EQ(TQtDialogService::NameFilters(
                  u"ASM (*.asm, *.s)|*.asm; *.s|C# (*.cs)|*.cs|All Files (*.*)|*.*|Odd|*.x;;*.y|dangling"_qs),
              (QStringList{u"ASM (*.asm *.s)"_qs, u"C# (*.cs)"_qs, u"All Files (*.*)"_qs, u"Odd (*.x *.y)"_qs}));
    EXPECT_TRUE(TQtDialogService::NameFilters(QString()).isEmpty());
    // What the dialog matches: "*.*" is every file; other patterns stay.
    EXPECT_EQ(TQtDialogService::MatchedNameFilters(u"C# (*.cs)|*.cs|All Files (*.*)|*.*|Both|*.txt; *.*|Dots|*.*.*;a*.*"_qs),
              (QStringList{u"C# (*.cs)"_qs, u"All Files (*)"_qs, u"Both (*.txt *)"_qs, u"Dots (*.*.* a*.*)"_qs}));
}

// "All Files (*.*)" lists every file, also the ones without a dot, and keeps
// that caption; choosing it in a save dialog leaves the name's extension as
// it is. A filter of its own still lists only its files.
TEST(Dialogs, AllFilesListsEveryFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Two names without a dot, which "*.*" taken literally would leave out, and one that both
    // filters list.
    for (const char* name : {"Makefile", "README", "a.txt"}) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString filter = u"Text Files (*.txt, *.log)|*.txt;*.log|All Files (*.*)|*.*"_qs;
    TQtDialogService widgets;
    TScopedDialogService use(&widgets);

    // What the dialog showed at one step. It is noted while the dialog is open and checked after
    // it has closed.
    struct TSeen
    {
        QString Caption;
        QStringList Listed;
        QString Name;
    };
    // The file type list's caption, the files listed once a.txt is in, and
    // the name box.
    const auto look = [](QFileDialog* dialog) {
        TSeen seen;
        auto* types = dialog->findChild<QComboBox*>(u"fileTypeCombo"_qs);
        auto* view = dialog->findChild<QListView*>(u"listView"_qs);
        auto* name = dialog->findChild<QLineEdit*>(u"fileNameEdit"_qs);
        // Without these child widgets the result stays empty, and the comparisons below report it.
        if (!types || !view || !name)
            return seen;
        seen.Caption = types->currentText();
        // Reads the rows below the folder in view through the view's own model, so it sees them
        // after filtering. Sorting makes the order independent of the model's.
        const auto listed = [view] {
            QStringList names;
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                names << view->model()->index(row, 0, view->rootIndex()).data().toString();
            names.sort();
            return names;
        };
        (void)QTest::qWaitFor([&] { return listed().contains(u"a.txt"_qs); }, 5000);
        // A moment more for any name that comes after it.
        QTest::qWait(50);
        seen.Listed = listed();
        seen.Name = name->text();
        return seen;
    };
    // Uses a real key press on the list, so the dialog reacts as it does to a user. Up goes from
    // the second filter to the first, Down goes back.
    const auto choose = [](QFileDialog* dialog, Qt::Key key) {
        auto* types = dialog->findChild<QComboBox*>(u"fileTypeCombo"_qs);
        types->setFocus();
        QTest::keyClick(types, key);
    };

    for (const bool save : {false, true}) {
        std::vector<TSeen> seen;
        WhenModal([&](QWidget* modal) {
            // If another kind of dialog came up, it is closed so that the call returns, and the
            // count of steps then fails the test.
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) {
                PressEscape(modal);
                return;
            }
            seen.push_back(look(dialog));
            choose(dialog, Qt::Key_Up);
            seen.push_back(look(dialog));
            choose(dialog, Qt::Key_Down);
            seen.push_back(look(dialog));
            // Opening needs an existing file; this one has no dot, so it is acceptable only under
            // the filter for all files. Saving keeps the proposed name.
            if (!save)
                dialog->selectFile(dir.filePath(u"Makefile"_qs));
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept();
        });
        // FilterIndex counts from 1: 2 is "All Files", the second pair in the filter text, both
        // here and in the answer.
        const TFileDialogAnswer answer = ShowFileDialog({.Save = save, .InitialDir = dir.path(),
                                                         .FileName = save ? u"notes.txt"_qs : QString(),
                                                         .Filter = filter, .FilterIndex = 2, .FileMustExist = !save});
        ASSERT_EQ(seen.size(), 3u) << save;
        // In sorted order, where capitals come before small letters, to match the sorted list that
        // was read.
        const QStringList all{u"Makefile"_qs, u"README"_qs, u"a.txt"_qs};
        EXPECT_EQ(seen[0].Caption, u"All Files (*.*)"_qs) << save;
        EXPECT_EQ(seen[0].Listed, all) << save;
        EXPECT_EQ(seen[1].Caption, u"Text Files (*.txt *.log)"_qs) << save;
        EXPECT_EQ(seen[1].Listed, QStringList{u"a.txt"_qs}) << save;
        EXPECT_EQ(seen[2].Caption, u"All Files (*.*)"_qs) << save;
        EXPECT_EQ(seen[2].Listed, all) << save;
        if (save) {
            // Switching to the text filter and back must not add or change an extension in the
            // name box.
            for (const TSeen& step : seen)
                EXPECT_EQ(step.Name, u"notes.txt"_qs);
        }
        ASSERT_TRUE(answer.Accepted) << save;
        EXPECT_EQ(answer.FilterIndex, 2) << save;
        EXPECT_EQ(answer.Files, QStringList{dir.filePath(save ? u"notes.txt"_qs : u"Makefile"_qs)}) << save;
    }
}

// A file dialog never reads a file to tell its type: reading a special file
// that looks like a plain one (/proc/kmsg) would block the program for good.
// A picture without an extension stands in for it: only a read tells it.
TEST(Dialogs, FileDialogsTellFileTypesByNameAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = dir.filePath(u"picture"_qs);
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489"));
    }
    const QString pngType = QMimeDatabase().mimeTypeForName(u"image/png"_qs).comment();
    // Proves the premise: the default lookup, which may read the content, does recognise the
    // picture. If it did not, the checks at the end would pass without showing anything.
    ASSERT_EQ(QMimeDatabase().mimeTypeForFile(picture).comment(), pngType) << "the stand-in must need a read";

    TQtDialogService widgets;
    TScopedDialogService use(&widgets);
    QStringList types;
    const auto typeAndClose = [&](QWidget* modal) {
        const auto* dialog = qobject_cast<QFileDialog*>(modal);
        // "-" records that there was no file dialog or no icon provider, so that case fails below
        // instead of passing as "not a PNG".
        types << (dialog && dialog->iconProvider() ? dialog->iconProvider()->type(QFileInfo(picture)) : u"-"_qs);
        PressEscape(modal);
    };
    WhenModal(typeAndClose);
    ShowFileDialog({.InitialDir = dir.path()});
    WhenModal(typeAndClose);
    QString folder = dir.path();
    BrowseForFolder(nullptr, folder, u"Folder"_qs, QString(), BrowseIncludeFiles);
    // One entry from the file dialog and one from the folder dialog, which lists files here
    // because of BrowseIncludeFiles.
    ASSERT_EQ(types.size(), 2);
    for (const QString& type : types) {
        EXPECT_NE(type, u"-"_qs);
        EXPECT_NE(type, pngType);
    }
}
