/*
 * Checks the typed access to syntax definition files: loading, reading and changing values, saving
 * and loading again. The tests start from a fixture, the shipped definitions or an empty document,
 * work through handles such as Keywords or Delimiters, and compare either values or the exact XML
 * text. Handles refer into a shared document that also keeps the changed mark, so writing through
 * one is visible in Document(). Further tests cover broken files, characters XML cannot hold, and
 * entities. Files are read from the source tree but written to a temporary folder.
 */
#include "core/syntaxdoc/IXMLSyntax.h"

#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// OV_SOURCE_DIR has to be defined by the build. The two paths below are made from this one, so it
// must stay above them.
const QString kSource = QString::fromUtf8(OV_SOURCE_DIR);
const QString kFixture = kSource + u"/tests/core/syntaxdoc/fixtures/Sample_Syntax.xml"_qs;
const QString kSeeded = kSource + u"/data/SyntaxDocs/"_qs;

// An unreadable file gives the same result as an empty one, so a comparison with non-empty text
// fails in both cases.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns nothing because ASSERT_TRUE can be used only in void functions. When it fails it leaves
// this helper, not the calling test.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The names of the root's child elements, in file order.
QStringList RootOrder(const TXMLSyntaxDoc& doc)
{
    QStringList names;
    // Works on the written text and so relies on its indentation, two blanks per level: a line
    // with exactly two blanks before its tag opens a child of the root.
    const QByteArray xml = doc.Document()->Xml();
    const QList<QByteArray> lines = xml.split('\n');
    // The name begins at index 3 and ends at the next blank, so a line starting "  <Keywords
    // ItemName=" gives "Keywords". For "  <Delimiters>" no blank follows, the rest of the line is
    // taken, and removing '>' and '/' leaves the bare name.
    for (const QByteArray& line : lines)
        if (line.startsWith("  <") && !line.startsWith("  </") && !line.startsWith("   "))
            names << QString::fromLatin1(line.mid(3, line.indexOf(line.contains(' ') ? ' ' : '>', 3) - 3))
                         .remove(u'>')
                         .remove(u'/');
    return names;
}

// Runs the call and hands back the text of its exception. An empty result means that nothing was
// thrown, so comparing with an expected message also fails when the error does not come.
template <typename F>
QString ErrorOf(F call)
{
    try {
        call();
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    }
    return QString();
}

class SyntaxDoc : public TempFoldersTest
{
};

} // namespace

