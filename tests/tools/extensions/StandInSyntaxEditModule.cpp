// A stand-in for the syntax editor library brnSyntaxEdit: ShowEdit answers
// with the modal result named by OV_EXT_TEST_SYNTAX_RESULT (2 when unset) and
// hands back the XML with a mark, as a form that applied a change.

#include "tests/tools/extensions/ExtTestModules.h"

#include "libs/syntaxedit/brnSyntaxEdit_TLB.h"
#include "platform/com/ComServer.h"

namespace {

class TStandInSyntaxEdit final : public TComDispatchObject<ISyntaxEdit>
{
public:
    // Goes through ShowEditPage with page 0, so both entry points write "syntax:ShowEdit" to the
    // journal and only the page number at the end can tell them apart.
    HRESULT ShowEdit(BSTR* aSyntaxXML, const VARIANT* aIconVar, BSTR aCurrentSyntax, BSTR aExtensionList,
                     BSTR* aCCTriggers, int32_t* Value) override
    {
        return ShowEditPage(aSyntaxXML, aIconVar, aCurrentSyntax, aExtensionList, aCCTriggers, 0, Value);
    }
    HRESULT ShowEditPage(BSTR* aSyntaxXML, const VARIANT* aIconVar, BSTR aCurrentSyntax, BSTR aExtensionList,
                         BSTR* aCCTriggers, int32_t aPage, int32_t* Value) override
    {
        return SafeCall([&] {
            QByteArray icon;
            // A null pointer, or a variant that holds no bytes, is noted as "icon none"; otherwise
            // the journal gets the size of the icon in bytes.
            const bool isBytes = aIconVar && VariantToBytes(*aIconVar, &icon);
            // The triggers come before the extension list here, unlike in the parameter list. The
            // strings fill %1 to %5 in one step, and the page takes the marker left over.
            ExtTestJournal(QStringLiteral("syntax:ShowEdit:%1:%2:%3:%4:icon %5:page %6")
                               .arg(BstrToQString(aCurrentSyntax), BstrToQString(*aSyntaxXML),
                                    BstrToQString(*aCCTriggers), BstrToQString(aExtensionList),
                                    isBytes ? QString::number(icon.size()) : QStringLiteral("none"))
                               .arg(aPage));
            // Read on each call, so a test can change the answer between two calls. Text that is
            // no number counts as 0.
            const QString result = qEnvironmentVariable("OV_EXT_TEST_SYNTAX_RESULT");
            // The new text has to be built before the old string is freed, because it is read from
            // that string.
            const QString xml = BstrToQString(*aSyntaxXML) + QStringLiteral("<!--edited-->");
            SysFreeString(*aSyntaxXML);
            *aSyntaxXML = BstrFromQString(xml);
            *Value = result.isEmpty() ? 2 : result.toInt();
        });
    }
};

const TComClassInfo kClasses[] = {
    {CLASS_SyntaxEdit, u"brnSyntaxEdit.SyntaxEdit", u"SyntaxEdit Object", &OvNewClassFactory<TStandInSyntaxEdit>},
};

void ShutdownLibrary() {}

} // namespace

OV_COM_SERVER(kClasses, ShutdownLibrary)
