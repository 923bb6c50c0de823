// Parsing whole texts: constructs, values, checks and every diagnostic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "QxtTestSupport.h"
#include "keyword/QxtInternal.h"

namespace {

using qmtest::Parse;

// One input with everything it must produce. The dump and the diagnostics are compared as whole
// strings, so blanks, indentation and line ends in them count.
struct Case {
    const char* why;
    std::string input;
    // A construct with errors may still be returned without its bad values: ".UNITS XX" comes back
    // as a bare ".UNITS". One that lacks a required child is left out.
    std::string dump;  // every construct returned, dumped in order
    // Holds notices as well as errors: a line such as "The following keyword construct skipped due
    // to errors" belongs to the error before it.
    std::string diag;
    // Counts errors, not lines of text. ".RULE NO" without children gives two errors, one for each
    // missing child, and a notice that is not counted.
    int errors;
};

// clang-format off
const Case kCases[] = {
    {"blanks and comments only", "  ! only a comment\n\n\t! another", "", "", 0},
    {"words are upper-cased before lookup", ".units th\n", ".UNITS TH \n", "", 0},
    {"parentheses and commas separate like blanks", ".INTS ( 1, 2 )\n", ".INTS  ( 1 , 2 )\n", "", 0},
    {"blank-separated values", ".INTS 1 2\n", ".INTS  ( 1 , 2 )\n", "", 0},
    {"hexadecimal and octal integers", ".INTS 0x1F 010\n", ".INTS  ( 31 , 8 )\n", "", 0},
    {"08 is no integer but a decimal real", ".INTS 08 1 2\n", ".INTS  ( 1 , 2 )\n",
     "Error: Unexpected double <08>\n   in keyword <.INTS> at line # 1\n", 1},
    {"integers clamp at the 32-bit limits", ".INTS 99999999999 -99999999999\n",
     ".INTS  ( 2147483647 , -2147483648 )\n", "", 0},
    {"an integer is a real", ".SEVERE 5\n", ".SEVERE 5 \n", "", 0},
    {"a hexadecimal is no real; no values, no line end", ".SEVERE 0x10\n", ".SEVERE",
     "Error: Unexpected int <0X10>\n   in keyword <.SEVERE> at line # 1\n"
     "Error: Expected <1> arguments\n   in keyword <.SEVERE> above line # 1\n", 2},
    {"reals are dumped as %g", ".SEVERE 0.00001\n", ".SEVERE 1e-05 \n", "", 0},
    {"a word ends at a comment", ".UNITS MM!comment\n", ".UNITS MM \n", "", 0},
    {"an escaped quote stays in the string", ".NAME \"a\\\"b\"\n", ".NAME \"a\"b\" \n", "", 0},
    {"an empty string is an empty text", ".NAME \"\"\n", ".NAME \"\" \n", "", 0},
    {"CR LF counts lines as LF does", ".UNITS MM\r\n.UNITS XX\r\n", ".UNITS MM \n.UNITS",
     "Error: Bad constant value <XX>\n   in keyword <.UNITS> at line # 2\n"
     "Error: Expected <1> arguments\n   in keyword <.UNITS> above line # 2\n", 2},
    {"bytes 0x80-0xFE are blanks outside strings", ".UNITS\xA0MM\xFE\n.NAME \"\xE9\"", ".UNITS MM \n.NAME \"\xE9\" \n", "", 0},
    {"level 2 at the top is a bad hierarchy", "..SEVERE 1\n.UNITS MM\n", ".UNITS MM \n",
     "Error: Bad keyword hierarchy above line # 2\n   The following keyword construct was ignored:\n"
     "  ..SEVERE 1 \n\n", 1},
    {"a stray value skips to the next keyword", "5 6\n.UNITS MM\n", ".UNITS MM \n",
     "Error: Unknown keyword <5> at line # 1\n", 1},
    {"an undefined keyword", ".BOGUS 1 2\n.UNITS MM\n", ".UNITS MM \n",
     "Error: Unknown keyword <.BOGUS> at line # 1\n", 1},
    {"a string is never a keyword", "\"x\" .UNITS MM", ".UNITS MM \n",
     "Error: Unknown keyword <x> at line # 1\n", 1},
    {"a missing required child drops the construct", ".RULE YES\n..SEVERE 1\n.UNITS MM\n", ".UNITS MM \n",
     "Error: Required keyword <WARNING> does not exist\n   in keyword <.RULE> above line # 3\n"
     "   The following keyword construct skipped due to errors\n.RULE YES \n  ..SEVERE 1 \n\n", 1},
    {"each missing required child counts", ".RULE NO\n.UNITS MM\n", ".UNITS MM \n",
     "Error: Required keyword <SEVERE> does not exist\n   in keyword <.RULE> above line # 2\n"
     "Error: Required keyword <WARNING> does not exist\n   in keyword <.RULE> above line # 2\n"
     "   The following keyword construct skipped due to errors\n.RULE NO \n\n", 2},
    {"a duplicate is removed, repeated layers are kept",
     ".SIDE YES\n..LAYER 1\n...SEVERE 1\n...SEVERE 2\n..LAYER 1\n",
     ".SIDE YES \n  ..LAYER 1 \n    ...SEVERE 1 \n  ..LAYER 1 \n",
     "Error: Duplicate keyword <...SEVERE> not allowed\n   in keyword <..LAYER> above line # 6\n"
     "   The following keyword construct skipped due to errors\n    ...SEVERE 2 \n\n", 1},
    {"a child that is not allowed is dropped", ".SIDE YES\n..NAME \"x\"\n.UNITS MM\n",
     ".SIDE YES \n.UNITS MM \n", "Error: Keyword <..NAME> not allowed\n   in keyword <.SIDE> at line # 2\n", 1},
    {"a sibling that is not allowed names the parent", ".SIDE YES\n..LAYER 1\n..UNITS MM\n",
     ".SIDE YES \n  ..LAYER 1 \n", "Error: Keyword <..UNITS> not allowed\n   in keyword <.SIDE> at line # 3\n", 1},
    {"too few values", ".INTS\n.UNITS MM\n", ".INTS.UNITS MM \n",
     "Error: Expected <2> arguments\n   in keyword <.INTS> above line # 1\n", 1},
    {"too many values are dropped", ".UNITS MM IN\n", ".UNITS MM \n",
     "Error: Too many arguments <2>\n   in keyword <.UNITS> above line # 1\n", 1},
    {"too many strings are released", ".NAME \"a\" \"b\"\n", ".NAME \"a\" \n",
     "Error: Too many arguments <2>\n   in keyword <.NAME> above line # 1\n", 1},
    {"a count that is no multiple is cut", ".INTS 1 2 3\n", ".INTS  ( 1 , 2 )\n",
     "Error: Arguments <3> must be modulo <2>\n   in keyword <.INTS> above line # 1\n", 1},
    {"every error of a constant list", ".COLOR MM \"RED\" 5 1.5 FOO RED\n", ".COLOR RED \n",
     "Error: Constant <MM> not allowed\n   in keyword <.COLOR> at line # 1\n"
     "Error: Unexpected string <\"RED\">\n   in keyword <.COLOR> at line # 1\n"
     "Error: Unexpected int <5>\n   in keyword <.COLOR> at line # 1\n"
     "Error: Unexpected double <1.5>\n   n keyword <.COLOR> at line # 1\n"
     "Error: Bad constant value <FOO>\n   in keyword <.COLOR> at line # 1\n", 5},
    {"every error of an integer list", ".INTS \"s\" RED 1.5 12AB 1 2 ABC\n.UNITS MM\n",
     ".INTS  ( 1 , 2 )\n.UNITS MM \n",
     "Error: Unexpected string <\"s\">\n   in keyword <.INTS> at line # 1\n"
     "Error: Unexpected constant <RED>\n   in keyword <.INTS> at line # 1\n"
     "Error: Unexpected double <1.5>\n   in keyword <.INTS> at line # 1\n"
     "Error: Bad int value <12AB>\n   in keyword <.INTS> at line # 1\n"
     "Error: Unknown keyword <ABC> at line # 1\n", 5},
    {"every error of a real list", ".SEVERE \"s\" RED 0x10 1.5.5 2 1e999\n", ".SEVERE 2 \n",
     "Error: Unexpected string <\"s\">\n   in keyword <.SEVERE> at line # 1\n"
     "Error: Unexpected constant <RED>\n   in keyword <.SEVERE> at line # 1\n"
     "Error: Unexpected int <0X10>\n   in keyword <.SEVERE> at line # 1\n"
     "Error: Bad double value <1.5.5>\n   in keyword <.SEVERE> at line # 1\n"
     "Error: Bad double value <1E999>\n   in keyword <.SEVERE> at line # 1\n", 5},
    {"infinity and NaN are no reals", ".SEVERE 1 inf\n", ".SEVERE 1 \n",
     "Error: Unknown keyword <INF> at line # 1\n", 1},
    {"every error of a string list", ".NAME RED 5 1.5 \"ok\" WORD\n", ".NAME \"ok\" \n",
     "Error: Unexpected constant <RED>\n   in keyword <.NAME> at line # 1\n"
     "Error: Unexpected int <5>\n   in keyword <.NAME> at line # 1\n"
     "Error: Unexpected double <1.5>\n   in keyword <.NAME> at line # 1\n"
     "Error: Unknown keyword <WORD> at line # 1\n", 4},
    {"the rest of an ignored line is skipped", ".IGNORED anything 1 \"x\n.UNITS MM\n", ".IGNORED\n.UNITS MM \n", "", 0},
    {"an unknown value type skips its line", ".WEIRD rest of line\n.UNITS MM\n", ".WEIRD {UNKNOWN}\n.UNITS MM \n", "", 0},
    {"children in two runs are both kept", ".SIDE YES\n...LAYER 1\n..LAYER 2\n",
     ".SIDE YES \n    ...LAYER 1 \n  ..LAYER 2 \n", "", 0},
    {"a construct without values", ".NONE\n..NONE\n", ".NONE\n  ..NONE\n", "", 0},
    {"a quoted keyword after a construct is no child", ".NONE \"..NONE\"\n", ".NONE\n",
     "Error: Unknown keyword <..NONE> at line # 1\n", 1},
    {"an empty string pushed back is not lost", ".NONE \"\"\n.UNITS MM\n", ".NONE\n.UNITS MM \n",
     "Error: Unknown keyword <> at line # 1\n", 1},
    {"eight integers to a line", ".LIST 1 2 3 4 5 6 7 8 9 10\n",
     ".LIST  ( 1 , 2 , 3 , 4 , 5 , 6 , 7 , 8 )\n\t ( 9 , 10 )\n", "", 0},
    {"the end-of-input mark ends the scan in progress", ".UNITS MM\xFF.UNITS IN", ".UNITS MM \n.UNITS IN \n", "", 0},
    {"an alias parses as its target", ".ALIAS \"sev\" \".SEVERE\"\n.SEV 3\n",
     ".ALIAS  ( \"SEV\" , \".SEVERE\" )\n.SEV 3 \n", "", 0},
    {"an alias takes effect for the very next token", ".ALIAS \"foo\" \".severe\" .foo 1\n",
     ".ALIAS  ( \"FOO\" , \".SEVERE\" )\n.FOO 1 \n", "", 0},
    {"an alias to a keyword written without its dot", ".ALIAS \"x\" \"SEVERE\"\n",
     ".ALIAS  ( \"X\" , \"SEVERE\" )\n",
     "Error: Attempted alias to non-existent keyword <SEVERE>\n   in keyword <.ALIAS> above line # 2\n"
     "   The following keyword construct skipped due to errors\n.ALIAS  ( \"X\" , \"SEVERE\" )\n\n", 1},
    {"an alias of an existing keyword", ".ALIAS \".name\" \".SEVERE\"\n",
     ".ALIAS  ( \".NAME\" , \".SEVERE\" )\n",
     "Error: Attempted to alias an existing keyword <.NAME>\n   in keyword <.ALIAS> above line # 2\n"
     "   The following keyword construct skipped due to errors\n.ALIAS  ( \".NAME\" , \".SEVERE\" )\n\n", 1},
    {"a second identical alias adds and reports nothing",
     ".ALIAS \"SEV\" \".SEVERE\"\n.ALIAS \"SEV\" \".SEVERE\"\n.SEV 1\n",
     ".ALIAS  ( \"SEV\" , \".SEVERE\" )\n.ALIAS  ( \"SEV\" , \".SEVERE\" )\n.SEV 1 \n", "", 0},
};
// clang-format on

TEST(QxtParser, CasesGiveTheirConstructsAndDiagnostics) {
    for (const Case& c : kCases) {
        qmtest::ParseResult r = Parse(c.input);
        // Mistakes in the text do not change the status, which stays QXT_OK in the rows with
        // errors too. With a different status there is no result worth comparing, so the test
        // stops here.
        ASSERT_EQ(r.status, QXT_OK) << c.why;
        EXPECT_EQ(r.dump, c.dump) << c.why << "\ndiagnostics:\n" << r.diag;
        EXPECT_EQ(r.diag, c.diag) << c.why;
        EXPECT_EQ(r.errors, c.errors) << c.why << "\ndiagnostics:\n" << r.diag;
    }
}

// Walks the nodes by hand where most tests compare dumps. Children hang from child and siblings
// follow through next. The values array is untyped, and valueType tells what it holds: int32_t for
// constants, double for reals, char* for strings.
TEST(QxtParser, NodesCarryTheirFieldsAndValues) {
    const std::string text = ".RULE yes\n..SEVERE 0.5\n..WARNING 2\n..LAYER 3\n.NAME \"a\\tb\"\n";
    QxtParser p;
    // The parser is given a pointer and a length, not a string object, so text has to stay
    // unchanged until QxtClose.
    ASSERT_EQ(QxtOpenMemory(&p, "t", text.data(), text.size(), nullptr, qmtest::kTestKeywords,
                            qmtest::kTestConstants),
              QXT_OK);
    QxtNode* rule = QxtParseNext(&p, nullptr);
    ASSERT_NE(rule, nullptr);
    EXPECT_STREQ(rule->name, ".RULE");
    EXPECT_EQ(rule->id, qmtest::kRule);
    EXPECT_EQ(rule->valueType, QXT_TYPE_CONST);
    EXPECT_EQ(rule->level, 1);
    ASSERT_EQ(rule->count, 1);
    EXPECT_EQ(static_cast<int32_t*>(rule->values)[0], 1);
    // A top-level construct has no sibling here; the one after it, .NAME, comes from the next
    // QxtParseNext call.
    EXPECT_EQ(rule->next, nullptr);
    const QxtNode* c = rule->child;
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->name, "..SEVERE");
    EXPECT_EQ(c->level, 2);
    EXPECT_EQ(static_cast<double*>(c->values)[0], 0.5);
    ASSERT_NE(c->next, nullptr);
    // Children are linked in the order of the text, and the last one's next is null.
    EXPECT_EQ(c->next->id, qmtest::kWarning);
    ASSERT_NE(c->next->next, nullptr);
    EXPECT_EQ(c->next->next->id, qmtest::kLayer);
    EXPECT_EQ(c->next->next->next, nullptr);
    // One call releases the whole construct. The children go with it, so c must not be used from
    // here on.
    QxtFreeNode(&p, rule);