TEST_F(SyntaxDoc, FixtureReadsAndRoundTrips)
{
    TXMLSyntaxDoc doc = LoadSyntaxDoc(kFixture);
    EXPECT_EQ(doc.SyntaxName(), u"Sample"_qs);
    EXPECT_TRUE(doc.NumberHighlighting()); // "TRUE"
    EXPECT_TRUE(doc.CodeFolding()); // "1"
    EXPECT_FALSE(doc.CaseSensitive()); // "0"
    EXPECT_EQ(doc.HighLightLevel(), 3); // " 3 "
    // A system colour is a negative number.
    EXPECT_EQ(doc.SyntaxMemoStyling().Memo().Color().BGColor(), -2147483643);
    EXPECT_EQ(doc.SyntaxMemoStyling().DefaultFont().Font().Name(), u"DejaVu Sans Mono"_qs);
    // The "#9" comes back as the characters in the file; reading does not turn it into a tab.
    EXPECT_EQ(doc.Delimiters().DelimiterString(), u"#9 ,;()"_qs);
    // Two sections of the same name are both there, in order.
    ASSERT_EQ(doc.Keywords().Count(), 2);
    EXPECT_EQ(doc.Keywords().Item(0).ItemName(), doc.Keywords().Item(1).ItemName());
    EXPECT_EQ(doc.Keywords().Item(0).Entries(), u"begin,end,\"two words\""_qs);
    EXPECT_EQ(doc.Keywords().Item(1).Entries(), u"if,then"_qs);
    // A handle to one section. Reading through it and its items leaves the document unchanged, as
    // the check further down confirms.
    const TXMLStartStopKeys blocks = doc.StartStopKeys().Item(0);
    EXPECT_EQ(blocks.ItemName(), u"Comments & strings"_qs);
    EXPECT_EQ(blocks.StartStopItems().Item(0).StartKey(), u"<!--"_qs);
    EXPECT_EQ(blocks.StartStopItems().Item(0).StopKey(), u"-->"_qs);
    // The second item has no text for its keys, and both read as empty instead of throwing.
    EXPECT_EQ(blocks.StartStopItems().Item(1).StartKey(), QString());
    EXPECT_EQ(blocks.StartStopItems().Item(1).StopKey(), QString());
    // The packed bytes the highlighters hand on.
    EXPECT_EQ(StyleByte(doc.SyntaxMemoStyling().DefaultFont().FontStyle()), 0x22);
    // The style flags of one font packed into a byte. 0x05 has bits 0 and 2 set, so a flag packed
    // at another position gives another number.
    EXPECT_EQ(StyleByte(doc.Keywords().Item(0).FontStyle()), 0x05);
    // 0x0B has bits 0, 1 and 3 set and bit 2 clear, so two flags that change places can be told
    // apart.
    EXPECT_EQ(WordOptionsByte(doc.Keywords().Item(0).WordOptions()), 0x0B);
    // Whether a pair collapses is stored at the section and not at the item, so the caller passes
    // it in.
    EXPECT_EQ(StartStopOptionsByte(blocks.StartStopItems().Item(0), blocks.ssoCollapsible()), 0x07);
    EXPECT_EQ(StartStopOptionsByte(blocks.StartStopItems().Item(1), false), 0x01);
    // None of the reads above may count as a change, or opening a definition would be enough to
    // make it look edited.
    EXPECT_FALSE(doc.Document()->Changed());

    // Keywords stands on both sides of StartStopKeys, and Extra is an element with no accessor
    // here. The order is kept for comparison with the saved file.
    const QStringList order = RootOrder(doc);
    EXPECT_EQ(order, (QStringList{u"SyntaxMemoStyling"_qs, u"Delimiters"_qs, u"Extra"_qs, u"Keywords"_qs,
                                  u"StartStopKeys"_qs, u"Keywords"_qs}));

    // The edits cover an attribute of the root, the text of an element and an attribute several
    // levels down.
    doc.SetSyntaxName(u"Renamed"_qs);
    doc.Delimiters().SetDelimiterString(u"\t ,;"_qs);
    doc.SyntaxMemoStyling().Memo().Color().SetBGColor(0x00FFEEDD);
    doc.SetURLHighlighting(true);
    EXPECT_TRUE(doc.Document()->Changed());
    const QString saved = Folders().Path(u"Renamed_Syntax.xml"_qs);
    doc.Document()->SaveToFile(saved);
    // A successful save clears the mark.
    EXPECT_FALSE(doc.Document()->Changed());

    TXMLSyntaxDoc again = LoadSyntaxDoc(saved);
    EXPECT_EQ(again.SyntaxName(), u"Renamed"_qs);
    EXPECT_EQ(again.Delimiters().DelimiterString(), u"\t ,;"_qs);
    EXPECT_EQ(again.SyntaxMemoStyling().Memo().Color().BGColor(), 0x00FFEEDD);
    EXPECT_TRUE(again.URLHighlighting());
    EXPECT_EQ(again.StartStopKeys().Item(0).StartStopItems().Item(0).StartKey(), u"<!--"_qs);
    // Saving must not sort the children or group sections of the same name together.
    EXPECT_EQ(RootOrder(again), order);
    // Elements and comments the program has no use for belong to the user and must survive a save.
    EXPECT_TRUE(ReadAll(saved).contains("<Extra keep=\"me\">unknown to the program</Extra>"));
    EXPECT_TRUE(ReadAll(saved).contains("<!-- A hand-written definition"));
    // A second save of an unchanged document gives the same bytes.
    EXPECT_EQ(again.Document()->Xml(), ReadAll(saved));
}

