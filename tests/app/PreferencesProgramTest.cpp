// The preferences dialog through the running program: the dialog library
// from the program folder, its Apply reaching the open editors, and the
// program's message when the library is missing.

#include "ProgramFixture.h"

#include "core/dispatch/EventIds.h"
#include "platform/memo/PlusMemo.h"
#include "syntax/manager/BrnMemoHilitManager.h"
#include "syntax/manager/BrnSpeller.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

// Runs a step on a dialog once it is the modal window.
class TPreferencesDriver
{
public:
    explicit TPreferencesDriver(std::function<void(QWidget*)> step, const char* dialog = "PreferenceForm")
        : m_step(std::move(step)), m_dialog(QString::fromLatin1(dialog))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != m_dialog)
                return;
            m_timer.stop();
            m_step(modal);
            Done = true;
        });
        m_timer.start(10);
    }
    bool Done = false;

private:
    std::function<void(QWidget*)> m_step;
    QString m_dialog;
    QTimer m_timer;
};

} // namespace

class PreferencesProgramTest : public ProgramTest
{
protected:
    void UseProgramFolder(const QByteArray& folder) { qputenv("ORVANTA_PROGRAM_DIR", folder); }
    ~PreferencesProgramTest() override { qunsetenv("ORVANTA_PROGRAM_DIR"); }
};

TEST_F(PreferencesProgramTest, AppliedTabStopsReachTheOpenEditors)
{
    UseProgramFolder(OV_PROGRAM_BIN_DIR);
    TBrnCustomMemo* editor = Editor();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->Memo().TabStops(), 7);
    int page = -1;
    int seenAfterApply = -1;
    TPreferencesDriver driver([&](QWidget* form) {
        page = form->findChild<QTabWidget*>(QStringLiteral("PrefTabs"))->currentIndex();
        form->findChild<QSpinBox*>(QStringLiteral("TabSpaceUD"))->setValue(7);
        form->findChild<QAbstractButton*>(QStringLiteral("ApplyBtn"))->click();
        seenAfterApply = editor->Memo().TabStops();
        form->findChild<QAbstractButton*>(QStringLiteral("CancelBtn"))->click();
    });
    EXPECT_EQ(Services->Dispatcher().HandleEvent(nullptr, TEventId::evShowPreferences, {.J1 = 1}), 0);
    EXPECT_TRUE(driver.Done);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(seenAfterApply, 7);
    EXPECT_EQ(editor->Memo().TabStops(), 7);
    // The dialog library itself reported nothing.
    for (const auto& shown : Dialogs.Shown())
        EXPECT_FALSE(shown.Message.Message.contains(QStringLiteral("brnGUI"))
                     || shown.Message.Message.contains(QStringLiteral("valid integer")))
            << shown.Message.Message.toStdString();
}

TEST_F(PreferencesProgramTest, WithoutTheLibraryTheProgramSaysSo)
{
    QTemporaryDir empty;
    UseProgramFolder(empty.path().toUtf8() + '/');
    EXPECT_EQ(Services->Dispatcher().HandleEvent(nullptr, TEventId::evShowPreferences, {.J1 = -1}), 0);
    ASSERT_FALSE(Dialogs.Shown().empty());
    EXPECT_EQ(Dialogs.Shown().back().Message.Message, "brnGUI MISSING!!!");
}

// Page 7 is the spell checker's: its own options, kept by the speller.
TEST_F(PreferencesProgramTest, TheSpellCheckerPageShowsTheSpellersOptions)
{
    ASSERT_TRUE(BrnHilitManager && BrnHilitManager->Speller);
    TBrnSpellChecker& speller = *BrnHilitManager->Speller;
    const bool numbers = speller.Options() & soNumbers;
    TPreferencesDriver driver(
        [](QWidget* dialog) {
            for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
                if (box->text() == QStringLiteral("Ignore words with numbers"))
                    box->toggle();
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        },
        "SpellerOptionsForm");
    EXPECT_EQ(Services->Dispatcher().HandleEvent(nullptr, TEventId::evShowPreferences, {.J1 = 7}), 0);
    EXPECT_TRUE(driver.Done);
    EXPECT_EQ(bool(speller.Options() & soNumbers), !numbers);
}