    QxtNode* name = QxtParseNext(&p, nullptr);
    ASSERT_NE(name, nullptr);
    // The text holds a backslash and a t, which the parser turns into one tab character inside the
    // string.
    EXPECT_STREQ(static_cast<char**>(name->values)[0], "a\tb");
    QxtFreeNode(&p, name);
    EXPECT_EQ(QxtParseNext(&p, nullptr), nullptr);
    EXPECT_EQ(p.errorCount, 0);
    QxtClose(&p);
}

TEST(QxtParser, NamesAreCutTo31Characters) {
    // The name has 41 characters with its dot and is cut to 31, the dot and 30 letters. The cut
    // must be the same where the alias is defined and where it is used, or the second line would
    // hold an unknown keyword.
    const std::string longName = "." + std::string(40, 'A');
    const std::string text = ".ALIAS \"" + longName + "\" \".SEVERE\"\n" + longName + " 1\n";
    QxtParser p;
    ASSERT_EQ(QxtOpenMemory(&p, "t", text.data(), text.size(), nullptr, qmtest::kTestKeywords,
                            qmtest::kTestConstants),
              QXT_OK);
    QxtNode* alias = QxtParseNext(&p, nullptr);
    ASSERT_NE(alias, nullptr);
    // Enters the new name; 0 means success. It has to run before the next QxtParseNext, which
    // looks up the word that follows.
    EXPECT_EQ(QxtApplyAlias(&p, alias), 0);
    // The construct can go once it is applied: the lookup below must still find the alias.
    QxtFreeNode(&p, alias);
    QxtNode* n = QxtParseNext(&p, nullptr);
    ASSERT_NE(n, nullptr);
    // The node keeps the name as written, apart from the cut, but carries the id of the target
    // .SEVERE.
    EXPECT_EQ(std::string(n->name), longName.substr(0, 31));
    EXPECT_EQ(n->id, qmtest::kSevere);
    qmtest::MemoryStream out;
    QxtDumpNode(&p, n, out.file());
    EXPECT_EQ(out.text(), longName.substr(0, 31) + " 1 \n");  // still finds its definition
    QxtFreeNode(&p, n);
    EXPECT_EQ(p.errorCount, 0);
    QxtClose(&p);
}