TEST_F(SyntaxDoc, EverySeededDefinitionIsCompleteAndRoundTrips)
{
    // The names of the shipped definitions, sorted. A definition added to or removed from the
    // folder has to be entered here as well.
    const QStringList expected{u"ASM"_qs, u"C#"_qs,   u"C++"_qs, u"HTML"_qs, u"JAVA"_qs,   u"JS"_qs,
                               u"PAS"_qs, u"PERL"_qs, u"PHP"_qs, u"PYTHON"_qs, u"SQL"_qs, u"TXT"_qs,
                               u"VB"_qs,  u"VBS"_qs,  u"XML"_qs};
    QStringList found;
    for (const QString& name : QDir(kSeeded).entryList({u"*.xml"_qs}, QDir::Files, QDir::Name)) {
        // Adds the file name to any failure inside the loop, which would otherwise not show which
        // definition is meant.
        SCOPED_TRACE(qPrintable(name));
        const QString file = kSeeded + name;
        TXMLSyntaxDoc doc = LoadSyntaxDoc(file);
        EXPECT_EQ(CheckSyntaxDoc(doc), QStringList());
        EXPECT_EQ(doc.Version(), QString::fromLatin1(SyntaxDocVersion));
        // The template has no name of its own, so it is left out of the list of names.
        if (name == u"Template.xml") {
            EXPECT_TRUE(doc.SyntaxName().isEmpty());
        } else {
            ASSERT_TRUE(name.endsWith(u"_Syntax.xml"));
            // "_Syntax.xml" has 11 characters, so "PAS_Syntax.xml" gives "PAS". The ASSERT before
            // it makes sure that these are the characters cut off.
            found << name.chopped(11);
            EXPECT_EQ(doc.SyntaxName(), found.last());
        }
        // The shipped bytes are what the document writes back.
        EXPECT_EQ(doc.Document()->Xml(), ReadAll(file));
        // Every keyword list is plain comma text: no blanks and no empty items.
        for (int i = 0; i < doc.Keywords().Count(); ++i) {
            // Three signs of a list that is not plain: a blank, two commas in a row, and a comma
            // at the end.
            const QString entries = doc.Keywords().Item(i).Entries();
            EXPECT_FALSE(entries.contains(u' ') || entries.contains(u",,") || entries.endsWith(u',')) << i;
        }
        const QString copy = Folders().Path(name);
        // Changes a value so that the saved copy differs from the shipped file. The copy goes to
        // the temporary folder and the source tree stays as it is.
        doc.SetSyntaxName(u"Copy"_qs);
        doc.Document()->SaveToFile(copy);
        TXMLSyntaxDoc again = LoadSyntaxDoc(copy);
        EXPECT_EQ(again.SyntaxName(), u"Copy"_qs);
        EXPECT_EQ(again.Document()->Xml(), doc.Document()->Xml());
    }
    // The files come in the order of their full names, where "VBS_Syntax.xml" stands before
    // "VB_Syntax.xml" because 'S' sorts before '_'. The bare names sort the other way round.
    found.sort();
    EXPECT_EQ(found, expected);
}

