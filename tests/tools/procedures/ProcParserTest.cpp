// The procedure list on snippets: the Pascal, C++ and C# scans, pictures,
// the filter, the line order and the list box filling.

#include "tools/procedures/ProcParserU.h"
#include "tools/projects/ProjectClassU.h"

#include <gtest/gtest.h>

namespace {

// One row as AddRow received it, with its texts unchanged. Entry is -1 on the empty row that
// closes a filtered list, as the worker test below checks.
struct TRow
{
    int Entry;
    int Picture;
    QString Name, Kind, Line;
};

// Stands in for the list box by keeping the rows in memory. ClearRows leaves Selected as it was,
// so a selection outlives a refill and may then point past the last row or at another routine.
class TFakeView : public IProcListView
{
public:
    void BeginUpdate() override { ++Updates; }
    void EndUpdate() override {}
    void ClearRows() override { Rows.clear(); }
    void AddRow(int entry, int picture, const QString& name, const QString& kind, const QString& line) override
    {
        Rows.push_back({entry, picture, name, kind, line});
    }
    int RowCount() const override { return int(Rows.size()); }
    // The range check matters because Selected is not tied to Rows. With Selected = 5 and two rows
    // this gives -1, while HasSelection still says true, since it looks at the number alone.
    int SelectedEntry() const override { return Selected >= 0 && Selected < RowCount() ? Rows[size_t(Selected)].Entry : -1; }
    bool HasSelection() const override { return Selected >= 0; }
    void SelectRow(int row) override { Selected = row; }
    QString SearchText() const override { return Search; }

