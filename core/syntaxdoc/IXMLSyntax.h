#pragma once

#include "core/syntaxdoc/XMLNode.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// The syntax definition of a document class: an XML file whose root element is
// SyntaxDoc. It says which keywords, start-stop blocks, HTML elements and
// links a class highlights, in which colours and font styles, and how the
// editor of the class looks.
//
// One node class per element (TXMLColor, TXMLKeywords, ...), each with a getter
// and a setter per attribute and text child and a getter per child element,
// all made from the table in SyntaxSchema.def:
//
//   TXMLSyntaxDoc doc = LoadSyntaxDoc(fileName);
//   int background = doc.SyntaxMemoStyling().Memo().Color().BGColor();
//   for (int i = 0; i < doc.Keywords().Count(); ++i)
//       QString keywords = doc.Keywords().Item(i).Entries();
//   doc.SetSyntaxName(u"CSS"_qs);
//   doc.Document()->SaveToFile(fileName);
//
// Reading: an absent attribute, or a value that is not of its type, makes the
// getter throw ESyntaxValue; an absent element reads as an empty one and is
// not added; an absent text child reads as "". Booleans read "true"/"false" in
// any case and "1"/"0", and are written "true"/"false". Colours are signed
// 32-bit numbers: $00BBGGRR, $80000000 plus an index for a system colour (a
// negative number), 536870911 for none.
//
// Writing: a setter creates whatever is missing, in the table's order, and
// marks the document changed when the value differs.

using OvValueInt = int;
using OvValueBool = bool;
using OvValueText = QString;

#define OV_NODE(Tag)                                                                                                   \
    class TXML##Tag : public TXMLNode                                                                                  \
    {                                                                                                                  \
    public:                                                                                                            \
        using TXMLNode::TXMLNode;                                                                                      \
        static const TNodeSchema& Schema();
#define OV_ATTR(Tag, Type, Name)                                                                                       \
    OvValue##Type Name() const { return Read##Type(#Name); }                                                         \
    void Set##Name(const OvValue##Type& value) const { Write##Type(#Name, value); }
#define OV_TEXT(Tag, Name)                                                                                             \
    QString Name() const { return ReadChildText(#Name); }                                                             \
    void Set##Name(const QString& value) const { WriteChildText(#Name, value); }
#define OV_CHILD(Tag, Child)                                                                                           \
    TXML##Child Child() const { return ChildNode<TXML##Child>(); }
#define OV_LIST(Tag, Item)                                                                                             \
    TXMLNodeList<TXML##Item> Item() const { return SelfAs<TXMLNodeList<TXML##Item>>(); }
#define OV_END(Tag)                                                                                                    \
    }                                                                                                                  \
    ;
#define OV_COLLECTION(Tag, Item)                                                                                       \
    class TXML##Tag : public TXMLNodeList<TXML##Item>                                                                  \
    {                                                                                                                  \
    public:                                                                                                            \
        using TXMLNodeList<TXML##Item>::TXMLNodeList;                                                                  \
        static const TNodeSchema& Schema();                                                                            \
    };

#include "core/syntaxdoc/SyntaxSchema.def"

#include "core/syntaxdoc/SyntaxSchemaUndef.inc"

// The repeated sections directly under the root.
using TXMLKeywordsList = TXMLNodeList<TXMLKeywords>;
using TXMLStartStopKeysList = TXMLNodeList<TXMLStartStopKeys>;

// The names the rest of the program knows these by.
using IXMLSyntaxDoc = TXMLSyntaxDoc;
using IXMLKeywordsList = TXMLKeywordsList;
using IXMLStartStopKeysList = TXMLStartStopKeysList;
using IXMLSubHighlighter = TXMLSubHighlighter;

// The format version this program writes and expects.
inline constexpr const char* SyntaxDocVersion = "3.0";
// The colour value that stands for no colour.
inline constexpr int SyntaxNoColor = 0x1FFFFFFF;

// Binds the root element SyntaxDoc of an open document, creating it when the
// document has none. Throws ESyntaxDocError when the root is another element.
TXMLSyntaxDoc GetSyntaxDoc(const TSyntaxDocumentPtr& document);
// Reads a file. Throws ESyntaxDocError for a missing, unreadable or malformed
// file, naming the file and the parser's complaint.
TXMLSyntaxDoc LoadSyntaxDoc(const QString& fileName);
// An empty document (XML version "1.0") with its root; callers usually
// replace its text (Document()->SetXml) and bind again with GetSyntaxDoc.
TXMLSyntaxDoc NewSyntaxDoc();

// What a reader would fail on, one line per problem (empty when nothing):
// every element and attribute present and readable, and the twelve HTML
// colours the HTML highlighter reads by position.
QStringList CheckSyntaxDoc(const TXMLSyntaxDoc& doc);

// The bytes the editor's highlighter framework takes.
// Style: bold $01, italic $02, underline $04, alternate font $20.
uint8_t StyleByte(const TXMLFontStyle& style);
// Word options: match case $01, whole words $02, first word of a paragraph
// $04, first non-blank $08, start of a paragraph $10.
uint8_t WordOptionsByte(const TXMLWordOptions& options);
// Start-stop options: paragraph stop $01, delimiter stop $03, collapsible $04.
uint8_t StartStopOptionsByte(const TXMLStartStopItem& item, bool collapsible);
