/*
 * Shows the library's single editor form modally for a COM caller and hands the edited syntax
 * document back through the caller's own string. ShowEdit forwards to ShowEditPage, which checks
 * its pointers, the application and thread, and the icon before it touches the form. As every
 * object shares that form, a call that arrives while it is showing just brings it forward. The
 * helpers report trouble by throwing EOleSysError inside the lambda given to SafeCall. The
 * connection point methods keep the event sink of one client.
 */
#include "libs/syntaxedit/brnSyntaxEditIntf.h"

#include "libs/syntaxedit/SyntaxClass.h"
#include "libs/syntaxedit/SyntaxEditLibrary.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QThread>

namespace {

void Require(const void* pointer)
{
    if (!pointer)
        throw EOleSysError(E_POINTER);
}

// The application test has to come first: instance() is null when there is no application, and the
// thread test dereferences it. The cast also turns down a plain QCoreApplication, which cannot
// show widgets.
void CheckCanShowDialogs()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw EOleSysError(E_UNEXPECTED, QStringLiteral("The syntax editor needs a running application to show its form."));
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        throw EOleSysError(RPC_E_WRONG_THREAD, QStringLiteral("The syntax editor must be called on the application's thread."));
}

} // namespace

QImage BitmapToIcon(const QByteArray& bmpBytes)
{
    QImage image = QImage::fromData(bmpBytes, "BMP");
    if (image.isNull())
        throw EOleSysError(E_INVALIDARG, QStringLiteral("The class icon is not a readable bitmap."));
    // ARGB32 gives every pixel 32 bits and an alpha channel, which the QRgb access to the scan
    // lines below relies on.
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb magenta = qRgb(0xFF, 0x00, 0xFF);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The mask leaves alpha out of the comparison: 0xFFFF00FF becomes 0x00FF00FF and matches,
        // 0xFFFE00FF does not. A match is set to 0, which is fully transparent.
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0x00FFFFFF) == (magenta & 0x00FFFFFF))
                line[x] = 0;
    }
    return image;
}

TSyntaxEdit::TSyntaxEdit()
{
    Initialize();
}

TSyntaxEdit::~TSyntaxEdit()
{
    // The library's form goes with an object, as it always has; the next
    // call makes a new one.
    FreeSyntaxEditLibraryForm();
}

void TSyntaxEdit::Initialize()
{
    m_connectionPoint = std::make_unique<TSingleSinkConnectionPoint>(
        this, ISyntaxEditEvents::Iid, [this](IUnknown* sink) { EventSinkChanged(sink); });
}

void TSyntaxEdit::EventSinkChanged(IUnknown* sink)
{
    // The old sink is released first, so a null sink leaves m_events empty.
    m_events.Reset();
    if (sink)
        sink->QueryInterface(ISyntaxEditEvents::Iid, m_events.ReceiveVoid());
}

HRESULT TSyntaxEdit::EnumConnectionPoints(void** enumerator)
{
    return NoConnectionPointEnumerator(enumerator);
}

HRESULT TSyntaxEdit::FindConnectionPoint(const IID& iid, IConnectionPoint** point)
{
    return FindSingleConnectionPoint(m_connectionPoint.get(), iid, point);
}

HRESULT TSyntaxEdit::ShowEdit(BSTR* aSyntaxXML, const VARIANT* aIconVar, BSTR aCurrentSyntax, BSTR aExtensionList,
                              BSTR* aCCTriggers, int32_t* Value)
{
    return ShowEditPage(aSyntaxXML, aIconVar, aCurrentSyntax, aExtensionList, aCCTriggers, sepSyntaxConfiguration,
                        Value);
}

HRESULT TSyntaxEdit::ShowEditPage(BSTR* aSyntaxXML, const VARIANT* aIconVar, BSTR aCurrentSyntax,
                                  BSTR aExtensionList, BSTR* aCCTriggers, int32_t aPage, int32_t* Value)
{
    return SafeCall([&] {
        Require(aSyntaxXML);
        Require(aCCTriggers);
        Require(Value);
        Require(aIconVar);
        CheckCanShowDialogs();
        // A bad icon fails the call before anything is shown or changed.
        QByteArray bytes;
        if (!VariantToBytes(*VariantDeref(aIconVar), &bytes) || bytes.isEmpty())
            throw EOleSysError(E_INVALIDARG, QStringLiteral("The class icon must be the bytes of a bitmap."));
        const QImage icon = BitmapToIcon(bytes);

        TSyntaxForm& form = SyntaxEditLibraryForm();
        if (form.Showing()) {
            // The form is up already, perhaps for another class: it comes
            // forward with its edits, and this call changes nothing.
            form.raise();
            form.activateWindow();
            *Value = 2;
            return;
        }
        form.setWindowIcon(QIcon(QPixmap::fromImage(icon)));
        const int result = form.ShowModalFor(BstrToQString(*aSyntaxXML), BstrToQString(aCurrentSyntax),
                                             BstrToQString(aExtensionList), BstrToQString(*aCCTriggers), aPage);
        // The model is read whatever the result is, so a document that was changed in it comes
        // back even when Value is 2.
        const QString xml = form.Model().SyntaxXML;
        if (xml != BstrToQString(*aSyntaxXML)) {
            // The new string is made before the old one is freed, so an exception during the
            // conversion leaves the caller's string valid.
            BSTR out = BstrFromQString(xml);
            SysFreeString(*aSyntaxXML);
            *aSyntaxXML = out;
        }
        *Value = result;
    });
}