TEST(QxtParser, AConstantWithoutANameIsDumpedAsUnknown) {
    const std::string text = ".COLOR GREEN\n";
    QxtParser p;
    ASSERT_EQ(QxtOpenMemory(&p, "t", text.data(), text.size(), nullptr, qmtest::kTestKeywords,
                            qmtest::kTestConstants),
              QXT_OK);
    QxtNode* n = QxtParseNext(&p, nullptr);
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(n->count, 1);
    EXPECT_EQ(static_cast<int32_t*>(n->values)[0], 2);
    // The parser refuses constant names it does not know, so the test writes the nameless value 99
    // into the node itself. The dump then shows the number beside the placeholder.
    static_cast<int32_t*>(n->values)[0] = 99;
    qmtest::MemoryStream out;
    QxtDumpNode(&p, n, out.file());
    EXPECT_EQ(out.text(), ".COLOR {UNKNOWN}(99) \n");
    QxtFreeNode(&p, n);
    // Releasing a null node must do nothing, so callers need no check of their own.
    QxtFreeNode(&p, nullptr);
    QxtClose(&p);
}

// The line numbers a diagnostic names: "at line # N" the line of the token,
// "above line # N" the line before the one the parser had reached (0 when
// that was the first).
struct DiagnosticLine {
    bool above;
    int line;
};
// Finds each "line # " in the text and looks at the six characters before it: "above line # 3"
// gives {true, 3} and "at line # 3" gives {false, 3}.
std::vector<DiagnosticLine> DiagnosticLines(const std::string& diag) {
    std::vector<DiagnosticLine> lines;
    const std::string mark = "line # ";
    // In the loop body, at >= 6 is tested first because at is unsigned: for a mark near the start
    // of the text, at - 6 would wrap and compare would throw. atoi stops at the first character
    // that is no digit.
    for (size_t at = diag.find(mark); at != std::string::npos; at = diag.find(mark, at + 1))
        lines.push_back(
            {at >= 6 && diag.compare(at - 6, 6, "above ") == 0, std::atoi(diag.c_str() + at + mark.size())});
    return lines;
}