    std::vector<TRow> Rows;
    int Selected = -1;
    int Updates = 0;
    // The starting text must not act as a filter: with it in place the parser test expects both
    // routines of its unit to be listed.
    QString Search = QStringLiteral("Search...");
};

// Puts a whole scan into one string, so a single comparison covers the names, the kinds, their
// order and the absence of extra entries.
QString Names(const std::vector<TProcInfo>& entries)
{
    QStringList names;
    for (const TProcInfo& e : entries)
        names << e.DisplayName + u'/' + e.KindText;
    return names.join(u'|');
}

TEST(PascalScan, FindsRoutinesOfTheImplementation)
{
    // The unit is full of lines that start like routines but must not be listed: the procedural
    // types TProc and TLocal, the second of them after "implementation", and the method Hidden,
    // which is only declared in the interface. Each "\n" counts, since the line of the first
    // routine is checked.
    const QString unit = QStringLiteral(
        "unit U;\ninterface\ntype\n  TProc = procedure(A: Integer);\n  TFoo = class;\n"
        "  TBar = class(TObject)\n    procedure Hidden;\n  end;\nimplementation\n"
        "type TLocal = procedure(A: Integer);\n  TFwd = class;\n"
        "procedure TForm1.Button1Click(Sender: TObject);\nbegin\nend;\n"
        "class function TFoo.Make: TFoo;\nbegin\nend;\n"
        "constructor TFoo.Create;\nbegin end;\n"
        "destructor TFoo.Destroy;\nbegin end;\n"
        "function Twice(A: Sys.T): Integer;\nbegin end;\nend.\n");
    const std::vector<TProcInfo> found = ScanProcedures(unit, QStringLiteral(".PAS"));
    EXPECT_EQ(Names(found), QStringLiteral("TForm1.Button1Click/Procedure|TFoo.Make/Class Func|"
                                           "TFoo.Create/Constructor|TFoo.Destroy/Destructor|Twice/Function"));
    ASSERT_EQ(found.size(), 5u);
    EXPECT_EQ(found[0].ClassName, QStringLiteral("TForm1"));
    EXPECT_EQ(found[0].Line, 12);
    EXPECT_EQ(found[0].Header, QStringLiteral("procedure TForm1.Button1Click(Sender: TObject);"));
    // Pictures in the order of the list: 0 procedure, 1 function, 2 constructor, 3 destructor. The
    // class function Make and the plain function Twice share picture 1.
    const int pictures[] = {0, 1, 2, 3, 1};
    for (size_t i = 0; i < found.size(); ++i)
        EXPECT_EQ(ProcPicture(found[i], 0), pictures[i]) << i;
    // Only a "." before the first "(" starts the match name.
    EXPECT_EQ(ProcMatchText(found[4], 0), QStringLiteral("Twice"));
    EXPECT_EQ(ProcMatchText(found[0], 0), QStringLiteral("Button1Click"));
}

TEST(PascalScan, NeedsImplementationAndPasKeywords)
{
    // Under ".PAS" a text without "implementation" is an error, not an empty list. The empty text
    // further down is the exception: it has no such word either, yet gives no entries and no
    // error.
    EXPECT_THROW(ScanProcedures(QStringLiteral("unit U;\nprocedure A;\nbegin end;\n"), QStringLiteral(".PAS")),
                 EProcParserError);
    // Outside ".PAS" the keywords are plain words: nothing is listed.
    EXPECT_TRUE(ScanProcedures(QStringLiteral("program P;\nprocedure A;\nbegin end;\n"), QStringLiteral(".DPR")).empty());
    EXPECT_TRUE(ScanProcedures(QString(), QStringLiteral(".PAS")).empty());
}

TEST(CppScan, ClassifiesTopLevelBodies)
{
    // The string in Run holds an opening brace and the comment a closing one. A scan that counted
    // just one of them would be a level off for all that follows. The struct S and the function
    // inside namespace N are there to be left out, as only bodies at the top level are listed.
    const QString text = QStringLiteral(
        "#include <x.h>\n"
        "void CFoo::Run(int a) const {\n  const char* s = \"{\"; // }\n}\n"
        "CFoo::CFoo() : m(0) {\n}\n"
        "CFoo::~CFoo() {\n}\n"
        "static int f(void) {\n  return 0;\n}\n"
        "void g() {\n}\n"
        "struct S { int x; };\n"
        "namespace N { void inner() {} }\n");
    const std::vector<TProcInfo> found = ScanProcedures(text, QStringLiteral(".CPP"));
    EXPECT_EQ(Names(found), QStringLiteral("CFoo::Run/Class Proc|CFoo::CFoo/Constructor|CFoo::~CFoo/Destructor|"
                                           "f/Function|g/Procedure"));
    ASSERT_EQ(found.size(), 5u);
    EXPECT_EQ(found[0].Line, 2);
    // The header is put together again rather than copied: the source has no blank before "(", the
    // result has one, and it stops before the "{".
    EXPECT_EQ(found[0].Header, QStringLiteral("void CFoo::Run (int a) const"));
    EXPECT_EQ(found[3].ReturnType, QStringLiteral("static int"));
    // Pictures depend on the language number as well as on the kind. Here g, a "Procedure", has
    // picture 1 like the function f, while in the Pascal test, with language 0, the "Procedure"
    // Button1Click has 0.
    const int pictures[] = {0, 2, 3, 1, 1};
    for (size_t i = 0; i < found.size(); ++i)
        EXPECT_EQ(ProcPicture(found[i], 1), pictures[i]) << i;
    EXPECT_EQ(ProcMatchText(found[0], 1), QStringLiteral("Run"));
}

TEST(CSharpScan, ListsTheMethodsOfAClass)
{
    const QString text = QStringLiteral(
        "using System;\nnamespace N {\n  public class Foo {\n    private int x;\n"
        "    public Foo() {\n    }\n    [Obsolete]\n    public static int Count(string s) {\n      return 1;\n    }\n"
        "    protected void Run() {\n      if (x > 0) {\n      }\n    }\n  }\n}\n");
    const std::vector<TProcInfo> found = ScanProcedures(text, QStringLiteral(".CS"));
    // The display name keeps modifiers and return type. The constructor counts as "Procedure", but
    // Run is a "Function" although it returns void. The field x and the "if" block inside Run give
    // no entries.
    EXPECT_EQ(Names(found), QStringLiteral("public Foo/Procedure|public static int Count/Function|"
                                           "protected void Run/Function"));
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[1].Line, 8);
    EXPECT_EQ(found[1].ParamText, QStringLiteral("( string s )"));
}

