// Expressions: tokens, precedence, evaluation, partial compare, keys, text
// output, field lists, functions and every error message.
#include "albumtable.h"

#include "dbase/dbasefld.h"
#include "dbase/dbfvalues.h"
#include "dbase/lgexpr.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary album table holding four records. Expected record numbers 1 to
// 4 refer to the rows added in SetUp, in that order.
class ExprTest : public ::testing::Test
{
protected:
    TempDir dir;
    // Held by pointer so it is opened in SetUp, only after createAlbumTable has written the file
    // it reads.
    std::unique_ptr<LGO_dBaseFld> t;

    void SetUp() override
    {
        createAlbumTable(dir.file("album.dbf"));
        t = std::make_unique<LGO_dBaseFld>(dir.file("album.dbf"), false, true);
        // The rows are 1: PAGE 5 "Holiday", 2: PAGE 5 "Work ab", 3: PAGE 8005 with empty keywords,
        // 4: PAGE 3 "holiday at sea". Every expectation below relies on this order and these
        // values.
        add(5, 1, "Holiday");
        add(5, 2, "Work ab");
        add(8005, 0, "");
        add(3, 1, "holiday at sea");
    }
    void add(int page, int zorder, const std::string& keywords)
    {
        t->BlankRecord();
        // PK is set from RecordCount() + 1 before the append, so PK runs 1, 2, 3, 4 alongside the
        // record numbers.
        t->SetFieldNumber(t->FindField("PK"), t->RecordCount() + 1);
        t->SetFieldNumber(t->FindField("PAGE"), page);
        t->SetFieldNumber(t->FindField("ZORDER"), zorder);
        t->PutFieldValue("KEYWORDS", keywords);
        t->AppendRecord();
    }
    // Record numbers for which the expression is true.
    std::vector<long> matches(TlgExpHandler& h)
    {
        std::vector<long> out;
        // Evaluates the same compiled tree once per record from First until Eof. The resolver
        // reads fields at the table's current position, so each pass sees that record's values.
        for (t->GotoRecord(LGO_dBaseDBF::First); !t->Eof(); t->GotoRecord(LGO_dBaseDBF::Next)) {
            const TlgValue v = h.Evaluate();
            // The type check runs for every record, not once per expression, so a filter that
            // gives a non-Logical result on any row fails the test.
            EXPECT_EQ(v.type, lgtype::Logical);
            if (v.logical)
                out.push_back(t->RecNo());
        }
        return out;
    }
    std::vector<long> matches(const std::string& text, bool partial = true, bool caseInsensitive = false)
    {
        // Both options are set on the handler before Compile and then hold for every Evaluate done
        // in matches(h).
        TlgExpHandler h(t->Resolver());
        h.PartialCompare = partial;
        h.CaseInsensitive = caseInsensitive;
        h.Compile(text);
        return matches(h);
    }
    TlgValue eval(const std::string& text)
    {
        // This constructor compiles the text at once. Evaluation uses whatever record is current,
        // so tests that read fields call GotoRecord first.
        TlgExpHandler h(t->Resolver(), false, text);
        return h.Evaluate();
    }
};

// Every casing and spacing, and the EQ and .eq. word forms, compile to one canonical text "PAGE =
// 5" with two operands and a Logical result. Each one also selects records 1 and 2.
TEST_F(ExprTest, SpellingsOfThePageFilterMakeOneTree)
{
    for (const char* text : {"Page = 5", "PAGE=5", "page  =  5", "PAGE EQ 5", "page .eq. 5", "  PAGE   eq 5 "}) {
        TlgExpHandler h(t->Resolver(), false, text);
        EXPECT_EQ(h.Text(), "PAGE = 5") << text;
        EXPECT_EQ(h.ResultType(), lgtype::Logical);
        EXPECT_EQ(h.OperandCount(), 2);
        EXPECT_EQ(matches(h), (std::vector<long>{1, 2})) << text;
    }
    // Numeric compare treats 5.0 as equal to 5. PAGE > 5 picks only record 3, whose PAGE is 8005.
    EXPECT_EQ(matches("Page = 5.0"), (std::vector<long>{1, 2}));
    EXPECT_EQ(matches("PAGE > 5"), (std::vector<long>{3}));
}