// Every prefix of a valid text is read without a crash or leak (the sanitizer
// build checks the memory). The constructs that end before the cut come back
// as the whole text gives them; a prefix cut between two constructs reads
// clean; a cut inside one may be reported, on the line of the cut.
TEST(QxtParser, EveryPrefixOfAValidTextKeepsWhatComesBeforeTheCut) {
    // Mixes things that a cut can split: a CR LF pair, a comment, escaped quotes, a string
    // continued after a backslash, three levels, value pairs and an ignored line.
    const std::string text =
        ".UNITS MM\r\n! comment\n.NAME \"a \\\"b\\\" \\\n  c\"\n.RULE YES\n..SEVERE 1.5\n..WARNING 2\n"
        "..LAYER 1\n...SEVERE 3\n.SIDE NO\n..LAYER 2\n...WARNING 4\n.INTS (1, 2) (3, 4)\n.IGNORED x\n";
    const qmtest::ParseResult whole = Parse(text);
    EXPECT_EQ(whole.errors, 0) << whole.diag;
    EXPECT_EQ(whole.dump,
              ".UNITS MM \n.NAME \"a \"b\" c\" \n.RULE YES \n  ..SEVERE 1.5 \n  ..WARNING 2 \n  ..LAYER 1 \n"
              "    ...SEVERE 3 \n.SIDE NO \n  ..LAYER 2 \n    ...WARNING 4 \n.INTS  ( 1 , 2 ) ( 3 , 4 "
              ")\n.IGNORED\n");

    // Where each top-level construct starts: a single dot at a line start.
    std::vector<size_t> starts;
    // A second dot marks a child, and the point within 1.5 does not stand at a line start, so
    // neither is taken. The bound on i + 1 keeps the look-ahead inside the text.
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '.' && (i == 0 || text[i - 1] == '\n') && text[i + 1] != '.') starts.push_back(i);
    // The end of the text counts as a start too, so the uncut text is checked like a cut between
    // two constructs.
    starts.push_back(text.size());

    std::string complete;  // the dump of the constructs before the current start
    size_t next = 0;       // the first start after the cut
    for (size_t n = 0; n <= text.size(); ++n) {
        // Moves on when the cut reaches a start. At n = 0 the first start, 0, is taken at once, so
        // next is at least 1 when starts[next - 1] is read below.
        while (next < starts.size() && starts[next] <= n) {
            complete = Parse(text.substr(0, starts[next])).dump;
            ++next;
        }
        const std::string prefix = text.substr(0, n);
        const qmtest::ParseResult r = Parse(prefix);
        EXPECT_EQ(r.status, QXT_OK) << n;
        // Only the beginning is compared; what the unfinished last construct yields is left open.
        // For a cut within .NAME, complete is the dump of .UNITS alone.
        EXPECT_EQ(r.dump.compare(0, complete.size(), complete), 0) << "cut at " << n << ":\n" << r.dump;
        // At such a cut nothing is unfinished, so no error is allowed and the dump must be a
        // leading part of the whole one.
        if (n == starts[next - 1]) {
            EXPECT_EQ(r.errors, 0) << "cut at " << n << ": " << r.diag;
            EXPECT_EQ(whole.dump.compare(0, r.dump.size(), r.dump), 0) << "cut at " << n << ":\n" << r.dump;
        }
        EXPECT_EQ(r.errors == 0, r.diag.empty()) << "cut at " << n << ": " << r.diag;
        const int lines = static_cast<int>(std::count(prefix.begin(), prefix.end(), '\n')) + 1;
        // What is wrong in a prefix of a valid text is the cut, on its last
        // line; "above" names that line or the one before it.
        for (const DiagnosticLine& d : DiagnosticLines(r.diag))
            EXPECT_TRUE(d.line == lines || (d.above && d.line == lines - 1))
                << "cut at " << n << " (line " << lines << "): " << r.diag;
    }
}