TEST_F(SyntaxDoc, AbsentValuesAndHowTheyAreWritten)
{
    TXMLSyntaxDoc doc = NewSyntaxDoc();
    // Kept to prove further down that a series of reads adds nothing to the document.
    const QByteArray empty = doc.Document()->Xml();
    EXPECT_TRUE(empty.contains("<SyntaxDoc/>"));
    EXPECT_FALSE(doc.Document()->Changed());

    // Absent attributes throw; absent elements read empty and are not added.
    EXPECT_FALSE(doc.HasAttribute("NumberHighlighting"));
    // The message names both the attribute and its element, which is what someone repairing a
    // definition by hand needs.
    EXPECT_EQ(ErrorOf([&] { doc.NumberHighlighting(); }),
              u"NumberHighlighting of <SyntaxDoc>: the attribute is missing"_qs);
    // Asking for an absent element gives a handle and no error. Exists tells the difference, and
    // reading an attribute through the handle is what throws.
    EXPECT_FALSE(doc.MiscStyling().Numbers().Color().Exists());
    EXPECT_EQ(ErrorOf([&] { doc.MiscStyling().Numbers().Color().FGColor(); }),
              u"FGColor of <Color>: the attribute is missing"_qs);
    EXPECT_EQ(doc.Delimiters().DelimiterString(), QString());
    EXPECT_EQ(doc.Keywords().Count(), 0);
    // If walking down a path created its elements, the text would now contain MiscStyling, Numbers
    // and Color.
    EXPECT_EQ(doc.Document()->Xml(), empty);

    // Writing deep down creates the path; elements take their declared order
    // whatever order they are made in.
    const TXMLColor numbers = doc.MiscStyling().Numbers().Color();
    // The handle was taken while its element did not exist. The write creates MiscStyling, Numbers
    // and Color, and the same handle then refers to the new element.
    numbers.SetFGColor(255);
    // Made near the start and yet expected last in the root, which shows that the position comes
    // from the declared order.
    doc.HTML_Coloring().Add().SetItemIndex(0);
    doc.SyntaxMemoStyling().AltFont().Font().SetSize(12);
    doc.SyntaxMemoStyling().Highlight().Color().SetBGColor(SyntaxNoColor);
    doc.Keywords().Add().SetItemName(u"K"_qs);
    doc.Delimiters().SetDelimiterString(u" "_qs);
    EXPECT_TRUE(doc.Document()->Changed());
    EXPECT_TRUE(numbers.Exists());
    EXPECT_EQ(numbers.FGColor(), 255);
    EXPECT_EQ(RootOrder(doc), (QStringList{u"SyntaxMemoStyling"_qs, u"Delimiters"_qs, u"MiscStyling"_qs,
                                           u"Keywords"_qs, u"HTML_Coloring"_qs}));
    const QByteArray xml = doc.Document()->Xml();
    // AltFont was made before Highlight but stands after it, so the declared order holds below the
    // root too.
    EXPECT_LT(xml.indexOf("<Highlight>"), xml.indexOf("<AltFont>"));

    // Values that do not read as their type.
    doc.Document()->SetXml(QByteArrayLiteral("<SyntaxDoc NumberHighlighting=\"yes\" HighLightLevel=\"3a\"/>"));
    // The text of the document has been replaced, so the root handle is fetched anew before
    // reading from it.
    doc = GetSyntaxDoc(doc.Document());
    EXPECT_EQ(ErrorOf([&] { doc.NumberHighlighting(); }),
              u"NumberHighlighting of <SyntaxDoc>: \"yes\" is neither true nor false"_qs);
    // A number has to be valid as a whole: "3a" is refused although it begins with a digit, while
    // " 3 " in the fixture is accepted.
    EXPECT_EQ(ErrorOf([&] { doc.HighLightLevel(); }), u"HighLightLevel of <SyntaxDoc>: \"3a\" is not a whole number"_qs);
    // CheckSyntaxDoc collects its findings in a list where the getters throw at the first one, so
    // a single call reports the wrong value and the missing element.
    EXPECT_TRUE(CheckSyntaxDoc(doc).contains(u"SyntaxDoc: attribute HighLightLevel has the wrong value \"3a\""_qs));
    EXPECT_TRUE(CheckSyntaxDoc(doc).contains(u"SyntaxDoc/MiscStyling is missing"_qs));
}

TEST_F(SyntaxDoc, ChangedOnlyByADifferentValue)
{
    TXMLSyntaxDoc doc = LoadSyntaxDoc(kFixture);
    // The setters compare with what is stored first. Without that, a dialog that writes back all
    // its fields would mark an untouched definition as changed.
    doc.SetSyntaxName(u"Sample"_qs);
    doc.SetHighLightLevel(3); // written " 3 " in the file: the same number
    doc.SetNumberHighlighting(true);
    doc.Delimiters().SetDelimiterString(u"#9 ,;()"_qs);
    EXPECT_FALSE(doc.Document()->Changed());
    // One value that really differs is enough to set the mark.
    doc.SetHighLightLevel(2);
    EXPECT_TRUE(doc.Document()->Changed());
}

