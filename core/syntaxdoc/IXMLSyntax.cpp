/*
 * Turns the element table in SyntaxSchema.def into static schema data and binds documents to it.
 * The table is included three times with different macro bodies: for attribute lists, for child
 * lists and for the Schema() functions that join the two. The loaders go through GetSyntaxDoc,
 * which checks or creates the root element before handing out a node. The remaining functions
 * check a bound document and pack its style and option attributes into bytes.
 */
#include "core/syntaxdoc/IXMLSyntax.h"

#include "core/routines/StyleFlags.h"

#include <libxml/tree.h>

namespace {

// The attributes of each element, from the table.
#define OV_NODE(Tag) const TAttributeSchema kAttributes_##Tag[] = {
// #Name makes the field name the XML attribute name too, so a rename in the table changes the file
// format.
#define OV_ATTR(Tag, Type, Name) {#Name, TValueType::Type},
#define OV_TEXT(Tag, Name)
#define OV_CHILD(Tag, Child)
#define OV_LIST(Tag, Item)
// The null name ends the list, and the loops over it stop there. It also keeps the array from
// being empty for an element without attributes.
#define OV_END(Tag)                                                                                                    \
    {nullptr, TValueType::Text}                                                                                        \
    }                                                                                                                  \
    ;
#define OV_COLLECTION(Tag, Item) const TAttributeSchema kAttributes_##Tag[] = {{nullptr, TValueType::Text}};
#include "core/syntaxdoc/SyntaxSchema.def"
#include "core/syntaxdoc/SyntaxSchemaUndef.inc"

// The children of each element, from the table.
#define OV_NODE(Tag) const TChildSchema kChildren_##Tag[] = {
#define OV_ATTR(Tag, Type, Name)
#define OV_TEXT(Tag, Name) {#Name, TChildKind::Text, nullptr},
// The address of Schema() is stored, not its result, so elements can refer to one another in any
// table order.
#define OV_CHILD(Tag, Child) {#Child, TChildKind::Element, &TXML##Child::Schema},
#define OV_LIST(Tag, Item) {#Item, TChildKind::Repeated, &TXML##Item::Schema},
#define OV_END(Tag)                                                                                                    \
    {nullptr, TChildKind::Text, nullptr}                                                                               \
    }                                                                                                                  \
    ;
#define OV_COLLECTION(Tag, Item)                                                                                       \
    const TChildSchema kChildren_##Tag[] = {{#Item, TChildKind::Repeated, &TXML##Item::Schema},                       \
                                            {nullptr, TChildKind::Text, nullptr}};
#include "core/syntaxdoc/SyntaxSchema.def"
#include "core/syntaxdoc/SyntaxSchemaUndef.inc"

} // namespace

// Each node class's schema.
#define OV_NODE(Tag)                                                                                                   \
    const TNodeSchema& TXML##Tag::Schema()                                                                             \
    {                                                                                                                  \
        static const TNodeSchema schema{#Tag, kAttributes_##Tag, kChildren_##Tag};                                     \
        return schema;                                                                                                 \
    }
#define OV_ATTR(Tag, Type, Name)
#define OV_TEXT(Tag, Name)
#define OV_CHILD(Tag, Child)
#define OV_LIST(Tag, Item)
#define OV_END(Tag)
// A collection needs the same function body as a plain node; its two arrays were made under the
// same naming pattern above.
#define OV_COLLECTION(Tag, Item) OV_NODE(Tag)
#include "core/syntaxdoc/SyntaxSchema.def"
#include "core/syntaxdoc/SyntaxSchemaUndef.inc"

TXMLSyntaxDoc GetSyntaxDoc(const TSyntaxDocumentPtr& document)
{
    xmlDoc* doc = document->Raw();
    const char* tag = TXMLSyntaxDoc::Schema().Tag;
    xmlNode* root = xmlDocGetRootElement(doc);
    if (!root) {
        root = xmlNewDocNode(doc, nullptr, reinterpret_cast<const xmlChar*>(tag), nullptr);
        xmlDocSetRootElement(doc, root);
        // Adding the root alters the document, so it is marked changed; NewSyntaxDoc takes the
        // mark back.
        document->SetChanged(true);
    } else if (!xmlStrEqual(root->name, reinterpret_cast<const xmlChar*>(tag)) || root->ns) {
        // A root of the right name in a namespace is refused too, since child lookups match
        // elements without one.
        const QString where = document->FileName().isEmpty() ? QStringLiteral("The text") : document->FileName();
        throw ESyntaxDocError(QStringLiteral("%1 is no syntax definition: its root element is <%2>, not <%3>.")
                                  .arg(where, QString::fromUtf8(reinterpret_cast<const char*>(root->name)),
                                       QString::fromLatin1(tag)));
    }
    return TXMLSyntaxDoc(document, root, &TXMLSyntaxDoc::Schema());
}

TXMLSyntaxDoc LoadSyntaxDoc(const QString& fileName)
{
    return GetSyntaxDoc(TSyntaxDocument::Load(fileName));
}

TXMLSyntaxDoc NewSyntaxDoc()
{
    TSyntaxDocumentPtr document = TSyntaxDocument::Create();
    TXMLSyntaxDoc doc = GetSyntaxDoc(document);
    document->SetChanged(false);
    return doc;
}

QStringList CheckSyntaxDoc(const TXMLSyntaxDoc& doc)
{
    QStringList problems = doc.CheckAgainstSchema();
    // The schema check accepts any number of repeated items, so the count is tested here: 10
    // colours add a problem, 12 or more do not.
    const int colours = doc.HTML_Coloring().Count();
    if (colours < 12)
        problems << QStringLiteral("SyntaxDoc/HTML_Coloring holds %1 colours; the HTML highlighter reads 12").arg(colours);
    return problems;
}

uint8_t StyleByte(const TXMLFontStyle& style)
{
    // The getters throw ESyntaxValue for a missing or unreadable attribute, so no byte is made
    // from a partial style.
    return MakeFontStyles(style.fsBold(), style.fsItalic(), style.fsUnderline(), false, style.fsAltFont());
}

uint8_t WordOptionsByte(const TXMLWordOptions& options)
{
    return MakeKeywordStyles(options.woMatchCase(), options.woWholeWordsOnly(), options.woFirstParWord(),
                             options.woFirstNonBlank(), options.woStartPar());
}

uint8_t StartStopOptionsByte(const TXMLStartStopItem& item, bool collapsible)
{
    // collapsible comes from the caller, the other two from the item.
    return MakeStartStopOptions(item.ssoParStop(), item.ssoDelStop(), collapsible);
}