// A text of many megabytes is read as its parts are: the parser gives back
// the pages it has read, and nothing ahead of its position is lost, long
// comments and lines across those steps included.
TEST(QxtParser, AVeryLargeTextIsReadWhole) {
    const std::string construct = ".SIDE NO\n..LAYER 7\n...SEVERE 2.5\n...WARNING 1e-05\n";
    const std::string comment = "! " + std::string(300000, 'c') + "\n";
    std::string text;
    int constructs = 0, lines = 0;
    // Builds 12 MiB from the 50-byte construct, nearly 200000 copies, with a comment line of
    // 300003 bytes after every 20000 of them. lines is counted along for the final check.
    while (text.size() < (size_t{12} << 20)) {
        text += construct;
        lines += 4;
        if (++constructs % 20000 == 0) {
            text += comment;
            ++lines;
        }
    }
    // The mistake stands on the last line, so its number in the diagnostics shows whether the
    // lines of the entire text were counted, long comments included.
    text += ".UNITS XX\n";
    const qmtest::ParseResult r = Parse(text);
    const qmtest::ParseResult one = Parse(construct);
    ASSERT_EQ(one.constructs, 1);
    // The extra one is .UNITS, which is returned without a value. Its bad value and the missing
    // argument are the 2 errors.
    EXPECT_EQ(r.constructs, constructs + 1);
    EXPECT_EQ(r.errors, 2);
    EXPECT_EQ(r.diag, "Error: Bad constant value <XX>\n   in keyword <.UNITS> at line # " +
                          std::to_string(lines + 1) +
                          "\nError: Expected <1> arguments\n   in keyword <.UNITS> above line # " +
                          std::to_string(lines + 1) + "\n");
    std::string expected;
    for (int i = 0; i < constructs; ++i) expected += one.dump;
    EXPECT_TRUE(r.dump.compare(0, expected.size(), expected) == 0);
}