TEST_F(SyntaxDoc, Collections)
{
    TXMLSyntaxDoc doc = LoadSyntaxDoc(kFixture);
    // The list is a view of the document and not a copy: the counts taken from it later follow
    // each insertion and removal.
    TXMLKeywordsList keywords = doc.Keywords();
    // The root lists count only their own tag.
    EXPECT_EQ(keywords.Count(), 2);
    EXPECT_EQ(doc.StartStopKeys().Count(), 1);

    // Step by step, from Words, Words: Insert(1) gives Words, Middle, Words; Add puts Last at the
    // end; Insert(0) puts First in front.
    keywords.Insert(1).SetItemName(u"Middle"_qs);
    keywords.Add().SetItemName(u"Last"_qs);
    keywords.Insert(0).SetItemName(u"First"_qs);
    QStringList names;
    // The name is asked for only where the attribute is there, because ItemName throws on a
    // section without one.
    for (int i = 0; i < keywords.Count(); ++i)
        names << (keywords.Item(i).HasAttribute("ItemName") ? keywords.Item(i).ItemName() : QString());
    EXPECT_EQ(names, (QStringList{u"First"_qs, u"Words"_qs, u"Middle"_qs, u"Words"_qs, u"Last"_qs}));
    // New sections stand with the others.
    EXPECT_EQ(RootOrder(doc), (QStringList{u"SyntaxMemoStyling"_qs, u"Delimiters"_qs, u"Extra"_qs, u"Keywords"_qs,
                                           u"Keywords"_qs, u"StartStopKeys"_qs, u"Keywords"_qs, u"Keywords"_qs,
                                           u"Keywords"_qs}));

    // After the deletion the handle refers to a section that is no longer in the list.
    const TXMLKeywords middle = keywords.Item(2);
    keywords.Delete(2);
    EXPECT_EQ(middle.ItemName(), u"Middle"_qs); // a handle to a removed section stays safe
    // Remove returns the index the section had, here 0 for First. Words, Words and Last remain.
    EXPECT_EQ(keywords.Remove(keywords.Item(0)), 0);
    // The section is already out of the list, so it has no index, and nothing else may be removed
    // in its place.
    EXPECT_EQ(keywords.Remove(middle), -1);
    EXPECT_EQ(keywords.Count(), 3);
    // With 3 sections left the valid indexes are 0 to 2, so 3 is the first one refused.
    EXPECT_TRUE(ErrorOf([&] { keywords.Item(3); }).contains(u"<Keywords> 3 does not exist; there are 3"_qs));
    EXPECT_TRUE(ErrorOf([&] { keywords.Insert(-1); }).contains(u"does not exist"_qs));

    const TXMLStartStopItems items = doc.StartStopKeys().Item(0).StartStopItems();
    // The fixture's section has two items, and this makes three. Its key is a lone quote, a
    // character that needs escaping in an attribute.
    items.Add().SetStartKey(u"\""_qs);
    EXPECT_EQ(items.Count(), 3);
    items.Clear();
    EXPECT_EQ(items.Count(), 0);
    keywords.Clear();
    EXPECT_EQ(keywords.Count(), 0);
    // Keywords and StartStopKeys are children of the same root, so clearing one list must leave
    // the elements of the other.
    EXPECT_EQ(doc.StartStopKeys().Count(), 1);

    TXMLSyntaxDoc fresh = NewSyntaxDoc();
    const TXMLHTML_Coloring colours = fresh.HTML_Coloring();
    // Twelve entries go beyond one digit, so the last index is 11, and the item found there must
    // be the last one added.
    for (int i = 0; i < 12; ++i)
        colours.Add().SetItemIndex(i);
    EXPECT_EQ(colours.Count(), 12);
    EXPECT_EQ(colours.Item(11).ItemIndex(), 11);
    // Neither HTML_Elements nor its Entries exist yet; adding the first entry creates both.
    fresh.HTML_Elements().Entries().Add().SetElement(u"TABLE"_qs);
    EXPECT_EQ(fresh.HTML_Elements().Entries().Item(0).Element(), u"TABLE"_qs);
}

