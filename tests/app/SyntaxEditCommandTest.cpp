// The syntax button through the whole program: the real extension manager,
// the program's port and brnSyntaxEdit.so from the built program folder.

#include "tests/app/ProgramFixture.h"

#include "app/pages/TabSetHandlerU.h"
#include "core/docclasses/FileHandlerU.h"
#include "core/syntaxdoc/IXMLSyntax.h"

#include "platform/memo/PlusMemo.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

class SyntaxEditCommand : public TProgramFolderEnv, public ProgramTest
{
protected:
    SyntaxEditCommand() : TProgramFolderEnv(OV_PROGRAM_BIN_DIR) {}

    QByteArray ClassFile() const
    {
        QFile file(Folders().DataDir() + QStringLiteral("SyntaxDocs/PAS_Syntax.xml"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Runs the command; the form, when it shows, gets the level changed and
    // the button pressed. Whether it showed.
    bool EditSyntax(const char* button)
    {
        const bool shown = WhenFormShows([&](QDialog& form) {
            auto* level = form.findChild<QComboBox*>(QStringLiteral("DefaultHighlightLevelCombo"));
            level->setCurrentIndex(level->currentIndex() == 0 ? 1 : 0);
            form.findChild<QPushButton*>(QString::fromLatin1(button))->click();
        });
        QCoreApplication::processEvents();
        return shown;
    }

    // Runs the command (by default the syntax button's) and acts once on the
    // syntax form when it shows. Whether it showed.
    bool WhenFormShows(const std::function<void(QDialog&)>& act, TEventId command = TEventId::evEditSyntax)
    {
        bool shown = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!form || form->objectName() != QLatin1String("SyntaxForm") || shown)
                return;
            shown = true;
            act(*form);
        });
        timer.start(5);
        Services->Dispatcher().HandleEvent(nullptr, command, {});
        return shown;
    }
};

} // namespace

TEST_F(SyntaxEditCommand, TheSyntaxFormEditsTheClassOfTheCurrentEditor)
{
    TBrnCustomMemo* editor = Editor();
    ASSERT_NE(editor, nullptr);
    editor->SetDocClass(QStringLiteral("PAS"));
    const QByteArray before = ClassFile();
    ASSERT_FALSE(before.isEmpty());

    // Cancel: the class file stays as it was.
    EXPECT_TRUE(EditSyntax("cancelBtn"));
    EXPECT_EQ(ClassFile(), before);

    // OK: the program saves the returned definition into the class file.
    EXPECT_TRUE(EditSyntax("OKBtn"));
    EXPECT_NE(ClassFile(), before);
    const int level = LoadSyntaxDoc(Folders().DataDir() + QStringLiteral("SyntaxDocs/PAS_Syntax.xml")).HighLightLevel();
    EXPECT_EQ(level, editor->SyntaxDoc->HighLightLevel()) << "the open editor has the new definition";

    // A page without an editor has no class: nothing opens.
    ASSERT_EQ(Services->Tabs().InsertTab(Window->TopPanel, QStringLiteral("Extension"), pkExtension), 0);
    QCoreApplication::processEvents();
    const QByteArray after = ClassFile();
    EXPECT_FALSE(EditSyntax("OKBtn"));
    EXPECT_EQ(ClassFile(), after);
}

// Asked to make a template for a class that has none, the user meets the
// syntax editor on its templates page; the syntax button still opens it on
// its first page.
TEST_F(SyntaxEditCommand, CreatingATemplateOpensTheTemplatesPage)
{
    TBrnCustomMemo* editor = Editor();
    ASSERT_NE(editor, nullptr);
    editor->SetDocClass(QStringLiteral("PAS"));
    QString page;
    const auto shownPage = [&](QDialog& form) {
        page = form.findChild<QTabWidget*>(QStringLiteral("SyntaxPageControl"))->currentWidget()->objectName();
        form.findChild<QPushButton*>(QStringLiteral("cancelBtn"))->click();
    };
    Dialogs.QueueTaskAnswer(0);
    ASSERT_TRUE(WhenFormShows(shownPage, TEventId::evShowTemplates));
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Task.Instruction, QStringLiteral("No Templates associated!"));
    EXPECT_EQ(page, QStringLiteral("CCTabSheet"));

    ASSERT_TRUE(WhenFormShows(shownPage));
    EXPECT_EQ(page, QStringLiteral("XMLSyntaxPage"));
}