// Constructs belong to the caller: kept past QxtClose they stay whole, and
// they are released afterwards with or without the closed parser.
TEST(QxtParser, ConstructsOutliveTheirParser) {
    std::string text;
    // Each construct carries its index as its layer number, so that a damaged or swapped block can
    // be recognised later.
    for (int i = 0; i < 40000; ++i) text += ".SIDE NO\n..LAYER " + std::to_string(i) + "\n";
    QxtParser p;
    ASSERT_EQ(QxtOpenMemory(&p, "t", text.data(), text.size(), nullptr, qmtest::kTestKeywords,
                            qmtest::kTestConstants),
              QXT_OK);
    std::vector<QxtNode*> kept;
    while (QxtNode* n = QxtParseNext(&p, nullptr)) {
        // Every other one is released at once, so that released and held
        // blocks share their memory.
        const bool keep = kept.size() % 2 == 0;
        if (!keep) QxtFreeNode(&p, n);
        // A null keeps the place of a released construct, so position i in kept still matches
        // layer number i.
        kept.push_back(keep ? n : nullptr);
    }
    EXPECT_EQ(p.errorCount, 0);
    // Closes the parser while 20000 constructs are still held; from here on p is only handed to
    // QxtFreeNode.
    QxtClose(&p);
    ASSERT_EQ(kept.size(), 40000u);
    for (size_t i = 0; i < kept.size(); ++i) {
        if (!kept[i]) continue;
        ASSERT_NE(kept[i]->child, nullptr) << i;
        // The layer number must still be the construct's own index after the parser was closed and
        // the neighbours were released.
        EXPECT_EQ(static_cast<const int32_t*>(kept[i]->child->values)[0], static_cast<int32_t>(i)) << i;
        // The held ones have even indexes, so half go with the closed parser (0, 4, 8) and half
        // with null (2, 6, 10).
        QxtFreeNode(i % 4 == 0 ? &p : nullptr, kept[i]);
    }
}