TEST_F(SyntaxDoc, TextsSurviveWritingAndXmlCannotHoldControlCharacters)
{
    TXMLSyntaxDoc doc = NewSyntaxDoc();
    // Markup characters, both kinds of quotes, line breaks and characters beyond ASCII. An XML
    // parser turns a raw tab or line break in an attribute into a blank and drops the CR of a CR
    // LF pair, so these survive only if they are written as character references.
    const QString tricky = QString::fromUtf8("a&b<c>\"d' \t\r\n e\xF0\x9F\x98\x80 \xC3\xA9");
    doc.SetSyntaxName(tricky);
    doc.SubHighlighter().SetStartKey(tricky);
    // A text of blanks alone looks like indentation to an XML reader, yet here it is the value.
    doc.Delimiters().SetDelimiterString(u" \t"_qs);
    const QString file = Folders().Path(u"tricky.xml"_qs);
    doc.Document()->SaveToFile(file);
    TXMLSyntaxDoc again = LoadSyntaxDoc(file);
    EXPECT_EQ(again.SyntaxName(), tricky);
    EXPECT_EQ(again.SubHighlighter().StartKey(), tricky);
    EXPECT_EQ(again.Delimiters().DelimiterString(), u" \t"_qs);

    // A leading U+FEFF is the value's own character, in attributes and texts.
    const QString bom = QString(QChar(0xFEFF));
    doc.SetSyntaxName(bom + u"name"_qs);
    // With two marks in a row, a reader or writer that drops one of them leaves a visible
    // difference.
    doc.SubHighlighter().SetStartKey(bom + bom + u"k"_qs);
    doc.Delimiters().SetDelimiterString(bom + u";,"_qs);
    doc.Document()->SaveToFile(file);
    TXMLSyntaxDoc withMarks = LoadSyntaxDoc(file);
    EXPECT_EQ(withMarks.SyntaxName(), bom + u"name"_qs);
    EXPECT_EQ(withMarks.SubHighlighter().StartKey(), bom + bom + u"k"_qs);
    EXPECT_EQ(withMarks.Delimiters().DelimiterString(), bom + u";,"_qs);

    // The text and the cleared mark are the state that the refused values below must not alter.
    const QByteArray before = again.Document()->Xml();
    again.Document()->SetChanged(false);
    // A control character, a noncharacter and half of a surrogate pair: XML 1.0 allows none of
    // them, so a file holding one could not be loaded again.
    for (const QString& bad : QStringList{QString(QChar(1)), QString(QChar(0xFFFF)), QString(QChar(0xD800)) + u"x"_qs})
        EXPECT_THROW(again.SubHighlighter().SetStopKey(bad), ESyntaxValue);
    EXPECT_THROW(again.SetSyntaxName(QString(QChar(0x1B))), ESyntaxValue);
    // The value is refused before anything is touched, so neither the text nor the changed mark
    // moves.
    EXPECT_EQ(again.Document()->Xml(), before);
    EXPECT_FALSE(again.Document()->Changed());
}