TEST_F(ExprTest, PrecedenceClasses)
{
    EXPECT_DOUBLE_EQ(eval("1 + 2 * 3").number, 7);
    EXPECT_DOUBLE_EQ(eval("(1 + 2) * 3").number, 9);
    EXPECT_DOUBLE_EQ(eval("10 - 4 - 3").number, 3); // from the left
    // ^ binds tighter than *, so this is 2 * 9 = 18.
    EXPECT_DOUBLE_EQ(eval("2 * 3 ^ 2").number, 18);
    EXPECT_DOUBLE_EQ(eval("2 ^ 0").number, 2);      // the operand itself, not 1
    EXPECT_DOUBLE_EQ(eval("2 ** 1").number, 2);
    EXPECT_DOUBLE_EQ(eval("2 ^ 3").number, 8);
    EXPECT_DOUBLE_EQ(eval("-2 + 5").number, 3);
    EXPECT_TRUE(eval(".NOT. 1 = 2").logical);        // .NOT. binds loosest
    EXPECT_TRUE(eval("!.F.").logical);
    EXPECT_TRUE(eval("(PAGE = 5) .AND. (ZORDER = 1)").type == lgtype::Logical);
    EXPECT_EQ(matches("(PAGE = 5) .AND. (ZORDER = 1)"), (std::vector<long>{1}));
    // OR without dots is accepted. Record 2 matches through ZORDER 2 and record 4 through PAGE 3.
    EXPECT_EQ(matches("(PAGE = 3) OR (ZORDER = 2)"), (std::vector<long>{2, 4}));
    // .AND. binds like "*": PAGE = (5 .AND. ZORDER) = 1, two numbers for .AND.
    TlgExpHandler h(t->Resolver(), false, "PAGE = 5 .AND. ZORDER = 1");
    // Text() prints the tree without added parentheses, so the printed form reads back with the
    // same grouping.
    EXPECT_EQ(h.Text(), "PAGE = 5 .AND. ZORDER = 1");
    // Compiling succeeds; only Evaluate fails, because .AND. receives numbers. Record 1 is made
    // current so the fields have values.
    t->GotoRecord(1);
    EXPECT_EQ(errorOf([&] { h.Evaluate(); }), "A assigned value is required but invalid");
}

TEST_F(ExprTest, CharacterComparisonAndPartialCompare)
{
    // Worked cases: with partial on, '*' is a wildcard, so 'Hol*' matches "Holiday" but not
    // "holiday at sea" until case is ignored. With partial off the same text matches nothing. '*'
    // alone matches every row, the empty one too. '>' compares bytes, so "holiday at sea" is
    // greater than 'Work' because lower case sorts after upper case. '$' tests containment, and
    // '#' is not-equal.
    const struct { const char* text; bool partial; bool ci; std::vector<long> want; } cases[] = {
        {"KEYWORDS = 'Holiday'", true, false, {1}},
        {"KEYWORDS = 'Hol*'", true, false, {1}},
        {"KEYWORDS = 'Hol*'", false, false, {}},
        {"KEYWORDS = 'hol*'", true, true, {1, 4}},
        {"KEYWORDS = '*day'", true, false, {1}},
        {"KEYWORDS = '*DAY'", true, true, {1}},
        {"KEYWORDS = '*'", true, false, {1, 2, 3, 4}},
        {"KEYWORDS = '*at*'", true, false, {4}},
        {"KEYWORDS = 'Hol'", true, false, {}},  // equality after trimming, not a prefix test
        {"KEYWORDS = ''", true, false, {3}},
        {"KEYWORDS # 'Holiday'", true, false, {2, 3, 4}},
        {"KEYWORDS > 'Work'", true, false, {2, 4}},
        {"KEYWORDS = \"holiday\"", true, true, {1}},
        {"'ab' $ KEYWORDS", true, false, {2}},
        {"'Ho' + 'liday' = KEYWORDS", true, false, {1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matches(c.text, c.partial, c.ci), c.want) << c.text << " partial " << c.partial << " ci " << c.ci;
    // '-' joins text and moves the left side's trailing blanks to the end, so "ab  " - "cd" gives
    // "abcd  ". '+' keeps the blanks where they are.
    EXPECT_EQ(eval("'ab  ' - 'cd'").text, "abcd  ");
    EXPECT_EQ(eval("'ab  ' + 'cd'").text, "ab  cd");
    // Square brackets delimit a literal, which lets a single quote appear inside it.
    EXPECT_EQ(eval("[x'y] + \"z\"").text, "x'yz");
}

TEST_F(ExprTest, TypesOfOperandsAndTheirErrors)
{
    // Every text here compiles; the message comes from Evaluate. Examples are a number field
    // against text, logicals in arithmetic and ordering, '$' on numbers, '==' on any type and '*'
    // on text.
    const struct { const char* text; const char* message; } cases[] = {
        {"PAGE = 'five'", "The two sides of an operation do not match"},
        {".NOT. 5", "A boolean value is required but invalid"},
        {".T. + .F.", "A number value is required but invalid"},
        {".T. > .F.", "A assigned value is required but invalid"},
        {"1 $ 2", "A assigned value is required but invalid"},
        {"1 == 1", "A assigned value is required but invalid"},
        {"'a' == 'a'", "A assigned value is required but invalid"},
        {"'a' * 'b'", "A assigned value is required but invalid"},
        {"NOT", "Target value missing for .NOT. operation"},
        {"1 = .NOT. 2", "Expression cannot be evaluated"},
    };
    // Record 1 is current, so PAGE and the other fields can be read during each evaluation.
    t->GotoRecord(1);
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { TlgExpHandler h(t->Resolver(), false, c.text); h.Evaluate(); }), c.message) << c.text;
    // Date minus date gives a day count: 1 March minus 1 February 2024 is 29 because February 2024
    // has 29 days.
    EXPECT_DOUBLE_EQ(eval("{2024-03-01} - {2024-02-01}").number, 29);
    // Date literals accept both the dashed and the plain eight-digit form. Adding a number to a
    // date keeps the Date type.
    EXPECT_EQ(eval("{20240301} + 1").type, lgtype::Date);
    EXPECT_TRUE(eval("{2024-03-01} > {20240229}").logical);
    // An empty date literal evaluates to the number 0.
    EXPECT_EQ(eval("{}").number, 0);
}