// Constructs far larger than the parser's slabs, with values on the heap
// (an array grown past its room, texts) and parts dropped while they are
// read (duplicates), are released whole; the memory they leave is built
// into by the next ones, which read back intact, whether each is released
// at once, kept past the close, or released out of order.
namespace {

struct BigConstruct {
    int layers;
    std::string text;
};

BigConstruct BigSide(int index) {
    BigConstruct c{30000 + index, ".SIDE YES\n"};
    for (int i = 0; i < c.layers; ++i) {
        c.text += "..LAYER " + std::to_string(i) + "\n...SEVERE " + std::to_string(index) + ".5\n";
        if (i % 5000 == 7) c.text += "...SEVERE 1\n";       // a duplicate: dropped
        if (i % 9000 == 3) c.text += "...WARNING 1 2 3\n";  // too many: grown, then cut
    }
    return c;
}

// Checks construct `index` of the text BigSides makes.
void ExpectBigSide(const QxtNode* n, int index) {
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(n->id, qmtest::kSide);
    int layers = 0;
    for (const QxtNode* layer = n->child; layer; layer = layer->next, ++layers) {
        ASSERT_EQ(static_cast<const int32_t*>(layer->values)[0], layers) << index;
        ASSERT_NE(layer->child, nullptr);
        ASSERT_EQ(static_cast<const double*>(layer->child->values)[0], index + 0.5) << index;
        const int children = layer->child->next ? 2 : 1;
        ASSERT_EQ(children, layers % 9000 == 3 ? 2 : 1) << index << " " << layers;
    }
    EXPECT_EQ(layers, 30000 + index);
}

std::string BigSides(int count, int& errors) {
    std::string text;
    errors = 0;
    for (int i = 0; i < count; ++i) {
        BigConstruct c = BigSide(i);
        text += c.text + ".NAME \"between " + std::to_string(i) + "\"\n";
        errors += (c.layers + 4999 - 7) / 5000 + (c.layers + 8999 - 3) / 9000;
    }
    return text;
}

}  // namespace

TEST(QxtParser, LargeConstructsAreReleasedWhole) {
    int errors = 0;
    const std::string text = BigSides(4, errors);
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept past the close" : "released at once");
        QxtParser p;
        ASSERT_EQ(QxtOpenMemory(&p, "t", text.data(), text.size(), nullptr, qmtest::kTestKeywords,
                                qmtest::kTestConstants),
                  QXT_OK);
        std::vector<QxtNode*> kept;
        int index = 0;
        while (QxtNode* n = QxtParseNext(&p, nullptr)) {
            if (n->id == qmtest::kName) {
                EXPECT_STREQ(static_cast<char**>(n->values)[0],
                             ("between " + std::to_string(index++)).c_str());
                QxtFreeNode(&p, n);
                continue;
            }
            ExpectBigSide(n, index);
            if (keep)
                kept.push_back(n);
            else
                QxtFreeNode(&p, n);
        }
        EXPECT_EQ(index, 4);
        EXPECT_EQ(p.errorCount, errors);
        if (keep) {
            ASSERT_EQ(kept.size(), 4u);
            // The second first (its slabs are shared with its neighbours),
            // one through the parser while it is open, the rest after.
            QxtFreeNode(&p, kept[1]);
            ExpectBigSide(kept[0], 0);
            ExpectBigSide(kept[2], 2);
            QxtClose(&p);
            ExpectBigSide(kept[3], 3);
            QxtFreeNode(nullptr, kept[3]);
            ExpectBigSide(kept[0], 0);
            QxtFreeNode(&p, kept[0]);
            ExpectBigSide(kept[2], 2);
            QxtFreeNode(nullptr, kept[2]);
        }
        QxtClose(&p);
    }
}

// The slabs a closed parser leaves are kept, a few per thread, for the next
// one: constructs still held from the first parser stay whole while the
// second builds into the kept memory, and the thread keeps no more than a
// few slabs however large the texts were.
TEST(QxtParser, KeptSlabsHoldNoConstructStillInUse) {
    int errors = 0;
    const std::string text = BigSides(4, errors);
    std::vector<QxtNode*> held;
    QxtParser first;
    ASSERT_EQ(QxtOpenMemory(&first, "first", text.data(), text.size(), nullptr, qmtest::kTestKeywords,
                            qmtest::kTestConstants),
              QXT_OK);
    while (QxtNode* n = QxtParseNext(&first, nullptr)) {
        if (n->id == qmtest::kSide)
            held.push_back(n);
        else
            QxtFreeNode(&first, n);
    }
    QxtClose(&first);
    ASSERT_EQ(held.size(), 4u);
    // Every other one goes: its slabs are kept, those it shares are not.
    QxtFreeNode(nullptr, held[1]);
    QxtFreeNode(nullptr, held[3]);
    EXPECT_LE(qm::QxtKeptSlabCount(), 4);
    for (int round = 0; round < 2; ++round) {
        QxtParser next;
        ASSERT_EQ(QxtOpenMemory(&next, "next", text.data(), text.size(), nullptr, qmtest::kTestKeywords,
                                qmtest::kTestConstants),
                  QXT_OK);
        int index = 0;
        while (QxtNode* n = QxtParseNext(&next, nullptr)) {
            if (n->id == qmtest::kSide) ExpectBigSide(n, index++);
            QxtFreeNode(&next, n);
        }
        EXPECT_EQ(next.errorCount, errors);
        QxtClose(&next);
        ExpectBigSide(held[0], 0);
        ExpectBigSide(held[2], 2);
        EXPECT_LE(qm::QxtKeptSlabCount(), 4);
    }
    QxtFreeNode(nullptr, held[0]);
    QxtFreeNode(nullptr, held[2]);
    EXPECT_LE(qm::QxtKeptSlabCount(), 4);
}

