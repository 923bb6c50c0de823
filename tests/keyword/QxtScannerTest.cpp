// The scanner, unescaping, and opening the input.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "QxtTestSupport.h"
#include "env/TempTree.h"
#include "keyword/QxtInternal.h"

namespace {

// The kinds are the scanner's raw codes: in the tables below 0 is a word, 2 a quoted string, and
// 3, 4 and 5 are the opening parenthesis, the closing one and the comma. The defaulted comparison
// takes in all three fields, so a wrong line number fails a case just as a wrong text does.
struct Token {
    int kind;
    std::string text;
    int line;  // the line after the token was scanned
    bool operator==(const Token&) const = default;
};

// Drives QxtScanToken directly until it returns the end token, so no keyword is looked up and no
// construct is built. The two pointers are optional outputs: the error count is copied before the
// close, the diagnostic text after it.
std::vector<Token> Scan(const std::string& text, int* errors = nullptr, std::string* diag = nullptr) {
    qmtest::MemoryStream out;
    QxtParser p;
    // An ASSERT macro needs a function that returns void, and this one returns a vector. A failed
    // open is therefore only recorded here, and the code goes on.
    EXPECT_EQ(QxtOpenMemory(&p, "t", text.data(), text.size(), out.file(), qmtest::kTestKeywords,
                            qmtest::kTestConstants),
              QXT_OK);
    std::vector<Token> tokens;
    char token[QXT_TOKEN_SIZE];
    // A 0xFF byte closes the token being read without ending this loop: "a\xFFb" yields A, then B.
    // Where no token has begun, the same byte is returned as the end token, and the loop stops
    // there even if text follows.
    for (int kind; (kind = QxtScanToken(&p, ".KW", token)) != QXT_TOK_END;)
        tokens.push_back({kind, token, p.line});
    if (errors) *errors = p.errorCount;
    QxtClose(&p);
    if (diag) *diag = out.text();
    return tokens;
}

// GoogleTest finds this operator through the type's namespace and prints a failed comparison as,
// for example, 0:AB@1 instead of a dump of bytes.
std::ostream& operator<<(std::ostream& os, const Token& t) {
    return os << t.kind << ":" << t.text << "@" << t.line;
}

TEST(QxtScanner, Tokens) {
    struct Case {
        const char* why;
        // A std::string and not a char pointer, because one input contains a NUL. That case passes
        // the length 3 explicitly, as a conversion from the bare literal would stop after the "a".
        std::string input;
        std::vector<Token> tokens;
    };
    const Case cases[] = {
        {"words upper-cased, punctuation",
         "ab(c,d)",
         {{0, "AB", 1}, {3, "(", 1}, {0, "C", 1}, {5, ",", 1}, {0, "D", 1}, {4, ")", 1}}},
        {"a comment ends a word", "a!b c\nd", {{0, "A", 1}, {0, "D", 2}}},
        {"quotes inside a word are ordinary", "a\"b \"x y\"", {{0, "A\"B", 1}, {2, "x y", 1}}},
        {"CR LF reads as LF; one CR only", "a\r\nb\r\rc", {{0, "A", 1}, {0, "B", 2}, {0, "C", 2}}},
        {"escapes stay in the token", "\"a\\\"b\\\\\" c", {{2, "a\\\"b\\\\", 1}, {0, "C", 1}}},
        {"a continuation drops backslash, line end and blanks", "\"ab\\\n   cd\"", {{2, "abcd", 2}}},
        {"other line feeds stay in a string, line unchanged", "\"a\nb\" c", {{2, "a\nb", 1}, {0, "C", 1}}},
        {"an unterminated string ends with the text", "\"abc", {{2, "abc", 1}}},
        {"0xFF ends the scan in progress; reading resumes after it",
         "a\xFF"
         "b \"c\xFF"
         "d",
         {{0, "A", 1}, {0, "B", 1}, {2, "c", 1}, {0, "D", 1}}},
        {"0x80-0xFE are blanks outside strings only",
         "a\x80\xFE"
         "b \"\x80\"",
         {{0, "A", 1}, {0, "B", 1}, {2, "\x80", 1}}},
        {"NUL is a blank", std::string("a\0b", 3), {{0, "A", 1}, {0, "B", 1}}},
        {"a comment at the end counts its line", "a ! c", {{0, "A", 1}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Scan(c.input), c.tokens) << c.why;
    // A mark alone is an end of input; the scanner then resumes after it.
    EXPECT_TRUE(Scan("\xFF").empty());
}

// The token buffer has 4096 bytes, one of them for the terminating NUL. A run of 5000 characters
// therefore arrives as two tokens of 4095 and 905, which add up to 5000 again, and the split is
// counted as one error.
TEST(QxtScanner, AnOverlongTokenLosesNothing) {
    // Without a quote the run is scanned as a word. With one it is a string that is not closed, so
    // its second piece ends with the text.
    for (const std::string& quote : {std::string(), std::string("\"")}) {
        int errors = 0;
        std::string diag;
        std::vector<Token> t = Scan("\n" + quote + std::string(5000, 'x'), &errors, &diag);
        // Must stop the test on failure, as t[0] and t[1] are read next.
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[0].kind, quote.empty() ? QXT_TOK_WORD : QXT_TOK_STRING);
        EXPECT_EQ(t[0].text.size(), 4095u);
        EXPECT_EQ(t[1].text.size(), 905u);
        EXPECT_EQ(errors, 1);
        EXPECT_EQ(diag,
                  "Error: Exceeded buffer size of 4096 reading qxt.\n   in keyword <.KW> above line # 1\n");
    }
    // At the top level the token itself is named.
    qmtest::ParseResult r = qmtest::Parse("\n." + std::string(5000, 'A'));
    // The token in the message is cut short: of the 5000 letters only the first 30 appear after
    // the dot.
    const std::string expected = "Error: Exceeded buffer size of 4096 reading qxt.\n   in keyword <." +
                                 std::string(30, 'A') + "> above line # 1\n";
    // Only the start of the diagnostics is compared, so messages that the rest of the overlong
    // name may cause do not matter here.
    EXPECT_EQ(r.diag.substr(0, expected.size()), expected);
}

// QxtPushBack is given the text but not its kind, so the parser has to remember the kind by
// itself. An empty string is the hard case: its text alone looks the same as having nothing pushed
// back.
TEST(QxtScanner, PushedBackTokensComeBackWithTheirKind) {
    const std::string text = "\"\" b";
    QxtParser p;
    ASSERT_EQ(QxtOpenMemory(&p, "t", text.data(), text.size(), nullptr, qmtest::kTestKeywords,
                            qmtest::kTestConstants),
              QXT_OK);
    char token[QXT_TOKEN_SIZE];
    EXPECT_EQ(QxtScanToken(&p, nullptr, token), QXT_TOK_STRING);
    QxtPushBack(&p, token);
    EXPECT_EQ(QxtScanToken(&p, nullptr, token), QXT_TOK_STRING);  // an empty token too
    EXPECT_STREQ(token, "");
    // The pushed-back token is handed out once. After it the scanner goes on in the text where it
    // had stopped, with the word B and then the end.
    EXPECT_EQ(QxtScanToken(&p, nullptr, token), QXT_TOK_WORD);
    EXPECT_EQ(QxtScanToken(&p, nullptr, token), QXT_TOK_END);
    QxtClose(&p);
}

// The inputs have the form in which the scanner leaves string tokens, with the escapes still in
// them. For the octal cases, 101 is 65, the letter A, and 60 is 48, the digit 0. In "\1018" the
// number ends before the 8, which is no octal digit, and 777 is 511 or 0x1FF, of which 0xFF
// remains.
TEST(QxtScanner, Unescape) {
    const std::pair<std::string, std::string> cases[] = {
        {"a\\\"b\\'c\\\\d", "a\"b'c\\d"},
        {"\\b\\f\\n\\r\\t\\v", "\b\f\n\r\t\v"},
        {"\\101\\60x", "A0x"},  // octal: every digit 0-7 that follows
        {"\\1018", "A8"},
        {"\\777", "\xFF"},     // only the low byte of the number
        {"a\\\n  \tb", "ab"},  // line feed and the blanks after it
        {"a\\qb", "ab"},       // any other character: both dropped
        {"ab\\", "ab"},        // a backslash at the end
        {"plain \xE9", "plain \xE9"},
    };
    for (const auto& [in, out] : cases) {
        char* s = QxtUnescape(in.c_str());
        // Building a std::string from a null pointer is undefined, so a failed allocation has to
        // end the test here. The result belongs to the caller, who returns it through QxtFree.
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(std::string(s), out) << in;
        QxtFree(s);
    }
}

TEST(QxtOpen, FileFailuresAreReportedWithTheirStatus) {
    qm::test::TempTree tree;
    const std::string dir = tree.Root();
    struct Case {
        std::string path;
        std::string diag;
    };
    const Case cases[] = {
        {dir + "/no-such-file.dfm", "\nError: on opening parser input file (" + dir +
                                        "/no-such-file.dfm) for reading.\n"
                                        "(check for a file or directory permission problem)\n\n"},
        // Neither a folder nor a named pipe nor a device is read: opening the
        // pipe would wait for a writer, reading the device would never end.
        {dir, "\nError: parser input file (" + dir +
                  ") is not a regular file.\n(a named pipe, a device or a folder cannot be read)\n\n"},
        {dir + "/qxt-pipe", "\nError: parser input file (" + dir +
                                "/qxt-pipe) is not a regular file.\n(a named pipe, a device or a folder "
                                "cannot be read)\n\n"},
        {"/dev/zero",
         "\nError: parser input file (/dev/zero) is not a regular file.\n(a named pipe, a device or a "
         "folder cannot be read)\n\n"},
    };
    ::unlink((dir + "/qxt-pipe").c_str());
    // mkfifo fails if the name exists, hence the unlink before it. Without the pipe its case would
    // meet a missing file and get the other message.
    ASSERT_EQ(::mkfifo((dir + "/qxt-pipe").c_str(), 0644), 0);
    alarm(60);  // an open that waits for the pipe's writer ends the test here
    for (const Case& c : cases) {
        qmtest::MemoryStream diag;
        QxtParser p;
        EXPECT_EQ(QxtOpen(&p, c.path.c_str(), diag.file(), qmtest::kTestKeywords, qmtest::kTestConstants),
                  QXT_ERR_FILE);
        EXPECT_EQ(diag.text(), c.diag);
        // A parser whose open failed must still answer a parse call, with null, and must accept
        // the close that follows.
        EXPECT_EQ(QxtParseNext(&p, nullptr), nullptr);
        QxtClose(&p);
        EXPECT_EQ(p.input, nullptr);
    }
    // Cancels the pending alarm. Left running, its signal would end the whole process during some
    // later test.
    alarm(0);
    ::unlink((dir + "/qxt-pipe").c_str());
}

// A text saved in a wide encoding is refused by its byte-order mark, which
// names the encoding; the scanner would take its 0xFF for the end of the
// input and read an empty file. A UTF-8 mark is passed over.
TEST(QxtOpen, ByteOrderMarks) {
    qm::test::TempTree tree;
    const std::string path = tree.Path("qxt-bom.dfm");
    const std::string body = ".UNITS MM\r\n";
    struct Case {
        std::string mark;
        const char* encoding;  // nullptr: read
        size_t comment;        // a comment line of this many bytes after the body: a large text
    };
    // Marks that contain NUL bytes are given with their length. FF FE is also the beginning of FF
    // FE 00 00, so the longer mark has to be tried first, or the UTF-32 LE case would be reported
    // as UTF-16 LE. The body stays plain one-byte text throughout: the mark alone decides. The
    // large cases add 9 * 1048576 = 9437184 bytes.
    const Case cases[] = {
        {std::string("\xFF\xFE", 2), "UTF-16 LE", 0},
        {std::string("\xFE\xFF", 2), "UTF-16 BE", 0},
        {std::string("\xFF\xFE\0\0", 4), "UTF-32 LE", 0},
        {std::string("\0\0\xFE\xFF", 4), "UTF-32 BE", 0},
        {"\xEF\xBB\xBF", nullptr, 0},
        {"", nullptr, 0},
        {std::string("\xFF\xFE", 2), "UTF-16 LE", size_t{9} << 20},
        {"\xEF\xBB\xBF", nullptr, size_t{9} << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding ? c.encoding : "read");
        std::string text = c.mark + body;
        // The "!" makes the added bytes a comment, so the text still holds a single construct
        // whatever its size.
        if (c.comment) text.append("!").append(c.comment, 'x').append("\n");
        // Binary mode keeps the mark and the CR LF as they are. The unnamed stream is destroyed at
        // the end of this statement, which flushes and closes the file before QxtOpen reads it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        // Both ways of opening must give the same result for the same bytes.
        for (bool fromMemory : {false, true}) {
            qmtest::MemoryStream diag;
            QxtParser p;
            const int status = fromMemory ? QxtOpenMemory(&p, "mem", text.data(), text.size(), diag.file(),
                                                          qmtest::kTestKeywords, qmtest::kTestConstants)
                                          : QxtOpen(&p, path.c_str(), diag.file(), qmtest::kTestKeywords,
                                                    qmtest::kTestConstants);
            if (c.encoding) {
                EXPECT_EQ(status, QXT_ERR_ENCODING);
                ASSERT_NE(p.encoding, nullptr);
                EXPECT_STREQ(p.encoding, c.encoding);
                EXPECT_NE(diag.text().find(std::string("is ") + c.encoding + " text."), std::string::npos)
                    << diag.text();
                EXPECT_EQ(QxtParseNext(&p, nullptr), nullptr);
            } else {
                ASSERT_EQ(status, QXT_OK) << diag.text();
                QxtNode* n = QxtParseNext(&p, nullptr);
                ASSERT_NE(n, nullptr);
                EXPECT_EQ(p.errorCount, 0) << diag.text();
                QxtFreeNode(&p, n);
            }
            QxtClose(&p);
        }
    }
    std::remove(path.c_str());
}

// A text in memory is read where it is: the parser never reads a byte past
// its end, wherever it stops (inside a word, a string, a number, a comment,
// a CR LF, a byte-order mark). Each cut of the text is put against a page
// the process may not read, and must parse as a copy of it does.
TEST(QxtOpenMemory, ReadsNoByteBeyondTheText) {
    const std::string text =
        "\xEF\xBB\xBF.UNITS MM\r\n! comment\n.NAME \"a \\\"b\\\" \\\n  c\"\n.RULE YES\n..SEVERE 1.5e-3\n"
        "..WARNING 2\n..LAYER 1\n...SEVERE 3\n.SIDE NO\n..LAYER 2\n...WARNING 4\n.INTS (1, 2) (3, 4)\n"
        ".IGNORED x\n.NAME " +
        std::string(70, 'W') + "\r\n.LIST 12345678901234567890 -7\r\n.NAME \"open";
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t room = (text.size() + page - 1) / page * page;
    void* map = mmap(nullptr, room + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    char* const guard = static_cast<char*>(map) + room;
    ASSERT_EQ(mprotect(guard, page, PROT_NONE), 0);
    for (size_t n = 0; n <= text.size(); ++n) {
        char* const at = guard - n;
        std::memcpy(at, text.data(), n);
        const qmtest::ParseResult placed = qmtest::Parse(std::string_view(at, n));
        const qmtest::ParseResult copied = qmtest::Parse(text.substr(0, n));
        ASSERT_EQ(placed.diag, copied.diag) << n;
        ASSERT_EQ(placed.dump, copied.dump) << n;
        ASSERT_EQ(placed.errors, copied.errors) << n;
    }
    munmap(map, room + page);
}

// A default-constructed QxtParser must already count as closed, with null pointers that the parse
// call and the close can test.
TEST(QxtOpen, CloseIsSafeOnAParserNeverOpened) {
    QxtParser p;
    EXPECT_EQ(QxtParseNext(&p, nullptr), nullptr);
    QxtClose(&p);
    EXPECT_EQ(p.keywordTree, nullptr);
}

TEST(QxtOpen, AFileIsReadWhole) {
    qm::test::TempTree tree;
    const std::string path = tree.Path("qxt-open.dfm");
    std::ofstream(path, std::ios::binary) << ".UNITS MM\r\n.NAME \"x\"\r\n";
    QxtParser p;
    ASSERT_EQ(QxtOpen(&p, path.c_str(), nullptr, qmtest::kTestKeywords, qmtest::kTestConstants), QXT_OK);
    EXPECT_NE(p.input, nullptr);  // stays open until the close
    int constructs = 0;
    // Null ends the loop at the end of the text but is also what a parser without input returns,
    // so the construct count and the error count are both checked afterwards.
    while (QxtNode* n = QxtParseNext(&p, nullptr)) {
        ++constructs;
        QxtFreeNode(&p, n);
    }
    EXPECT_EQ(constructs, 2);
    EXPECT_EQ(p.errorCount, 0);
    QxtClose(&p);
    std::remove(path.c_str());
}

// Every allocation of an open may fail; each failure gives its status and
// message, and the close releases whatever was built.
TEST(QxtOpen, OutOfMemory) {
    qm::test::TempTree tree;
    const std::string path = tree.Path("qxt-oom.dfm");
    std::ofstream(path, std::ios::binary) << ".UNITS MM\n";
    struct Case {
        long successes;
        std::string first;
    };
    // These are the row counts of kTestKeywords and kTestConstants without their terminators and
    // must follow any change to those tables. One node is allocated per row: with 14 successes the
    // first constant fails, with 14 + 7 = 21 the scanner's memory does, and two allocations later,
    // at 23, the memory for the input file.
    const size_t keywords = 14, constants = 7;
    const Case cases[] = {
        {0, "\nError: while initializing the keyword lookup tree for the QXT_KEYWORD_DEF table.\n"},
        {keywords, "\nError: while initializing the keyword lookup tree for the QXT_CONST_DEF table.\n"},
        {keywords + constants, "\nError: on allocating memory for token scanner.\n"},
        {keywords + constants + 2, "\nError: on allocating memory for parser input file (" + path + ").\n"},
    };
    for (const Case& c : cases) {
        qmtest::MemoryStream diag;
        QxtParser p;
        // A limit of n lets n allocations succeed and makes the next one fail; -1 lifts it. It is
        // lifted right after the open, so that it cannot affect the close or the next case.
        qm::QxtSetAllocationLimit(c.successes);
        int status = QxtOpen(&p, path.c_str(), diag.file(), qmtest::kTestKeywords, qmtest::kTestConstants);
        qm::QxtSetAllocationLimit(-1);
        EXPECT_EQ(status, QXT_ERR_MEMORY) << c.successes;
        EXPECT_EQ(diag.text(), c.first + "(check for sufficient memory on system)\n\n");
        QxtClose(&p);
    }
    std::remove(path.c_str());
}

// Out of memory while parsing is reported, so the file is never taken as clean.
TEST(QxtOpen, OutOfMemoryWhileParsingIsAnError) {
    const std::string text = ".LIST 1 2 3\n.NAME \"x\"\n";
    // Each round lets one more allocation succeed, which moves the failure step by step through
    // the parsing of the two constructs.
    for (long successes = 0; successes < 8; ++successes) {
        QxtParser p;
        qmtest::MemoryStream diag;
        ASSERT_EQ(QxtOpenMemory(&p, "t", text.data(), text.size(), diag.file(), qmtest::kTestKeywords,
                                qmtest::kTestConstants),
                  QXT_OK);
        // Set only after the open has succeeded, so that the failure falls into parsing.
        qm::QxtSetAllocationLimit(successes);
        int constructs = 0;
        while (QxtNode* n = QxtParseNext(&p, nullptr)) {
            ++constructs;
            QxtFreeNode(&p, n);
        }
        qm::QxtSetAllocationLimit(-1);
        // A round may end in two ways: both constructs and no error, or at least one counted
        // error. The last check ties the message to this: it must be absent exactly when the round
        // was complete.
        const bool complete = constructs == 2 && p.errorCount == 0;
        EXPECT_TRUE(complete || p.errorCount > 0) << successes;
        EXPECT_EQ(complete, diag.text().find("Error: Out of memory") == std::string::npos) << diag.text();
        QxtClose(&p);
    }
}

}  // namespace