// A keyword typed into the form and applied colours the open editor of the
// class at once; Cancel afterwards keeps what Apply sent.
TEST_F(SyntaxEditCommand, AnAppliedKeywordShowsInTheOpenEditor)
{
    TBrnCustomMemo* editor = Editor();
    ASSERT_NE(editor, nullptr);
    editor->SetDocClass(QStringLiteral("PAS"));
    editor->Memo().SetText(QStringLiteral("zzword begin"));
    const auto look = [&](qsizetype column) {
        std::vector<TPlusStyleRun> runs;
        editor->Memo().StyleSource()->StyleRuns(0, runs);
        for (const TPlusStyleRun& run : runs)
            if (column >= run.Start && column < run.Start + run.Length)
                return run.Info;
        return THighlightInfo{};
    };
    ASSERT_FALSE(ClassFile().contains("zzword"));

    const bool shown = WhenFormShows([&](QDialog& form) {
        // The keyword editor shows the first section: a new last line.
        QWidget* keywords = form.findChild<QWidget*>(QStringLiteral("SyntaxMemo_101"));
        ASSERT_NE(keywords, nullptr);
        keywords->setFocus();
        const auto key = [&](int code, Qt::KeyboardModifiers modifiers, const QString& text) {
            QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
            QApplication::sendEvent(keywords, &press);
        };
        key(Qt::Key_End, Qt::ControlModifier, QString());
        key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        for (QChar c : QStringLiteral("zzword"))
            key(Qt::Key_A + (c.unicode() - u'a'), Qt::NoModifier, QString(c));
        form.findChild<QPushButton*>(QStringLiteral("ApplyBtn"))->click();
        form.findChild<QPushButton*>(QStringLiteral("cancelBtn"))->click();
    });
    QCoreApplication::processEvents();
    ASSERT_TRUE(shown);

    EXPECT_TRUE(ClassFile().contains("zzword")) << "Apply sent it; Cancel kept it";
    QCoreApplication::processEvents();
    EXPECT_NE(look(8).Foreground, pcNoColor);
    EXPECT_EQ(look(1), look(8)) << "the new keyword looks like the section's others";
}

// The same on a saved document, the way a user meets it: the class's
// background work and the window's activation after the form closes must not
// bring the old look back.
TEST_F(SyntaxEditCommand, TheAppliedLookOutlivesTheFormOnASavedDocument)
{
    const QString path = Folders().Path(QStringLiteral("unit1.pas"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("program x;\nzzword begin\nend.\n");
    }
    Services->Dispatcher().HandleEvent(nullptr, TEventId::evOpenFile, {.S = path});
    QTest::qWait(100);
    TBrnCustomMemo* editor = Editor();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->DocClass, QStringLiteral("PAS"));
    const auto look = [&](int line, qsizetype column) {
        std::vector<TPlusStyleRun> runs;
        editor->Memo().StyleSource()->StyleRuns(line, runs);
        for (const TPlusStyleRun& run : runs)
            if (column >= run.Start && column < run.Start + run.Length)
                return run.Info;
        return THighlightInfo{};
    };
    const bool shown = WhenFormShows([&](QDialog& form) {
        QWidget* keywords = form.findChild<QWidget*>(QStringLiteral("SyntaxMemo_101"));
        keywords->setFocus();
        const auto key = [&](int code, Qt::KeyboardModifiers modifiers, const QString& text) {
            QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
            QApplication::sendEvent(keywords, &press);
        };
        key(Qt::Key_End, Qt::ControlModifier, QString());
        key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        for (QChar c : QStringLiteral("zzword"))
            key(Qt::Key_A + (c.unicode() - u'a'), Qt::NoModifier, QString(c));
        QTest::qWait(100);
        form.findChild<QPushButton*>(QStringLiteral("ApplyBtn"))->click();
        QTest::qWait(100);
        form.findChild<QPushButton*>(QStringLiteral("cancelBtn"))->click();
    });
    ASSERT_TRUE(shown);
    for (int i = 0; i < 5; ++i) {
        QTest::qWait(100);
        EXPECT_EQ(look(1, 1), look(1, 8)) << "round " << i;
    }
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(Window.get(), &activate);
    QTest::qWait(200);
    EXPECT_EQ(look(1, 1), look(1, 8)) << "after activation";
    EXPECT_NE(look(1, 1).Foreground, pcNoColor);
}

// The main window activated while the form is up (a late activation after the
// previous form, or the desktop's) brings itself forward, but the modal form
// that blocks it must end up in front again, not unseen behind it.
TEST_F(SyntaxEditCommand, AnActivationUnderTheFormKeepsTheFormInFront)
{
    ASSERT_NE(Editor(), nullptr);
    ASSERT_FALSE(Window->Flags().FirstActivation);
    struct TRaiseLog : QObject
    {
        QStringList Raised;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::ZOrderChange)
                Raised << watched->objectName();
            return false;
        }
    } log;
    Window->setObjectName(QStringLiteral("MainWindow"));
    Window->installEventFilter(&log);
    const bool shown = WhenFormShows([&](QDialog& form) {
        form.installEventFilter(&log);
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(Window.get(), &activate);
        form.removeEventFilter(&log);
        form.findChild<QPushButton*>(QStringLiteral("cancelBtn"))->click();
    });
    ASSERT_TRUE(shown);
    Window->removeEventFilter(&log);
    ASSERT_TRUE(log.Raised.contains(QStringLiteral("MainWindow"))) << "the activation raises the window";
    EXPECT_EQ(log.Raised.value(log.Raised.size() - 1), QStringLiteral("SyntaxForm")) << log.Raised.join(u',').toStdString();
}
