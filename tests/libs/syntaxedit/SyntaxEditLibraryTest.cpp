// The syntax editor library as the program uses it: loaded by class id from
// the built System/ folder, its form answered headless, the program's port a
// counting fake in the process's class table.

#include "tests/libs/syntaxedit/SyntaxEditFixture.h"

#include "core/dispatch/Orvanta_TLB.h"
#include "libs/syntaxedit/SyntaxEditLibrary.h"
#include "libs/syntaxedit/brnSyntaxEditIntf.h"
#include "libs/syntaxedit/brnSyntaxEdit_TLB.h"
#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComVariant.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

namespace {

struct TPortLog
{
    std::vector<TRecordingBackChannel::TCall> Calls;
};
TPortLog* g_port = nullptr;

class TFakePort final : public TComDispatchObject<IBrnExtensionPort>
{
public:
    HRESULT GetDocFilename(BSTR*, int32_t*) override { return E_NOTIMPL; }
    HRESULT GetDocLines(VARIANT*) override { return E_NOTIMPL; }
    HRESULT SetDocLines(const VARIANT*, int32_t*) override { return E_NOTIMPL; }
    HRESULT DocLoadFile(BSTR, int32_t*) override { return E_NOTIMPL; }
    HRESULT NewDocUnicode(BSTR, int32_t*) override { return E_NOTIMPL; }
    HRESULT NewDocAnsi(BSTR, int32_t*) override { return E_NOTIMPL; }
    HRESULT IsDocDirty(int32_t*) override { return E_NOTIMPL; }
    HRESULT GetStatusbarText(BSTR*) override { return E_NOTIMPL; }
    HRESULT SetStatusbarText(BSTR, BSTR*, int32_t*) override { return E_NOTIMPL; }
    HRESULT SetCaptionName(BSTR, int32_t) override { return E_NOTIMPL; }
    HRESULT ReloadGeneralPreferences() override { return E_NOTIMPL; }
    HRESULT ReloadMemoPreferences() override { return E_NOTIMPL; }
    HRESULT ApplyMemoPreferences() override { return E_NOTIMPL; }
    HRESULT ApplyGeneralPreferences() override { return E_NOTIMPL; }
    HRESULT RemoveDocClass(BSTR, int32_t, int32_t*) override { return E_NOTIMPL; }
    HRESULT AddDocClass() override { return E_NOTIMPL; }
    HRESULT ApplySyntaxChanges(BSTR aSyntaxXML, BSTR aCCTriggers) override
    {
        if (g_port)
            g_port->Calls.push_back({BstrToQString(aSyntaxXML), BstrToQString(aCCTriggers)});
        return S_OK;
    }
};

// Answers the syntax form when it is up: each step runs once, on the next
// showing of the form.
class TFormDriver
{
public:
    TFormDriver()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start(5);
    }
    void Then(std::function<void(QDialog&)> step) { m_steps.push_back(std::move(step)); }
    int Shown() const { return m_shown; }

private:
    void Tick()
    {
        auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!form || !form->isVisible() || form->objectName() != QLatin1String("SyntaxForm") || form == m_last)
            return;
        m_last = form;
        ++m_shown;
        if (m_steps.empty()) {
            form->reject();
            return;
        }
        auto step = std::move(m_steps.front());
        m_steps.pop_front();
        step(*form);
    }

public:
    // A form hidden and shown again is a new showing.
    void Reset() { m_last = nullptr; }

private:
    QTimer m_timer;
    std::deque<std::function<void(QDialog&)>> m_steps;
    QPointer<QDialog> m_last;
    int m_shown = 0;
};

QByteArray IconBmp()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(0xFF, 0x00, 0xFF));
    image.setPixelColor(3, 3, Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

void Press(QDialog& form, const char* name)
{
    form.findChild<QPushButton*>(QString::fromLatin1(name))->click();
}

} // namespace

TEST(SyntaxEditIcon, MagentaIsTransparent)
{
    const QImage icon = BitmapToIcon(IconBmp());
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    EXPECT_EQ(icon.pixelColor(3, 3), QColor(Qt::black));
    EXPECT_ANY_THROW(BitmapToIcon("not a bitmap"));
}

// The library's services need their error log: without it no class object.
TEST(SyntaxEditLibraryInit, ALogThatCannotBeMadeFailsTheFirstRequest)
{
    TTempFolders folders;
    SyntaxEditFolders::Write(folders.DataDir() + QStringLiteral("Logs"), "a file where the folder belongs");
    EXPECT_TRUE(FAILED(SyntaxEditLibraryInit()));
    EXPECT_FALSE(SyntaxEditLibraryReady());
}

class SyntaxEditLibrary : public SyntaxEditFolders
{
protected:
    // The library from the built program folder, for these tests only.
    static void SetUpTestSuite() { s_programDir.emplace("ORVANTA_PROGRAM_DIR", OV_PROGRAM_BIN_DIR); }
    static void TearDownTestSuite() { s_programDir.reset(); }
    static inline std::optional<TScopedEnv> s_programDir;

    SyntaxEditLibrary()
    {
        g_port = &Port;
        const ComPtr<IClassFactory> factory(new TComClassFactory<TFakePort>());
        EXPECT_EQ(CoRegisterClassObject(CLASS_BrnExtensionPort, factory.Get(), CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &m_cookie),
                  S_OK);
    }
    ~SyntaxEditLibrary() override
    {
        CoRevokeClassObject(m_cookie);
        g_port = nullptr;
    }