TEST_F(ExprTest, CompileErrors)
{
    const struct { const char* text; std::string message; } cases[] = {
        {"Page = ", "Syntax Error in expression \"Page =\""},
        {"PAGE = 5 )", "Syntax Error in expression \"PAGE = 5 )\""},
        {"PAGE % 5", "Syntax Error in expression \"PAGE % 5\""},
        {"PAGE XOR 5", "Syntax Error in expression \"PAGE XOR 5\""},
        {"Pages = 5", "There is no function for Pages"},
        {"NOSUCH(1)", "There is no function for NOSUCH"},
        {"(PAGE = 5", "Missing closing parentheses"},
        {"SUBSTR('a', 1", "Missing closing parentheses"},
        {".T", "Missing closing period"},
        {".X. = .T.", "Expecting \".T.\" or \".F.\""},
        {"'abc", "Missing closing \"'\" on literal"},
        {"[abc", "Missing closing \"[\" on literal"},
        {"{2024", "Missing closing \"{\" on literal"},
        {"PAGE 5", "Syntax Error in expression \"PAGE 5\""},
        {"()", "Expression cannot be evaluated"},
        {"@", "Syntax Error in expression \"@\""},
    };
    for (const auto& c : cases) {
        TlgExpHandler h(t->Resolver());
        EXPECT_EQ(errorOf([&] { h.Compile(c.text); }), c.message) << c.text;
        // A failed Compile leaves no tree behind, so a handler is never left holding a half-built
        // expression.
        EXPECT_FALSE(h.HasTree()) << c.text;
    }
    // With a null resolver no field name can be resolved, so the compile inside the constructor
    // throws and names the field.
    EXPECT_EQ(errorOf([] { TlgExpHandler h(nullptr, false, "PAGE = 5"); }), "Field/variable PAGE is unknown");
    // Function argument checks report the expected type and the 1-based argument position.
    EXPECT_EQ(errorOf([&] { eval("SUBSTR(5, 1)"); }),
              "Character needed for Argument 1 of SUBSTR");
    EXPECT_EQ(errorOf([&] { eval("STR('x')"); }),
              "Numeric needed for Argument 1 of STR");
    EXPECT_EQ(errorOf([&] { eval("DTOS(PAGE)"); }),
              "Date needed for Argument 1 of DTOS");
    EXPECT_EQ(errorOf([&] { eval("LEFT('abc')"); }),
              "Numeric needed for Argument 2 of LEFT");
    // An empty text gives no tree and an empty key.
    TlgExpHandler empty(t->Resolver(), false, "   ");
    EXPECT_FALSE(empty.HasTree());
    EXPECT_EQ(empty.OperandCount(), 0);
    // The key of an empty expression equals a default-constructed TlgVariant.
    EXPECT_EQ(empty.EvaluateKey(), TlgVariant());
}

