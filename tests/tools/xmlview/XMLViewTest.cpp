// The XML view on real files, offscreen: what a document shows as, what a
// hostile document cannot make it read or expand, the list, edits, dragging,
// the data dialog, and the save into the document, read back again.

#include "support/TempFolders.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"
#include "tools/dialogs/BreakLineText.h"
#include "tools/xmlview/DataDlg.h"
#include "tools/xmlview/XMLNodeClasses.h"
#include "tools/xmlview/XMLSupport.h"
#include "tools/xmlview/XMLViewFrameU.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QUrl>

namespace {

class TFakeXMLHost : public IXMLViewHost
{
public:
    QStringList Status;
    // The texts the document took, and whether it takes the next one.
    QStringList Saved;
    bool Accept = true;
    void SetStatusText(const QString& text) override { Status << text; }
    bool ReplaceDocumentText(const QString& xml) override
    {
        if (Accept)
            Saved << xml;
        return Accept;
    }
};

class XMLViewTest : public TempFoldersTest
{
protected:
    XMLViewTest() : use(&dialogs), frame(&host) { frame.Init(); }

    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = Path(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QString Path(const QString& name) { return Folders().Path(name); }

    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The tree node at a path of child indexes from the first top-level node,
    // each level built on the way as opening it would.
    QTreeWidgetItem* Node(std::initializer_list<int> path = {})
    {
        QTreeWidgetItem* node = frame.tvXML->topLevelItem(0);
        for (int i : path) {
            frame.FetchChildren(node);
            node = node ? node->child(i) : nullptr;
        }
        return node;
    }

    QStringList Children(QTreeWidgetItem* node)
    {
        frame.FetchChildren(node);
        QStringList names;
        for (int i = 0; node && i < node->childCount(); ++i)
            names << node->child(i)->text(0);
        return names;
    }

    static QStringList Attributes(const TXMLNodeObject* node)
    {
        QStringList out;
        for (int i = 0; node && i < node->AttributeCount(); ++i) {
            QString name;
            QString value;
            node->GetAttribute(i, name, value);
            out << name + QLatin1Char('=') + value;
        }
        return out;
    }

    // Each list row as "caption|value|type".
    QStringList ListRows() const
    {
        QStringList rows;
        for (int i = 0; i < frame.lvXML->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = frame.lvXML->topLevelItem(i);
            rows << row->text(0) + QLatin1Char('|') + row->text(1) + QLatin1Char('|') + row->text(2);
        }
        return rows;
    }

    // Saves into the fake document and shows what it took, as a refresh
    // would.
    QString SaveAndReload()
    {
        EXPECT_TRUE(frame.Save());
        if (host.Saved.isEmpty())
            return {};
        EXPECT_TRUE(frame.LoadXML(Write("saved.xml", host.Saved.last().toUtf8())));
        return host.Saved.last();
    }

    QString LastMessage() const
    {
        return dialogs.Shown().empty() ? QString() : dialogs.Shown().back().Message.Message;
    }

    TFakeDialogService dialogs;
    TScopedDialogService use;
    TFakeXMLHost host;
    TXMLViewFrame frame;
};

const QByteArray kSample = "<?xml version=\"1.0\"?>\n"
                           "<!-- a comment before -->\n"
                           "<root a=\"1\" B=\" two \" b=\"3\">\n"
                           "  <t>text only</t>\n"
                           "  <m><c/>after</m>\n"
                           "  <!-- inside -->\n"
                           "  <p:e xmlns:p=\"urn:p\" p:k=\"v\"/>\n"
                           "  <w>\n    </w>\n"
                           "</root>\n";

TEST_F(XMLViewTest, LoadShowsElementsTheirTextAndAttributes)
{
    ASSERT_TRUE(frame.LoadXML(Write("s.xml", kSample)));
    EXPECT_TRUE(frame.Loaded);
    EXPECT_FALSE(frame.Modified);
    EXPECT_TRUE(frame.SaveBtn->isEnabled());
    EXPECT_TRUE(frame.RefreshBtn->isEnabled());
    EXPECT_EQ(host.Status, QStringList({"Parsing...", ""}));

    ASSERT_EQ(frame.tvXML->topLevelItemCount(), 1);
    EXPECT_EQ(Node()->text(0), "root");
    // Comments are not shown; a prefixed element keeps its prefix.
    EXPECT_EQ(Children(Node()), QStringList({"t", "m", "p:e", "w"}));
    const auto value = [&](std::initializer_list<int> path) { return TXMLViewFrame::NodeOf(Node(path))->Value; };
    EXPECT_EQ(value({0}), "text only");
    EXPECT_EQ(value({1}), ""); // text after a child element is no value
    EXPECT_EQ(value({3}), ""); // indentation is no value
    EXPECT_EQ(value({}), "");
    // In order, trimmed, a name differing only in case dropped; namespace
    // declarations come first.
    EXPECT_EQ(Attributes(TXMLViewFrame::NodeOf(Node())), QStringList({"a=1", "B=two"}));
    EXPECT_EQ(Attributes(TXMLViewFrame::NodeOf(Node({2}))), QStringList({"xmlns:p=urn:p", "p:k=v"}));

    // The first node is selected and fills the list.
    EXPECT_EQ(frame.tvXML->currentItem(), Node());
    EXPECT_EQ(ListRows(), QStringList({"root||XML Node [Selected]", "a|1|Attribute", "B|two|Attribute",
                                       "t|text only|XML Node [Child]", "m||XML Node [Child]",
                                       "p:e||XML Node [Child]", "w||XML Node [Child]"}));
    EXPECT_TRUE(frame.lvXML->topLevelItem(0)->font(0).bold());
    EXPECT_FALSE(frame.lvXML->topLevelItem(3)->font(0).bold());
    EXPECT_TRUE(frame.AxnEdit->isEnabled());
}

TEST_F(XMLViewTest, UnreadableOrMalformedInputShowsTheFirstErrorAndNoTree)
{
    ASSERT_TRUE(frame.LoadXML(Write("good.xml", kSample)));
    struct TCase
    {
        const char* Name;
        QByteArray Bytes; // empty: the file does not exist
        QString Expected;
    };
    const TCase cases[] = {
        {"bad.xml", "<?xml version=\"1.0\"?>\n<r>\n  <a></b>\n</r>\n",
         "Error Reading file!\rParse error\rLine3/"},
        {"empty.xml", "", "Error Reading file!\rParse error\rLine1/"},
        {"missing.xml", {}, "Error Reading file!\r\""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = c.Bytes.isNull() ? Path(QString::fromLatin1(c.Name)) : Write(c.Name, c.Bytes);
        dialogs.QueueMessageAnswer(mrOk);
        EXPECT_FALSE(frame.LoadXML(path));
        EXPECT_TRUE(LastMessage().startsWith(c.Expected)) << LastMessage().toStdString();
        EXPECT_TRUE(LastMessage().endsWith(QLatin1Char('"')));
        // Each line's quotes close on that line.
        for (const QString& line : LastMessage().split(u'\r'))
            EXPECT_EQ(line.count(u'"') % 2, 0) << line.toStdString();
        EXPECT_EQ(dialogs.Shown().back().Message.Buttons, mbOK);
        // The former document's tree does not stay beside this one.
        EXPECT_EQ(frame.tvXML->topLevelItemCount(), 0);
        EXPECT_EQ(frame.lvXML->topLevelItemCount(), 0);
        EXPECT_FALSE(frame.SaveBtn->isEnabled());
        EXPECT_TRUE(frame.RefreshBtn->isEnabled());
        ASSERT_TRUE(frame.LoadXML(Write("good.xml", kSample)));
    }
    // Of two fatal errors, the first: the one that stopped the parse.
    dialogs.QueueMessageAnswer(mrOk);
    frame.LoadXML(Write("two.xml", "<r>\n<a x=\"1\" x=\"2\"/>\n<b></c>\n</r>\n"));
    EXPECT_TRUE(LastMessage().startsWith("Error Reading file!\rParse error\rLine2/")) << LastMessage().toStdString();
    EXPECT_TRUE(LastMessage().contains("Attribute x redefined")) << LastMessage().toStdString();
    // The reason, quoted, follows "Description:" directly.
    dialogs.QueueMessageAnswer(mrOk);
    frame.LoadXML(Write("bad2.xml", "<r><a></b></r>"));
    EXPECT_TRUE(LastMessage().contains(QRegularExpression("^Error Reading file!\rParse error\rLine1/\\d+\r"
                                                          "Description:\"\\S[^\"]*\"$")))
        << LastMessage().toStdString();
}

// A document is refused for the error that stopped the parse, told where it
// stands in the document: not for a recoverable error before or after it
// (an undeclared namespace prefix, which alone loads), nor for what follows
// from it, nor at a place in an entity's own text.
TEST_F(XMLViewTest, TheErrorShownIsTheOneThatStoppedTheParse)
{
    const QString tooDeep = QStringLiteral("<p:r>\n") + QStringLiteral("<a>").repeated(256) +
                            QStringLiteral("</a>").repeated(256) + QStringLiteral("</p:r>");
    struct TCase
    {
        const char* Name;
        QString Xml;
        int Line; // 0: the document loads, and nothing is said
        int Column;
        const char* Reason;
    };
    const TCase cases[] = {
        {"a namespace error, then a mismatch", QStringLiteral("<p:r><a></b></p:r>"), 1, 13,
         "Opening and ending tag mismatch: a line 1 and b"},
        {"a mismatch, then a namespace error", QStringLiteral("<r><a></b><p:c/></r>"), 1, 11,
         "Opening and ending tag mismatch: a line 1 and b"},
        {"a namespace error, then the end inside an element", QStringLiteral("<p:r><a>"), 1, 9,
         "Premature end of data in tag a line 1"},
        {"a namespace error, then nesting too deep", tooDeep, 2, 3 * 255 + 1,
         "The elements are nested more than 256 levels deep."},
        {"an element left open, noticed at the next end tag", QStringLiteral("<r>\n<a>\n</r>\n"), 3, 5,
         "Opening and ending tag mismatch: a line 2 and r"},
        {"broken markup in an entity's text", QStringLiteral("<!DOCTYPE r [<!ENTITY e '<a>\n</b>'>]>\n<r>\n  &e;</r>"),
         4, 6, "Entity 'e' failed to parse"},
        {"namespace errors alone", QStringLiteral("<p:r><q:a x:y=\"1\"/></p:r>"), 0, 0, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const size_t shown = dialogs.Shown().size();
        dialogs.QueueMessageAnswer(mrOk);
        const bool loaded = frame.LoadXML(Write("doc.xml", c.Xml.toUtf8()));
        if (c.Line == 0) {
            EXPECT_TRUE(loaded) << LastMessage().toStdString();
            EXPECT_EQ(dialogs.Shown().size(), shown);
            EXPECT_EQ(Node()->text(0), "p:r");
            EXPECT_EQ(Children(Node()), QStringList{"q:a"});
            continue;
        }
        EXPECT_FALSE(loaded);
        EXPECT_EQ(LastMessage(), QStringLiteral("Error Reading file!\rParse error\rLine%1/%2\rDescription:\"%3\"")
                                     .arg(c.Line)
                                     .arg(c.Column)
                                     .arg(QString::fromUtf8(c.Reason)));
    }
}

// The tree and the re-indent take documents nested as deep as the one limit
// and no deeper, and refuse in the program's words at the same place: the
// "<" of the first element past the limit.
TEST_F(XMLViewTest, NestingPastTheDepthLimitIsRefusedAsTheReindentRefusesIt)
{
    auto nested = [](int depth, const QString& between, const QString& inner) -> QString {
        return QString(QStringLiteral("<a>") + between).repeated(depth) + inner +
               QString(QStringLiteral("</a>") + between).repeated(depth);
    };
    struct TCase
    {
        const char* Name;
        QString Text;
        bool Utf16; // the file in UTF-16 with a byte-order mark, else UTF-8
        int Line;   // 0: taken
        int Column;
    };
    const TCase cases[] = {
        {"at the limit", nested(256, QString(), QString()), false, 0, 0},
        {"at the limit, one element a line", nested(255, QStringLiteral("\r\n"), QStringLiteral("<b/>\r\n")), false,
         0, 0},
        {"one level past it", nested(257, QString(), QString()), false, 1, 3 * 256 + 1},
        {"an empty element past it", nested(256, QString(), QStringLiteral("<b/>")), false, 1, 3 * 256 + 1},
        {"one element a line", nested(300, QStringLiteral("\n"), QString()), false, 257, 1},
        {"far past it", nested(20000, QString(), QString()), false, 1, 3 * 256 + 1},
        // A start tag over two lines after other characters on its line.
        {"a tag over two lines", nested(256, QString(), QStringLiteral("\r\n \u00E9\u4E2D <b\r\n  x=\"\u00E9\"/>")),
         false, 2, 5},
        {"in UTF-16", nested(256, QStringLiteral("\n"), QStringLiteral(" \u00E9<b x=\"1\"/>\n")), true, 257, 3},
    };
    const QString reason = QStringLiteral("The elements are nested more than 256 levels deep.");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QByteArray bytes = c.Text.toUtf8();
        if (c.Utf16) {
            bytes = QByteArray("\xFF\xFE", 2);
            for (QChar ch : c.Text)
                bytes.append(char(ch.unicode() & 0xFF)).append(char(ch.unicode() >> 8));
        }
        const size_t shown = dialogs.Shown().size();
        dialogs.QueueMessageAnswer(mrOk);
        const bool loaded = frame.LoadXML(Write("deep.xml", bytes));
        TXmlLayoutError layoutError;
        const bool reindented = ReindentXML(c.Text, QStringLiteral("\r\n"), 1, &layoutError).has_value();
        if (c.Line == 0) {
            EXPECT_TRUE(loaded) << LastMessage().toStdString();
            EXPECT_EQ(dialogs.Shown().size(), shown);
            EXPECT_TRUE(reindented) << layoutError.What.toStdString();
            continue;
        }
        EXPECT_FALSE(loaded);
        EXPECT_EQ(LastMessage(), QStringLiteral("Error Reading file!\rParse error\rLine%1/%2\rDescription:\"%3\"")
                                     .arg(c.Line)
                                     .arg(c.Column)
                                     .arg(reason));
        EXPECT_EQ(frame.tvXML->topLevelItemCount(), 0);
        EXPECT_FALSE(reindented);
        EXPECT_EQ(layoutError.What, QStringLiteral("the elements are nested more than 256 levels deep"));
        EXPECT_EQ(layoutError.Line, c.Line);
        EXPECT_EQ(layoutError.Column, c.Column);
    }
}

// Nothing outside the document is read, and entities are not expanded,
// whatever the document declares.
TEST_F(XMLViewTest, HostileDocumentsReadNothingAndExpandNothing)
{
    const QString secret = Write("secret.txt", "SECRET-CONTENT");
    Write("evil.dtd", "<!ATTLIST r injected CDATA \"FROM-DTD\">\n<!ENTITY d \"FROM-DTD\">\n");
    const QByteArray secretUrl = QUrl::fromLocalFile(secret).toEncoded();
    const QByteArray dtdUrl = QUrl::fromLocalFile(Path("evil.dtd")).toEncoded();
    struct TCase
    {
        const char* Name;
        QByteArray Xml;
    };
    const TCase cases[] = {
        {"external entity", "<!DOCTYPE r [<!ENTITY e SYSTEM \"" + secretUrl + "\">]><r>&e;</r>"},
        {"external entity by path", "<!DOCTYPE r [<!ENTITY e SYSTEM \"secret.txt\">]><r>&e;</r>"},
        {"external entity in an attribute", "<!DOCTYPE r [<!ENTITY e SYSTEM \"" + secretUrl + "\">]><r x=\"&e;\"/>"},
        {"external parameter entity", "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + dtdUrl + "\"> %p;]><r/>"},
        {"external DTD", "<!DOCTYPE r SYSTEM \"" + dtdUrl + "\"><r/>"},
        {"internal entity", "<!DOCTYPE r [<!ENTITY i \"EXPANDED\">]><r x=\"&i;\">&i;</r>"},
        {"network DTD", "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/x.dtd\"><r/>"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        frame.Reset();
        const QString path = Write("hostile.xml", c.Xml);
        dialogs.QueueMessageAnswer(mrOk);
        frame.LoadXML(path);
        if (!Node())
            continue; // refusing the document outright is as safe
        const TXMLNodeObject* root = TXMLViewFrame::NodeOf(Node());
        EXPECT_EQ(root->Value, "");
        const QString attributes = Attributes(root).join(QLatin1Char(' '));
        EXPECT_FALSE(attributes.contains("SECRET") || attributes.contains("FROM-DTD") ||
                     attributes.contains("EXPANDED"))
            << attributes.toStdString();
    }
    // Entities that grow exponentially end quickly, unexpanded.
    QByteArray laughs = "<!DOCTYPE r [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 12; ++i)
        laughs += QStringLiteral("<!ENTITY l%1 \"&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;\">")
                      .arg(i)
                      .arg(i - 1)
                      .toLatin1();
    laughs += "]><r>&l11;</r>";
    TXmlParseError error;
    TXmlDocPtr doc = ParseXMLSafely(laughs, error);
    if (doc) {
        ASSERT_NE(xmlDocGetRootElement(doc.get()), nullptr);
        const xmlNode* child = xmlDocGetRootElement(doc.get())->children;
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->type, XML_ENTITY_REF_NODE);
    }
}

// Save puts the tree into the document, laid out anew, and keeps what the
// tree does not show; the file the view read is left alone.
TEST_F(XMLViewTest, SaveKeepsWhatTheTreeDoesNotShow)
{
    const QString original = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<!DOCTYPE root [<!ENTITY e \"entity text\">]>\n"
        "<!-- before the root -->\n"
        "<?app setting?>\n"
        "<root a=\"1\" A=\"2\" pad=\" two \" k=\"\u05E9\u05DC\u05D5\u05DD\" ref=\"x&e;y\">"
        "<h>\u05D0</h><c><![CDATA[<raw> & ]]></c><m><c1/>after &amp; <!-- inside -->tail</m>"
        "<t>x&e;y</t><b>\uFEFFmark</b>"
        "<p:e xmlns:p=\"urn:p\" p:k=\"v\"><d/></p:e></root>\n"
        "<!-- after the root -->\n");
    const QString path = Write("u.xml", original.toUtf8());
    ASSERT_TRUE(frame.LoadXML(path));
    // A case variant is not listed, and an attribute shows trimmed.
    EXPECT_EQ(Attributes(TXMLViewFrame::NodeOf(Node())).mid(0, 3), QStringList({"a=1", "pad=two", "k=\u05E9\u05DC\u05D5\u05DD"}));
    EXPECT_EQ(TXMLViewFrame::NodeOf(Node({4}))->Value, QStringLiteral("\uFEFFmark"));

    // Edits: a node renamed, a value changed in the dialog.
    frame.tvXMLEdited(Node({0}), QStringLiteral("hebrew"));
    frame.ExecuteDataDlg = [](TfrmDataDlg& dialog, bool, bool) {
        dialog.SetValue(QStringLiteral("  \u05D1 value  "));
        return true;
    };
    frame.tvXML->setCurrentItem(Node({0}));
    frame.lvXMLDblClick(frame.lvXML->topLevelItem(0));
    EXPECT_TRUE(frame.Modified);
    const QString saved = SaveAndReload();
    EXPECT_FALSE(frame.Modified);
    EXPECT_TRUE(dialogs.Shown().empty());
    ASSERT_EQ(host.Saved.size(), 1);

    for (const char* kept :
         {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<!DOCTYPE root [", "<!ENTITY e \"entity text\">",
          "<!-- before the root -->", "<?app setting?>", "a=\"1\" A=\"2\" pad=\" two \"", "ref=\"x&e;y\"",
          "<c><![CDATA[<raw> & ]]></c>", "<m><c1/>after &amp; <!-- inside -->tail</m>", "<t>x&e;y</t>",
          "<!-- after the root -->", "xmlns:p=\"urn:p\" p:k=\"v\""})
        EXPECT_TRUE(saved.contains(QString::fromUtf8(kept))) << kept << "\n" << saved.toStdString();
    EXPECT_TRUE(saved.startsWith(QStringLiteral("<?xml"))) << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("<hebrew>\u05D1 value</hebrew>"))) << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("k=\"\u05E9\u05DC\u05D5\u05DD\""))) << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("<b>\uFEFFmark</b>"))) << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("\n  <c>"))) << "indented";
    // The file the view was read from is no copy to write to.
    EXPECT_EQ(Read(path), original.toUtf8());

    // Read back: the same tree.
    EXPECT_EQ(Children(Node()), QStringList({"hebrew", "c", "m", "t", "b", "p:e"}));
    EXPECT_EQ(TXMLViewFrame::NodeOf(Node({0}))->Value, QStringLiteral("\u05D1 value"));
    EXPECT_EQ(Attributes(TXMLViewFrame::NodeOf(Node({5}))), QStringList({"xmlns:p=urn:p", "p:k=v"}));
    EXPECT_EQ(Children(Node({5})), QStringList({"d"}));

    // A document that does not take the text leaves the view modified.
    frame.tvXMLEdited(Node({1}), QStringLiteral("cdata"));
    host.Accept = false;
    EXPECT_FALSE(frame.Save());
    EXPECT_TRUE(frame.Modified);

    // windows-1255 is read through the program's own table, in which every
    // byte has a character (iconv refuses the page's unassigned bytes).
    TXmlParseError error;
    TXmlDocPtr doc = ParseXMLSafely("<?xml version=\"1.0\" encoding=\"windows-1255\"?><r>\x81\xE0</r>", error);
    ASSERT_TRUE(doc) << error.Reason.toStdString();
    EXPECT_EQ(XmlString(xmlDocGetRootElement(doc.get())->children->content), QStringLiteral("\u0081\u05D0"));
}