    struct TResult
    {
        HRESULT Hr;
        int32_t Value;
        QString Xml;
        QString Triggers;
        QString Error;
    };
    TResult ShowEdit(ISyntaxEdit& edit, const QString& className, const QString& xml, const QString& triggers,
                     const TVariant& icon)
    {
        Driver.Reset();
        TBstr inXml(xml);
        TBstr inTriggers(triggers);
        int32_t value = 77;
        const HRESULT hr = edit.ShowEdit(inXml.InOut(), icon.Get(), TBstr(className), TBstr(u"PAS,JS"),
                                         inTriggers.InOut(), &value);
        QString error;
        if (FAILED(hr))
            ComTakeErrorInfo(hr, &error);
        return {hr, value, inXml.ToQString(), inTriggers.ToQString(), error};
    }

    TPortLog Port;
    TFormDriver Driver;
    uint32_t m_cookie = 0;
};

// One test: the library keeps its services (and their data folder) for the
// rest of the process once they are made.
TEST_F(SyntaxEditLibrary, ShowEditThroughTheBuiltModule)
{
    const ComPtr<ISyntaxEdit> edit = CoSyntaxEdit::Create();
    ASSERT_TRUE(edit);
    const TVariant icon = TVariant::FromBytes(IconBmp());
    const QString pasXml = ClassXml(QStringLiteral("PAS_Syntax.xml"));
    const QByteArray pasFile = Bytes(SyntaxFile(QStringLiteral("PAS_Syntax.xml")));

    // OK without an edit: the XML comes back as it went.
    QString caption;
    QStringList triggers;
    Driver.Then([&](QDialog& form) {
        caption = form.windowTitle();
        auto* combo = form.findChild<QComboBox*>(QStringLiteral("TriggerCombo"));
        for (int i = 0; i < combo->count(); ++i)
            triggers << combo->itemText(i);
        Press(form, "OKBtn");
    });
    TResult r = ShowEdit(*edit.Get(), QStringLiteral("PAS"), pasXml, QStringLiteral("->."), icon);
    EXPECT_EQ(r.Hr, S_OK) << r.Error.toStdString();
    EXPECT_EQ(r.Value, 1);
    EXPECT_EQ(r.Xml, pasXml);
    EXPECT_EQ(r.Triggers, QStringLiteral("->."));
    EXPECT_TRUE(Port.Calls.empty());
    EXPECT_EQ(caption, QStringLiteral("Orvanta Syntax Builder - {PAS Syntax}"));
    EXPECT_EQ(triggers, (QStringList{"->", "."}));

    // An edit, Apply, then Cancel: the applied XML reached the program once
    // and comes back; the class file is left to the program.
    Driver.Then([&](QDialog& form) {
        auto* level = form.findChild<QComboBox*>(QStringLiteral("DefaultHighlightLevelCombo"));
        level->setCurrentIndex(level->currentIndex() == 0 ? 1 : 0);
        Press(form, "ApplyBtn");
        Press(form, "cancelBtn");
    });
    r = ShowEdit(*edit.Get(), QStringLiteral("PAS"), pasXml, QStringLiteral("->."), icon);
    EXPECT_EQ(r.Hr, S_OK);
    EXPECT_EQ(r.Value, 2);
    ASSERT_EQ(Port.Calls.size(), 1u);
    EXPECT_EQ(r.Xml, Port.Calls[0].Xml);
    EXPECT_NE(r.Xml, pasXml);
    EXPECT_EQ(Port.Calls[0].Triggers, QStringLiteral("->."));
    EXPECT_EQ(r.Triggers, QStringLiteral("->."));
    EXPECT_EQ(Bytes(SyntaxFile(QStringLiteral("PAS_Syntax.xml"))), pasFile);

    // A bad icon fails before the form shows; nothing is touched.
    const int shown = Driver.Shown();
    for (const TVariant& bad : {TVariant::FromBytes({}), TVariant(int32_t(5)), TVariant::FromBytes("no bitmap")}) {
        r = ShowEdit(*edit.Get(), QStringLiteral("PAS"), pasXml, QStringLiteral("->."), bad);
        EXPECT_TRUE(FAILED(r.Hr));
        EXPECT_EQ(r.Value, 77);
        EXPECT_EQ(r.Xml, pasXml);
        EXPECT_EQ(r.Triggers, QStringLiteral("->."));
    }
    EXPECT_EQ(Driver.Shown(), shown);
    EXPECT_EQ(Port.Calls.size(), 1u);

    // Another class on another object: the one form shows only that class.
    const ComPtr<ISyntaxEdit> second = CoSyntaxEdit::Create();
    Driver.Then([&](QDialog& form) {
        caption = form.windowTitle();
        triggers.clear();
        auto* combo = form.findChild<QComboBox*>(QStringLiteral("TriggerCombo"));
        for (int i = 0; i < combo->count(); ++i)
            triggers << combo->itemText(i);
        form.close();
    });
    const QString jsXml = ClassXml(QStringLiteral("JS_Syntax.xml"));
    r = ShowEdit(*second.Get(), QStringLiteral("JS"), jsXml, QStringLiteral("."), icon);
    EXPECT_EQ(r.Hr, S_OK);
    EXPECT_EQ(r.Value, 2);
    EXPECT_EQ(r.Xml, jsXml);
    EXPECT_EQ(caption, QStringLiteral("Orvanta Syntax Builder - {JS Syntax}"));
    EXPECT_EQ(triggers, QStringList{"."});

    // What the program does before its application ends: the form goes.
    CoShutdownLibraries();
}