TEST_F(ExprTest, DeepNestingIsRefusedNotOverflowed)
{
    // 5000 nested parentheses raise an error instead of exhausting the stack.
    const std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
    EXPECT_EQ(errorOf([&] { TlgExpHandler h(t->Resolver(), false, deep); }), "Expression cannot be evaluated");
    std::string chain = "1";
    // A chain of 20000 additions is also refused, while the 300 below evaluate normally to 301.
    // The limit therefore lies between these sizes.
    for (int i = 0; i < 20000; ++i)
        chain += "+1";
    EXPECT_EQ(errorOf([&] { TlgExpHandler h(t->Resolver(), false, chain); }), "Expression cannot be evaluated");
    std::string ok = "1";
    for (int i = 0; i < 300; ++i)
        ok += "+1";
    EXPECT_DOUBLE_EQ(eval(ok).number, 301);
}

TEST_F(ExprTest, KeysTextAndFieldList)
{
    // Record 3 has PAGE 8005 and an empty KEYWORDS field.
    t->GotoRecord(3);
    TlgExpHandler page(t->Resolver(), false, "PAGE");
    // A numeric key is kind 'N' with 8 bytes holding the double value.
    const TlgVariant key = page.EvaluateKey();
    EXPECT_EQ(key.kind, 'N');
    EXPECT_EQ(key.bytes.size(), 8u);
    EXPECT_DOUBLE_EQ(key.asDouble(), 8005.0);
    EXPECT_EQ(key, TlgVariant::fromDouble(8005.0));
    // The handler is compiled before DATUM is set. The key is computed when EvaluateKey runs, so
    // 1980-01-01 plus one day gives day number 2444241.
    TlgExpHandler date(t->Resolver(), false, "DATUM + 1");
    t->PutFieldValue("DATUM", "19800101");
    EXPECT_EQ(date.EvaluateKey(), TlgVariant::fromDay(2444241));
    TlgExpHandler text(t->Resolver(), false, "KEYWORDS");
    // A character key keeps the field's full width, so an empty KEYWORDS gives 64 blanks.
    EXPECT_EQ(text.EvaluateKey().bytes, std::string(64, ' '));
    TlgExpHandler logical(t->Resolver(), false, "DELETED()");
    // The false value of DELETED() keys as a single zero byte.
    EXPECT_EQ(logical.EvaluateKey().bytes, std::string(1, '\0'));

    // Mixed spellings are used: '!' for .NOT., lower-case .and./.or., '<>' for not-equal, '=>' for
    // >=, an alias prefix, and a bracketed literal that holds a double quote.
    TlgExpHandler h(t->Resolver(), false,
                    "!(Page >= 5) .and. keywords $ 'x' .or. DTOS(datum) <> [a\"b] .OR. album->zorder => {19800101}");
    // The canonical text upper-cases names, drops the alias and writes '#' for not-equal. Literals
    // get double quotes unless they contain one, in which case single quotes are used. Dates are
    // written dashed.
    EXPECT_EQ(h.Text(), ".NOT. (PAGE >= 5) .AND. KEYWORDS $ \"x\" .OR. DTOS(DATUM) # 'a\"b' .OR. ZORDER >= {1980-01-01}");
    // Fields are listed in order of appearance, each followed by ';'.
    EXPECT_EQ(h.FieldList(), "PAGE;KEYWORDS;DATUM;ZORDER;");
    // Feeding Text() back in compiles to the same text.
    TlgExpHandler again(t->Resolver(), false, h.Text());
    EXPECT_EQ(again.Text(), h.Text());
    EXPECT_EQ(TlgExpHandler(t->Resolver(), false, "PAGE+PK").FieldList(), "PAGE;PK;");
}