TEST_F(SyntaxDoc, BrokenFilesGiveAClearMessageAndStayAsTheyWere)
{
    const QString missing = Folders().Path(u"Missing_Syntax.xml"_qs);
    EXPECT_TRUE(ErrorOf([&] { LoadSyntaxDoc(missing); }).startsWith(missing + u": the file cannot be read"_qs));

    // Keywords is opened but not closed, so the closing tag of the root does not match.
    const QByteArray broken = "<?xml version=\"1.0\"?>\n<SyntaxDoc SyntaxName=\"X\">\n  <Keywords>\n</SyntaxDoc>\n";
    const QString brokenFile = Folders().Path(u"Broken_Syntax.xml"_qs);
    WriteAll(brokenFile, broken);
    const QString error = ErrorOf([&] { LoadSyntaxDoc(brokenFile); });
    // The message has to name the file, a line and the tag, so that the place can be found in an
    // editor.
    EXPECT_TRUE(error.startsWith(brokenFile + u", line "_qs) && error.contains(u"SyntaxDoc"_qs)) << qPrintable(error);
    // A failed load may not write to the file, because the user still has to repair it.
    EXPECT_EQ(ReadAll(brokenFile), broken);

    const QString otherFile = Folders().Path(u"Other.xml"_qs);
    WriteAll(otherFile, "<Project/>");
    // The text is well-formed XML, so the parser accepts it; the refusal comes from the name of
    // the root element.
    EXPECT_EQ(ErrorOf([&] { LoadSyntaxDoc(otherFile); }),
              otherFile + u" is no syntax definition: its root element is <Project>, not <SyntaxDoc>."_qs);

    // Replacing the text with a broken one keeps the document.
    TXMLSyntaxDoc doc = LoadSyntaxDoc(kFixture);
    const QByteArray xml = doc.Document()->Xml();
    // The new text must be parsed in full before it takes the place of the old one. If the old
    // tree went first, the reads below would find nothing.
    EXPECT_THROW(doc.Document()->SetXml(u"<SyntaxDoc"_qs), ESyntaxDocError);
    EXPECT_EQ(doc.Document()->Xml(), xml);
    EXPECT_EQ(doc.SyntaxName(), u"Sample"_qs);

    // A file that cannot be written leaves nothing behind.
    const QString nowhere = Folders().Path(u"no/such/folder/X_Syntax.xml"_qs);
    // The folder does not exist, and saving reports this instead of creating the path.
    EXPECT_THROW(doc.Document()->SaveToFile(nowhere), ESyntaxDocError);
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

// A refused text names the error that stopped the parse: not a namespace
// error after it (which alone would not refuse the text), nor what follows
// from it.
TEST_F(SyntaxDoc, ABrokenTextNamesTheErrorThatStoppedTheParse)
{
    const struct
    {
        QByteArray Xml;
        QString Expected;
    } cases[] = {
        {"<SyntaxDoc><a></b><p:c/></SyntaxDoc>", u"X.xml, line 1: Opening and ending tag mismatch: a line 1 and b"_qs},
        {"<SyntaxDoc>\n<a>\n</SyntaxDoc>\n",
         u"X.xml, line 3: Opening and ending tag mismatch: a line 2 and SyntaxDoc"_qs},
        {"<SyntaxDoc\nx='<'><p:c/></SyntaxDoc>", u"X.xml, line 2: Unescaped '<' not allowed in attributes values"_qs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf([&] { TSyntaxDocument::FromXml(c.Xml, u"X.xml"_qs); }), c.Expected) << c.Xml.constData();
}

TEST_F(SyntaxDoc, EntitiesAreNeitherExpandedNorFetched)
{
    const QString secret = Folders().Path(u"secret.txt"_qs);
    WriteAll(secret, "SECRET-CONTENT");
    // Three kinds of entity: a local file, a network address and a plain text inside the document.
    // The first refers to the file written above, whose content must not turn up.
    const QByteArray external = "<?xml version=\"1.0\"?>\n"
                                "<!DOCTYPE SyntaxDoc [\n"
                                "  <!ENTITY x SYSTEM \"file://" + QFile::encodeName(secret) + "\">\n"
                                "  <!ENTITY y SYSTEM \"http://127.0.0.1:9/definition.xml\">\n"
                                "  <!ENTITY z \"inner\">\n"
                                "]>\n"
                                "<SyntaxDoc SyntaxName=\"E\">\n"
                                "  <Delimiters><DelimiterString>[&x;][&y;][&z;]</DelimiterString></Delimiters>\n"
                                "</SyntaxDoc>\n";
    const QString file = Folders().Path(u"Entity_Syntax.xml"_qs);
    WriteAll(file, external);
    TXMLSyntaxDoc doc = LoadSyntaxDoc(file);
    // The brackets show where the references stood: "[&x;][&y;][&z;]" becomes "[][][]", so even
    // the harmless inner text is left out.
    EXPECT_EQ(doc.Delimiters().DelimiterString(), u"[][][]"_qs);
    EXPECT_FALSE(doc.Document()->Xml().contains("SECRET-CONTENT"));

    // Entities that grow without bound make the file unreadable, not the
    // program slow.
    const QByteArray laughs = "<?xml version=\"1.0\"?>\n"
                              "<!DOCTYPE SyntaxDoc [\n"
                              "  <!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n"
                              "  <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
                              "  <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
                              "  <!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
                              "]>\n"
                              "<SyntaxDoc SyntaxName=\"&d;\"><Delimiters><DelimiterString>&d;</DelimiterString></Delimiters></SyntaxDoc>\n";
    // Each level repeats the one before 16 times, so &d; stands for 16 * 16 * 16 = 4096 copies of
    // the first text, far above the limit of 1000 characters checked below.
    WriteAll(file, laughs);
    // Two outcomes are accepted: the load succeeds with the references left unexpanded, or it is
    // refused with a message that names the file and a line.
    try {
        TXMLSyntaxDoc big = LoadSyntaxDoc(file);
        EXPECT_LT(big.Delimiters().DelimiterString().size(), 1000);
        EXPECT_LT(big.SyntaxName().size(), 1000);
    } catch (const ESyntaxDocError& error) {
        EXPECT_TRUE(QString::fromStdString(error.what()).startsWith(file + u", line "_qs));
    }
}