// Whitespace between elements that the document holds as character
// references is text of its own, not indentation: every save writes it so
// that the next read finds it again, round after round. Blanks the reader
// keeps as they stand are written as they stand.
TEST_F(XMLViewTest, BlanksBetweenElementsSurviveSaveAfterSave)
{
    const struct
    {
        const char* Document;
        const char* Written; // in every save
    } rows[] = {
        {"<a><b>x</b>&#9;<c/></a>", "<b>x</b>&#9;<c/>"},
        {"<a><b>x</b>&#10;<c/></a>", "<b>x</b>&#10;<c/>"},
        {"<a><b>x</b>&#32;<c/></a>", "<b>x</b>&#32;<c/>"},
        {"<a><b>x</b>&#13;<c/></a>", "<b>x</b>&#13;<c/>"},
        {"<a>&#9;<c/></a>", "<a>&#9;<c/></a>"},
        {"<a><b/>&#32;&#9;&#10;<c/>&#9;</a>", "<a><b/>&#32;&#9;&#10;<c/>&#9;</a>"},
        {"<a><w>&#32; </w><v/></a>", "<w>  </w>"},
        {"<p>Hello <b>x</b> <i>y</i></p>", "<p>Hello <b>x</b> <i>y</i></p>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Document);
        host.Saved.clear();
        ASSERT_TRUE(frame.LoadXML(Write("blank.xml", row.Document)));
        QStringList saves;
        for (int round = 0; round < 3; ++round)
            saves << SaveAndReload();
        ASSERT_EQ(saves.size(), 3);
        EXPECT_TRUE(saves[0].contains(QString::fromUtf8(row.Written))) << saves[0].toStdString();
        EXPECT_EQ(saves[1], saves[0]);
        EXPECT_EQ(saves[2], saves[0]);
    }
}

// A tree that is not XML never reaches the document, and Yes takes the user
// to the node at fault.
TEST_F(XMLViewTest, TreeThatIsNotXmlIsNeverSaved)
{
    struct TCase
    {
        const char* Name;
        std::function<void(TXMLViewFrame&, QTreeWidgetItem*)> Edit;
    };
    const TCase cases[] = {
        {"blank in a name", [](TXMLViewFrame& f, QTreeWidgetItem* n) { f.tvXMLEdited(n, QStringLiteral("a b")); }},
        {"empty name", [](TXMLViewFrame& f, QTreeWidgetItem* n) { f.tvXMLEdited(n, QString()); }},
        {"bad attribute name",
         [](TXMLViewFrame&, QTreeWidgetItem* n) { TXMLViewFrame::NodeOf(n)->AddAttribute("1x", "v"); }},
        {"control character",
         [](TXMLViewFrame&, QTreeWidgetItem* n) { TXMLViewFrame::NodeOf(n)->SetValue(QStringLiteral("a\x01")); }},
        {"attribute renamed onto its case variant",
         [](TXMLViewFrame&, QTreeWidgetItem* n) { TXMLViewFrame::NodeOf(n)->RenameAttribute("x", "X", "y"); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray original = "<r>\n<a>1</a>\n<b x=\"y\" X=\"z\">2</b>\n</r>";
        const QString path = Write("keep.xml", original);
        ASSERT_TRUE(frame.LoadXML(path));
        QTreeWidgetItem* b = Node({1});
        c.Edit(frame, b);
        dialogs.Clear();
        dialogs.QueueMessageAnswer(mrYes);
        EXPECT_FALSE(frame.Save());
        EXPECT_TRUE(host.Saved.isEmpty());
        ASSERT_EQ(dialogs.Shown().size(), 1u);
        EXPECT_TRUE(LastMessage().startsWith("Error building XML from the tree\r\"")) << LastMessage().toStdString();
        EXPECT_TRUE(LastMessage().endsWith("\"\rDo you want to go to the position of the Node?"));
        EXPECT_EQ(dialogs.Shown().back().Message.Buttons, mbYes | mbNo);
        EXPECT_EQ(frame.tvXML->currentItem(), b);
    }

    // Without a document to go to, the user is told so.
    ASSERT_TRUE(frame.LoadXML(Write("w.xml", "<r/>")));
    frame.SetHost(nullptr);
    dialogs.QueueMessageAnswer(mrOk);
    EXPECT_FALSE(frame.Save());
    EXPECT_TRUE(LastMessage().startsWith("Error writing file!\r\""));
    frame.SetHost(&host);
}

// Names are judged by the parser's own rules: every name a document was
// read with is saved as it is, without a word; a name the parser would not
// read is refused, and the message spells out characters that show as
// nothing.
TEST_F(XMLViewTest, NamesAreCheckedByTheRulesTheParserReadsWith)
{
    const QString accepted[] = {
        QStringLiteral("\u0133s"),         // the letters the older name classes lacked
        QStringLiteral("\u017F"),
        QStringLiteral("\u2070x"),
        QStringLiteral("\u3400"),
        QStringLiteral("b\uFEFFc"),        // a byte-order mark inside a name
        QStringLiteral("\U00010000x"),     // above the first plane
        QStringLiteral("a\u00B7-.9"),
        QStringLiteral("a:b:c"),           // the parser takes it, telling only the namespace layer
    };
    for (const QString& name : accepted) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(IsValidXMLName(name));
        const QString element = QStringLiteral("<%1 %1=\"v\"/>").arg(name);
        const QString path = Write("names.xml", QStringLiteral("<r>%1</r>").arg(element).toUtf8());
        ASSERT_TRUE(frame.LoadXML(path));
        EXPECT_EQ(Children(Node()), QStringList({name}));
        dialogs.Clear();
        host.Saved.clear();
        const QString saved = SaveAndReload();
        EXPECT_TRUE(dialogs.Shown().empty()) << LastMessage().toStdString();
        EXPECT_TRUE(saved.contains(element)) << saved.toStdString();
        EXPECT_EQ(Children(Node()), QStringList({name}));
        EXPECT_EQ(Attributes(TXMLViewFrame::NodeOf(Node({0}))), QStringList({name + QStringLiteral("=v")}));
    }

    struct TRefused
    {
        QString Name;
        QString Shown;         // as the message gives it
        bool InText = true;    // whether a document's text can hold it at all
    };
    const TRefused refused[] = {
        {QStringLiteral("1a"), QStringLiteral("1a")},
        {QStringLiteral("-a"), QStringLiteral("-a")},
        {QStringLiteral(".a"), QStringLiteral(".a")},
        {QString(), QString()},
        {QStringLiteral("a b"), QStringLiteral("a b")},
        {QStringLiteral("a\u200Bb"), QStringLiteral("a[U+200B]b")},  // invisible
        {QStringLiteral("a\u00A0b"), QStringLiteral("a[U+00A0]b")},  // looks like a blank
        {QStringLiteral("a\tb"), QStringLiteral("a[U+0009]b")},
        {QStringLiteral("\U000F0000"), QStringLiteral("[U+F0000]")}, // above the first plane, outside the classes
        {QStringLiteral("a") + QChar(u'\xD800'), QStringLiteral("a[U+D800]"), false},
        {QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"), QStringLiteral("a[U+0000]b"), false},
    };
    for (const TRefused& c : refused) {
        SCOPED_TRACE(c.Shown.toStdString());
        EXPECT_FALSE(IsValidXMLName(c.Name));
        // Nor does the parser read it.
        TXmlParseError error;
        if (c.InText) {
            EXPECT_FALSE(ParseXMLSafely(QStringLiteral("<%1/>").arg(c.Name).toUtf8(), error));
        }
        ASSERT_TRUE(frame.LoadXML(Write("refused.xml", "<r><x/></r>")));
        frame.tvXMLEdited(Node({0}), c.Name);
        dialogs.Clear();
        host.Saved.clear();
        dialogs.QueueMessageAnswer(mrNo);
        EXPECT_FALSE(frame.Save());
        EXPECT_TRUE(host.Saved.isEmpty());
        EXPECT_EQ(LastMessage(), QStringLiteral("Error building XML from the tree\r\"The element name \"%1\" is not a "
                                                "valid XML name.\"\rDo you want to go to the position of the Node?")
                                     .arg(c.Shown));
    }
}

TEST_F(XMLViewTest, DragAcceptanceAndDrop)
{
    ASSERT_TRUE(frame.LoadXML(Write("d.xml", "<r><a><a1><a11/></a1></a><b><b1/></b></r>")));
    QTreeWidgetItem* r = Node();
    QTreeWidgetItem* a = Node({0});
    QTreeWidgetItem* a1 = Node({0, 0});
    QTreeWidgetItem* a11 = Node({0, 0, 0});
    QTreeWidgetItem* b = Node({1});
    QTreeWidgetItem* b1 = Node({1, 0});
    struct TCase
    {
        QTreeWidgetItem* Dragged;
        QTreeWidgetItem* Target;
        bool Accepted;
    };
    const TCase cases[] = {
        {a, a, false}, // itself
        {a, r, false}, // its own parent
        {a, a1, false}, // inside its subtree
        {a, a11, false},
        {a, nullptr, false}, // beside the nodes
        {a, b, true},
        {a, b1, true}, // a sibling's child
        {a11, r, true},
        {a11, a, true}, // a grandparent is not the parent
        {r, a, false},
        {nullptr, b, false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(TXMLViewFrame::AcceptsDrop(c.Dragged, c.Target), c.Accepted)
            << (c.Dragged ? c.Dragged->text(0).toStdString() : "none") << " on "
            << (c.Target ? c.Target->text(0).toStdString() : "none");
    }

    // Only from the tree itself.
    frame.tvXMLStartDrag(a);
    EXPECT_TRUE(frame.tvXMLDragOver(frame.tvXML, b1));
    EXPECT_FALSE(frame.tvXMLDragOver(frame.lvXML, b1));
    frame.tvXMLDragDrop(b1);
    frame.tvXMLEndDrag();
    EXPECT_EQ(frame.DraggedNode(), nullptr);
    EXPECT_TRUE(frame.Modified);
    EXPECT_EQ(Children(r), QStringList({"b"}));
    ASSERT_EQ(b1->childCount(), 1);
    EXPECT_EQ(b1->child(0), a);
    EXPECT_EQ(Children(a), QStringList({"a1"})); // the subtree came along
    // A refused drop moves nothing.
    frame.tvXMLStartDrag(b);
    frame.tvXMLDragDrop(a1);
    EXPECT_EQ(Children(r), QStringList({"b"}));

    // Dropped last among the target's children; the moved tree saves.
    frame.tvXMLStartDrag(a11);
    frame.tvXMLDragDrop(b);
    EXPECT_EQ(Children(b), QStringList({"b1", "a11"}));
    SaveAndReload();
    EXPECT_EQ(Children(Node({0})), QStringList({"b1", "a11"}));
    EXPECT_EQ(Children(Node({0, 0})), QStringList({"a"}));
}

// A drop that would nest elements deeper than a document may be read is
// refused, whether the levels below the dragged node are built or still
// waiting in the document; the end of the drag says why. One that reaches
// the limit exactly saves and reads back.
TEST_F(XMLViewTest, DropsThatWouldNestTooDeepAreRefused)
{
    // r, then p, then a chain of c from level 3 to level 255; s holds t,
    // which is not built until s is opened; u is a leaf.
    const QByteArray xml = "<r><p>" + QByteArray("<c>").repeated(253) + QByteArray("</c>").repeated(253) +
                           "</p><s><t/></s><u/></r>";
    struct TCase
    {
        const char* Name;
        bool UnderT;     // u is dropped under t first, making s three levels
        int Dragged;     // index of the dragged node under r
        int TargetLevel; // the level of the c it is dropped on
        bool Moved;
    };
    const TCase cases[] = {
        {"two levels, one still in the document, to the limit", false, 1, 254, true},
        {"two levels, one still in the document, past it", false, 1, 255, false},
        {"a leaf onto the deepest element", false, 2, 255, true},
        {"three built levels, to the limit", true, 1, 253, true},
        {"three built levels, past it", true, 1, 254, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(frame.LoadXML(Write("deep.xml", xml)));
        QTreeWidgetItem* r = Node();
        if (c.UnderT) {
            QTreeWidgetItem* u = Node({2});
            frame.tvXMLStartDrag(u);
            frame.tvXMLDragDrop(Node({1, 0}));
            frame.tvXMLEndDrag();
            ASSERT_EQ(Children(Node({1, 0})), QStringList{"u"});
            frame.FetchChildren(Node({1}));
        }
        QTreeWidgetItem* dragged = r->child(c.Dragged);
        if (c.Dragged == 1 && !c.UnderT) {
            EXPECT_EQ(dragged->childCount(), 0); // t still waits in the document
        }
        std::vector<int> path(size_t(c.TargetLevel - 1), 0);
        QTreeWidgetItem* target = r;
        for (int i : path) {
            frame.FetchChildren(target);
            target = target->child(i);
        }
        ASSERT_NE(target, nullptr);
        const QStringList before = Children(r);
        const size_t shown = dialogs.Shown().size();
        frame.Modified = false;
        frame.tvXMLStartDrag(dragged);
        EXPECT_TRUE(frame.tvXMLDragOver(frame.tvXML, target));
        frame.tvXMLDragDrop(target);
        // Nothing is said while the drag holds the mouse.
        EXPECT_EQ(dialogs.Shown().size(), shown);
        dialogs.QueueMessageAnswer(mrOk);
        frame.tvXMLEndDrag();
        if (c.Moved) {
            EXPECT_EQ(dialogs.Shown().size(), shown);
            EXPECT_EQ(dragged->parent(), target);
            EXPECT_TRUE(frame.Modified);
            // The document saved reads back.
            SaveAndReload();
            EXPECT_EQ(dialogs.Shown().size(), shown) << LastMessage().toStdString();
            EXPECT_EQ(Children(Node()).size(), before.size() - 1);
            continue;
        }
        ASSERT_EQ(dialogs.Shown().size(), shown + 1);
        EXPECT_EQ(LastMessage(), "\"" + dragged->text(0) +
                                     "\" was not moved under \"c\": its elements would be nested more than 256 "
                                     "levels deep, and the document could not be read again.");
        EXPECT_EQ(dialogs.Shown().back().Message.Buttons, mbOK);
        EXPECT_EQ(dragged->parent(), r);
        EXPECT_EQ(Children(r), before);
        EXPECT_FALSE(frame.Modified);
        // The next drag starts with nothing left to tell.
        frame.tvXMLStartDrag(dragged);
        frame.tvXMLEndDrag();
        EXPECT_EQ(dialogs.Shown().size(), shown + 1);
    }
}

// Levels are built when first needed; until then a node only shows that it
// has children, and nothing that was never built is lost.
TEST_F(XMLViewTest, LevelsAreBuiltWhenNeededAndSavedWhole)
{
    const QString path = Write("lazy.xml", "<r><a><a1><a11 k=\"v\">t</a11></a1>\n<!-- c --></a><b><!-- c --></b></r>");
    ASSERT_TRUE(frame.LoadXML(path));
    QTreeWidgetItem* r = frame.tvXML->topLevelItem(0);
    ASSERT_EQ(r->childCount(), 2); // the list of the selected root built them
    QTreeWidgetItem* a = r->child(0);
    QTreeWidgetItem* b = r->child(1);
    EXPECT_EQ(a->childCount(), 0);
    EXPECT_EQ(a->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_NE(b->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator); // a comment is no child

    // Opening a node builds its level, and only that.
    frame.tvXML->expandItem(a);
    ASSERT_EQ(a->childCount(), 1);
    QTreeWidgetItem* a1 = a->child(0);
    EXPECT_EQ(a1->text(0), "a1");
    EXPECT_EQ(a1->childCount(), 0);

    // A drop on a node not yet opened lands after its own children.
    frame.tvXMLStartDrag(b);
    frame.tvXMLDragDrop(a1);
    frame.tvXMLEndDrag();
    EXPECT_EQ(Children(a1), QStringList({"a11", "b"}));

    // A save writes the levels never opened too, their comments with them.
    ASSERT_TRUE(frame.LoadXML(path));
    const QString saved = SaveAndReload();
    EXPECT_TRUE(saved.contains("<a11 k=\"v\">t</a11>")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("<b>\n    <!-- c -->\n  </b>")) << saved.toStdString();

    // The Expand button opens every level.
    frame.ExpandBtnClick();
    EXPECT_TRUE(Node({0, 0})->isExpanded());
    EXPECT_EQ(frame.tvXML->topLevelItem(0)->child(0)->child(0)->child(0)->text(0), "a11");
}

TEST_F(XMLViewTest, DataDialogOffersOkOnlyAfterAChangeWithAName)
{
    TfrmDataDlg& dialog = frame.DataDlg();
    dialog.SetName("tag");
    dialog.SetValue("v");
    dialog.Prepare(false, false);
    EXPECT_EQ(dialog.windowTitle(), "Edit node");
    EXPECT_EQ(dialog.lblName->text(), "Tag Name");
    EXPECT_FALSE(dialog.btnOk->isEnabled());
    dialog.mmoValue->setPlainText("w");
    EXPECT_TRUE(dialog.btnOk->isEnabled());
    dialog.edtName->setText("   ");
    EXPECT_FALSE(dialog.btnOk->isEnabled());
    dialog.edtName->setText(" new ");
    EXPECT_TRUE(dialog.btnOk->isEnabled());
    EXPECT_EQ(dialog.GetName(), "new");

    dialog.Prepare(true, true);
    EXPECT_EQ(dialog.windowTitle(), "Define new attribute");
    EXPECT_EQ(dialog.lblName->text(), "Name");
    EXPECT_EQ(dialog.GetName(), "");
    EXPECT_EQ(dialog.GetValue(), "");
    EXPECT_FALSE(dialog.btnOk->isEnabled());
    dialog.Prepare(true, false);
    EXPECT_EQ(dialog.windowTitle(), "Define new node");
    dialog.Prepare(false, true);
    EXPECT_EQ(dialog.windowTitle(), "Edit attribute");
}

// Edits through the list and the tree, and what they leave alone.
TEST_F(XMLViewTest, ListAndLabelEdits)
{
    ASSERT_TRUE(frame.LoadXML(Write("e.xml", "<r><a x=\"1\" y=\"2\">va</a><b>vb</b></r>")));
    QTreeWidgetItem* a = Node({0});
    QTreeWidgetItem* b = Node({1});

    // An attribute renamed in the dialog, which was opened on its row.
    frame.tvXML->setCurrentItem(a);
    bool opened = false;
    frame.ExecuteDataDlg = [&](TfrmDataDlg& dialog, bool isNew, bool isAttribute) {
        opened = true;
        EXPECT_FALSE(isNew);
        EXPECT_TRUE(isAttribute);
        EXPECT_EQ(dialog.GetName(), "y");
        EXPECT_EQ(dialog.GetValue(), "2");
        dialog.SetName(" z ");
        dialog.SetValue(" 3 ");
        return true;
    };
    frame.lvXMLDblClick(frame.lvXML->topLevelItem(2));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(frame.Modified);
    EXPECT_EQ(Attributes(TXMLViewFrame::NodeOf(a)), QStringList({"x=1", "z=3"}));
    EXPECT_EQ(ListRows().at(2), "z|3|Attribute");

    // A cancelled dialog changes nothing.
    frame.Modified = false;
    frame.ExecuteDataDlg = [](TfrmDataDlg& dialog, bool, bool) {
        dialog.SetName("other");
        return false;
    };
    frame.lvXMLDblClick(frame.lvXML->topLevelItem(0));
    EXPECT_FALSE(frame.Modified);
    EXPECT_EQ(a->text(0), "a");

    // A child row takes the tree to that child.
    frame.tvXML->setCurrentItem(Node());
    frame.lvXMLDblClick(frame.lvXML->topLevelItem(2)); // "b"
    EXPECT_EQ(frame.tvXML->currentItem(), b);

    // After selecting a and then b, renaming a changes a's label and
    // nothing in b's list.
    frame.tvXML->setCurrentItem(a);
    frame.tvXML->setCurrentItem(b);
    const QStringList rowsOfB = ListRows();
    frame.tvXMLEdited(a, "renamed");
    EXPECT_EQ(a->text(0), "renamed");
    EXPECT_EQ(TXMLViewFrame::NodeOf(a)->Name, "renamed");
    EXPECT_EQ(ListRows(), rowsOfB);
    EXPECT_TRUE(frame.Modified);

    // A label edit that changes nothing does not mark the view modified.
    frame.Modified = false;
    frame.tvXMLEdited(b, "b");
    EXPECT_FALSE(frame.Modified);
}

TEST(XMLNodeObject, AttributesAreUniqueWithoutRegardToCase)
{
    TXMLNodeObject node;
    EXPECT_EQ(node.AddAttribute(" id ", " 1 "), 0);
    EXPECT_EQ(node.AddAttribute("ID", "2"), 0);
    EXPECT_EQ(node.AddAttribute("name", "n"), 1);
    QString name;
    QString value;
    ASSERT_TRUE(node.GetAttribute(0, name, value));
    EXPECT_EQ(name, "id");
    EXPECT_EQ(value, "1");
    EXPECT_FALSE(node.GetAttribute(2, name, value));
    EXPECT_FALSE(node.GetAttribute(-1, name, value));
    node.SetAttributeValue("NAME", " m ");
    node.RenameAttribute("Id", "key", " k ");
    node.RenameAttribute("missing", "x", "y");
    node.GetAttribute(0, name, value);
    EXPECT_EQ(name + "=" + value, "key=k");
    node.GetAttribute(1, name, value);
    EXPECT_EQ(name + "=" + value, "name=m");
    EXPECT_EQ(node.AttributeCount(), 2);
}

} // namespace