TEST(ProcFilter, MatchesByNameAndKeepsLinesInNumericOrder)
{
    std::vector<TProcInfo> entries(4);
    // The values differ in digit count to tell numeric from text order. As text they would sort
    // 100000, 1000000, 99999, 999999; as numbers the entries come out as 1, 2, 3, 0, which are
    // indexes into the vector and not lines.
    const int lines[] = {1000000, 99999, 100000, 999999};
    const char* headers[] = {"procedure TForm1.FormCreate(Sender: TObject);", "procedure TForm1.Button1Click(Sender: TObject);",
                             "procedure Click2;", "procedure Foo(A: Sys.T);"};
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].Line = lines[i];
        entries[i].Header = QString::fromLatin1(headers[i]);
    }
    EXPECT_EQ(TProcParser::Filter(entries, 0, true, QString(), nullptr), (std::vector<int>{1, 2, 3, 0}));
    // The search ignores case and finds the text anywhere in the name: "click" is at the end of
    // Button1Click and at the start of Click2.
    EXPECT_EQ(TProcParser::Filter(entries, 0, false, QStringLiteral("click"), nullptr), (std::vector<int>{1, 2}));
    EXPECT_EQ(TProcParser::Filter(entries, 0, false, QStringLiteral("foo"), nullptr), (std::vector<int>{3}));
    // Headers 0, 1 and 3 contain this text if case is ignored, but only in their parameters, and
    // those are not searched.
    EXPECT_TRUE(TProcParser::Filter(entries, 0, false, QStringLiteral("T);"), nullptr).empty());
    // With the flag set beforehand, the same arguments that listed all four entries above give an
    // empty result.
    std::atomic<bool> abort{true};
    EXPECT_TRUE(TProcParser::Filter(entries, 0, true, QString(), &abort).empty());
}

TEST(ProcParser, FillsTheBoxThroughTheWorkerAndByHand)
{
    // Has to come before the parser is built, because the constructor already scans the text and
    // fills the view. The value is static and would carry over into later tests, hence the -1 at
    // the end.
    TProjectClass::SetParseTimeoutForTests(20);
    const QString unit = QStringLiteral("unit U;\ninterface\nimplementation\n"
                                        "procedure TForm1.FormCreate(Sender: TObject);\nbegin end;\n"
                                        "procedure TForm1.Button1Click(Sender: TObject);\nbegin end;\nend.\n");
    TFakeView view;
    TProcParser parser(unit, QStringLiteral(".PAS"), &view);
    ASSERT_EQ(view.Rows.size(), 2u);
    EXPECT_EQ(view.Rows[0].Name, QStringLiteral("TForm1.FormCreate"));
    EXPECT_EQ(view.Rows[1].Line, QStringLiteral("6"));

    view.Search = QStringLiteral("click");
    // FillProcBox fetches the search text from the view itself, so changing view.Search is enough
    // to narrow the rows.
    parser.FillProcBox();
    ASSERT_EQ(view.Rows.size(), 2u); // the match and the closing empty row
    EXPECT_EQ(view.Rows[0].Name, QStringLiteral("TForm1.Button1Click"));
    EXPECT_EQ(view.Rows[1].Entry, -1);
    // No selection: the first row is chosen.
    EXPECT_EQ(parser.GotoSelectedProc(), 6);
    // Row 1 is the closing empty row, whose entry is -1, so there is no line to go to and the
    // answer is 0.
    view.Selected = 1;
    EXPECT_EQ(parser.GotoSelectedProc(), 0);
    TProjectClass::SetParseTimeoutForTests(-1);
}

TEST(ProcParser, LanguageFollowsTheExtension)
{
    EXPECT_EQ(ProcLanguage(QStringLiteral(".C#")), 2);
    EXPECT_EQ(ProcLanguage(QStringLiteral(".HTM")), 9);
    // An unknown extension falls back to 0, the number that the Pascal tests above pass to
    // ProcPicture and ProcMatchText.
    EXPECT_EQ(ProcLanguage(QStringLiteral(".XYZ")), 0);
}

} // namespace