// A caller that hands the parser a parent: a construct dropped for a missing
// required child gives back the siblings read after it, which stay whole
// and are released with the returned node.
TEST(QxtParser, SiblingsOfADroppedConstructAreReturnedWhole) {
    enum : int32_t { kParent = 1, kItem, kValue };
    static const int32_t kItems[] = {kItem, 0};
    static const int32_t kValues[] = {kValue, 0};
    static const QXT_KEYWORD_DEF kKeywords[] = {
        {"ITEM", kItem, QXT_TYPE_INT, QXT_FLAG_REPEAT, 1, nullptr, kValues, nullptr},
        {"PARENT", kParent, QXT_TYPE_NONE, 0, 0, nullptr, nullptr, kItems},
        {"VALUE", kValue, QXT_TYPE_STRING, 0, 1, nullptr, nullptr, nullptr},
        {nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr},
    };
    static const QXT_CONST_DEF kConstants[] = {{nullptr, 0}};
    const std::string parentText = ".PARENT\n";
    const std::string text =
        parentText + "..ITEM 1\n..ITEM 2\n...VALUE \"two\"\n..ITEM 3\n...VALUE \"three\"\n";
    qmtest::MemoryStream diag;
    QxtParser p;
    ASSERT_EQ(QxtOpenMemory(&p, "t", text.data(), text.size(), diag.file(), kKeywords, kConstants), QXT_OK);
    // The parent alone: the scanner is stopped before the items by a
    // parser of the parent's line only.
    QxtParser q;
    ASSERT_EQ(QxtOpenMemory(&q, "t", parentText.data(), parentText.size(), nullptr, kKeywords, kConstants),
              QXT_OK);
    QxtNode* parent = QxtParseNext(&q, nullptr);
    ASSERT_NE(parent, nullptr);
    p.readPos += parentText.size();
    p.line = 2;
    QxtNode* items = QxtParseNext(&p, parent);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(p.errorCount, 1);
    EXPECT_NE(diag.text().find("Error: Required keyword <VALUE> does not exist"), std::string::npos);
    EXPECT_EQ(static_cast<const int32_t*>(items->values)[0], 2);
    ASSERT_NE(items->child, nullptr);
    EXPECT_STREQ(static_cast<char**>(items->child->values)[0], "two");
    ASSERT_NE(items->next, nullptr);
    EXPECT_EQ(static_cast<const int32_t*>(items->next->values)[0], 3);
    EXPECT_STREQ(static_cast<char**>(items->next->child->values)[0], "three");
    EXPECT_EQ(items->next->next, nullptr);
    QxtFreeNode(&p, items);
    EXPECT_EQ(QxtParseNext(&p, nullptr), nullptr);
    QxtFreeNode(&q, parent);
    QxtClose(&q);
    QxtClose(&p);
}

// Deep nesting and long runs of bad constructs must not exhaust the stack.
TEST(QxtParser, DeepAndLongInputsAreRead) {
    std::string deep;
    // Each line has one dot more than the line before and so becomes its child: one construct,
    // 3999 levels deep.
    for (int level = 1; level < 4000; ++level) deep += std::string(level, '.') + "NONE\n";
    qmtest::ParseResult r = Parse(deep);
    EXPECT_EQ(r.constructs, 1);
    EXPECT_EQ(r.errors, 0);

    std::string bad;
    // Each .RULE lacks both required children, which makes 2 errors apiece and 400000 in all. None
    // is returned, so a single QxtParseNext call has to get past all of them; one nested call for
    // each could use up the stack.
    for (int i = 0; i < 200000; ++i) bad += ".RULE YES\n";
    r = Parse(bad);
    EXPECT_EQ(r.constructs, 0);
    EXPECT_EQ(r.errors, 400000);
}

}  // namespace