TEST_F(ExprTest, FunctionsBehaveAsInDbase)
{
    // Record 1 has PAGE 5 and KEYWORDS "Holiday". DATUM is set to 2024-01-31 so the date functions
    // have a value to work on.
    t->GotoRecord(1);
    t->PutFieldValue("DATUM", "20240131");
    // Traced cases: STR defaults to width 10, right-aligned, and fills too narrow a width with
    // '*'. STRZERO puts the sign before the zeros. SUBSTR past the end gives empty text. TYPE
    // gives "U" for text that does not compile.
    const struct { const char* text; const char* want; } text[] = {
        {"SUBSTR('Holiday', 2, 3)", "oli"},  {"SUBSTR('Holiday', 5)", "day"},   {"SUBSTR('ab', 9)", ""},
        {"UPPER('aBc')", "ABC"},              {"LOWER('aBc')", "abc"},           {"DTOS(DATUM)", "20240131"},
        {"DTOC(DATUM)", "2024-01-31"},        {"STR(PAGE)", "         5"},      {"STR(3.14159, 6, 2)", "  3.14"},
        {"STR(123456, 3)", "***"},            {"STRZERO(42, 5)", "00042"},       {"STRZERO(-4, 4)", "-004"},
        {"IIF(PAGE = 5, 'yes', 'no')", "yes"}, {"ALLTRIM('  a  ')", "a"},        {"LTRIM('  a ')", "a "},
        {"TRIM(KEYWORDS)", "Holiday"},        {"RTRIM('a  ')", "a"},             {"LEFT('abc', 2)", "ab"},
        {"RIGHT('abc', 2)", "bc"},            {"PADL('ab', 4)", "  ab"},         {"PADR('ab', 4, '*')", "ab**"},
        {"PADC('ab', 5)", " ab  "},           {"PROPER('hello wORLD')", "Hello World"},
        {"SPACE(3)", "   "},                  {"STRTRAN('a-b-c', '-', '+')", "a+b+c"},
        {"CHR(65)", "A"},                     {"SOUNDEX('Robert')", "R163"},     {"SOUNDEX('Tymczak')", "T522"},
        {"TYPE('PAGE')", "N"},                {"TYPE('KEYWORDS')", "C"},         {"TYPE('nonsense(')", "U"},
    };
    for (const auto& c : text) {
        const TlgValue v = eval(c.text);
        EXPECT_EQ(v.type, lgtype::Character) << c.text;
        EXPECT_EQ(v.text, c.want) << c.text;
    }
    // VAL reads a leading number and gives 0 when there is none. LEN of a field is its full width.
    // AT is 1-based with 0 for not found. INT truncates toward zero while FLOOR rounds down. MOD
    // takes the divisor's sign, so -7 mod 3 is 2. FIELDNO ignores case. DOW gives 1 for
    // 2024-01-28, a Sunday.
    const struct { const char* text; double want; } numbers[] = {
        {"VAL('  12.5abc')", 12.5}, {"VAL('x')", 0},          {"LEN('abc')", 3},       {"LEN(KEYWORDS)", 64},
        {"AT('b', 'abc')", 2},      {"ATC('B', 'abc')", 2},   {"AT('z', 'abc')", 0},   {"ASC('A')", 65},
        {"INT(-3.7)", -3},          {"FLOOR(-3.2)", -4},      {"CEILING(3.2)", 4},     {"MOD(7, 3)", 1},
        {"MOD(-7, 3)", 2},          {"RECNO()", 1},           {"FIELDNO('page')", 2},  {"DOW({2024-01-28})", 1},
    };
    for (const auto& c : numbers)
        EXPECT_DOUBLE_EQ(eval(c.text).number, c.want) << c.text;
    EXPECT_TRUE(eval("BETWEEN(PAGE, 1, 9)").logical);
    EXPECT_TRUE(eval("EMPTY(THUMB)").logical);
    EXPECT_FALSE(eval("DELETED()").logical);
    // CTOD parses the dashed form DTOC prints, so the result equals the stored DATUM.
    EXPECT_EQ(eval("CTOD('2024-01-31')").number, eval("DATUM").number);
    EXPECT_EQ(eval("DATE()").number, dbfvalue::today());
    // DESCEND maps each byte b to 255 - b, so ascending order on the result is descending order on
    // the input.
    EXPECT_EQ(eval("DESCEND('a')").text, std::string(1, char(255 - 'a')));
    EXPECT_EQ(eval("SPACE(999999999)").text.size(), 65535u); // bounded
    // The registry holds exactly 37 functions, so adding or removing one changes this count.
    EXPECT_EQ(TlgFunctionReg::instance().names().size(), 37u);
}

} // namespace

namespace {
TEST(ExprForeignTables, LowerCaseFieldNamesAreFound)
{
    // The constructor flags are true, false here, unlike the fixture's false, true.
    LGO_dBaseFld t(testDataDir() + "/dbase/r-spdata_eire.dbf", true, false);
    TlgExpHandler h(t.Resolver(), false, "towns > 0.1 .AND. .T.");
    // FieldList keeps the lower-case spelling, while NAMES below resolves despite being written in
    // upper case.
    EXPECT_EQ(h.FieldList(), "towns;");
    t.GotoRecord(1);
    EXPECT_EQ(TlgExpHandler(t.Resolver(), false, "TRIM(NAMES)").Evaluate().text, "Carlow");
}
} // namespace
