/*
 * Checks a string type that reads lengths, doubles, integers and file names from text and writes
 * lengths and doubles back. A length passes between a text in a design unit and a 32-bit count of
 * base units, and one test sends many counts out and back. Refused input must leave the caller's
 * variable untouched, so the loops preset it to a value that a write would change. Two guard
 * classes swap the process-wide message service and locale, and their destructors put the old ones
 * back.
 */
#include "host/CVarnex.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "platform/msgbox/MessageBox.h"
#include "res/Strings.h"
#include "units/NumberText.h"

namespace {

// Records every box instead of showing it.
class RecordingMessages : public qm::IMessageService {
public:
    struct Box {
        qm::eMsgKind kind;
        std::string text;
    };
    // Installs this object and keeps the service it replaced for the destructor. Instances must
    // end in the reverse order of their creation, or an outer service would be lost.
    RecordingMessages() : previous_(qm::SetMessageService(this)) {}
    ~RecordingMessages() override { qm::SetMessageService(previous_); }
    int Show(qm::eMsgKind kind, const std::string& text, const std::string&) override {
        boxes.push_back({kind, text});
        return qm::kMsgOk;
    }
    std::vector<Box> boxes;

private:
    qm::IMessageService* previous_;
};

// Switches the process locale to one with a decimal comma for one test.
class GermanLocale {
public:
    // A null locale name only asks for the current setting. The answer is copied into a string
    // because the setlocale call on the next line may overwrite the buffer it points to.
    GermanLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
        // setlocale returns null and changes nothing when the locale is not installed; active()
        // reports this so that the test can skip.
        active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~GermanLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    bool active() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};

// Asks for no message. The result is 1 for a length and 0 for a refusal, and count is written only
// on success.
int Interpret(const char* text, eDesignUnits units, eBaseUnits base, int& count) {
    return CVarnex(text).InterpretAsLinearMeasure(count, units, base, 0, 0, kCVarnexDomainLinear);
}

TEST(CVarnexTest, IsAStringBothWays) {
    CVarnex v("0.127");
    std::string s = v;
    const char* p = v;
    EXPECT_EQ(s, "0.127");
    EXPECT_STREQ(p, "0.127");
    v = std::string("5");
    EXPECT_EQ(v, "5");
    // The cast selects the pointer assignment. A null pointer must give an empty string, which
    // std::string itself does not allow.
    v = static_cast<const char*>(nullptr);
    EXPECT_TRUE(v.empty());
    CVarnex w = s + "mm";
    EXPECT_EQ(w, "0.127mm");
}

// One inch is 25.4 mm and one thou 25400 nm, so 5 th is 127000 in nanometres but 12700 in a job
// that counts tens of nanometres. A suffix in the text wins over the job's unit. The last row,
// 84.54 in, gives 2147316000, just below the 32-bit limit of 2147483647.
TEST(CVarnexTest, ReadsLengthTexts) {
    struct Case {
        const char* text;
        eDesignUnits units;
        eBaseUnits base;
        int count;
        const char* why;
    } cases[] = {
        {"0.127", kDesUnitMM, kBaseUnitNanometer, 127000, "plain decimal"},
        {"  5 ", kDesUnitTh, kBaseUnitNanometer, 127000, "blanks around the number"},
        {"\t-5", kDesUnitTh, kBaseUnitTenNanometers, -12700, "tab and sign"},
        {"+.5", kDesUnitMM, kBaseUnitNanometer, 500000, "plus sign, no whole part"},
        {"5.", kDesUnitTh, kBaseUnitNanometer, 127000, "no decimals after the point"},
        {"1.27e-1", kDesUnitMM, kBaseUnitNanometer, 127000, "exponent"},
        {"5e+0", kDesUnitTh, kBaseUnitNanometer, 127000, "signed exponent"},
        {"0", kDesUnitInch, kBaseUnitNanometer, 0, "zero"},
        {"1in", kDesUnitMM, kBaseUnitNanometer, 25400000, "inch suffix in a millimetre job"},
        {"1 \"", kDesUnitTh, kBaseUnitNanometer, 25400000, "quote is inch"},
        {"0.127 MM", kDesUnitInch, kBaseUnitNanometer, 127000, "suffix in upper case"},
        {"127um", kDesUnitTh, kBaseUnitTenNanometers, 12700, "micron suffix"},
        {"5 th", kDesUnitMM, kBaseUnitNanometer, 127000, "thou suffix"},
        {"5Mil", kDesUnitMicron, kBaseUnitNanometer, 127000, "mil suffix, mixed case"},
        {"1e-3in", kDesUnitMM, kBaseUnitNanometer, 25400, "exponent then suffix"},
        {"17", kDesUnitNum, kBaseUnitNanometer, 17, "already base units"},
        {"1mm", kDesUnitNum, kBaseUnitTenNanometers, 100000, "suffix into base units"},
        {"84.54", kDesUnitInch, kBaseUnitNanometer, 2147316000, "near the top of the range"},
    };
    for (const Case& c : cases) {
        int count = -99;
        EXPECT_EQ(Interpret(c.text, c.units, c.base, count), 1) << c.why << ": '" << c.text << "'";
        EXPECT_EQ(count, c.count) << c.why << ": '" << c.text << "'";
    }
}

// All texts are read as inches, which sets the two range rows: 1e-9 in is 0.0254 nm and would
// round to 0, and 100 in is 2540000000 nm, more than a 32-bit count holds. Blanks may stand before
// a suffix but not after it.
TEST(CVarnexTest, RefusesWhatIsNotALength) {
    const char* texts[] = {
        "",        // empty
        "   ",     // blanks only
        "mm",      // a bare suffix
        " in",     // a bare suffix after blanks
        "5 mm x",  // trailing junk
        "5mm ",    // nothing may follow the suffix
        "5 m",     // not a suffix
        "5 inch",  // not a suffix
        "5e",      // exponent without digits
        "1 e5",    // an exponent is not a suffix
        ".",       // a point alone
        "-",       // a sign alone
        "1.2.3",   // two points
        "0,127",   // decimal comma
        "nan",     // not a number
        "inf",     // infinity
        "1e999",   // out of the double range
        "0x10",    // hexadecimal
        "--5",     // two signs
        "5mmmm",   // suffix repeated
        "1e-9",    // below half a base unit
        "100",     // 100 inch overflows 32 bits of nanometres
    };
    for (const char* text : texts) {
        int count = 42;
        EXPECT_EQ(Interpret(text, kDesUnitInch, kBaseUnitNanometer, count), 0) << "'" << text << "'";
        EXPECT_EQ(count, 42) << "'" << text << "' must leave the value alone";
    }
    // The same digit in thou is a valid length, so only the unknown domain can cause this refusal.
    int count = 42;
    EXPECT_EQ(CVarnex("5").InterpretAsLinearMeasure(count, kDesUnitTh, kBaseUnitNanometer, 0, 0,
                                                    static_cast<eCVarnexDomain>(1)),
              0)
        << "only the linear domain is known";
}

// The text shows nothing itself: a failure gives the caller's message as a
// status only when it asks for one, and every other call leaves the status Ok.
TEST(CVarnexTest, ReportsAFailureOnlyWhenAsked) {
    RecordingMessages messages;
    int count = 0;
    CVarnex bad("abc");
    struct Case {
        const char* why;
        const char* text;
        unsigned messageId;
        int showMessage;
        int result;
        bool reported;
    };
    // A report needs three things at once: a text that fails, a message id other than 0 and the
    // show flag. Each of the first three rows lacks just one of them.
    const Case cases[] = {
        {"no message to show", "abc", 169, 0, 0, false},
        {"no message id", "abc", 0, 1, 0, false},
        {"a valid length", "1", 169, 1, 1, false},
        {"asked for", "abc", 169, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Starting from a filled status gives the Ok rows their meaning: a call that left it alone
        // would not pass them.
        qm::Status status(kStrHazardLimitInvalid);  // overwritten either way
        EXPECT_EQ(CVarnex(c.text).InterpretAsLinearMeasure(count, kDesUnitMM, kBaseUnitNanometer, c.messageId,
                                                           c.showMessage, kCVarnexDomainLinear, &status),
                  c.result);
        EXPECT_EQ(status.Ok(), !c.reported);
        if (c.reported) {
            EXPECT_EQ(status.Text(), qm::LoadString(169));
        }
    }
    EXPECT_EQ(bad.InterpretAsLinearMeasure(count, kDesUnitMM, kBaseUnitNanometer, 169, 1), 0)
        << "no status asked for";
    EXPECT_TRUE(messages.boxes.empty());
}

// The last argument 1 asks for the fewest decimals that still read back as the same count. One
// nanometre is 0.0000000393701 in; "0.00000004" reads as 1.016 nm and rounds to 1, while seven
// decimals would give 0.
TEST(CVarnexTest, WritesTheShortestPlainLength) {
    struct Case {
        int count;
        eDesignUnits units;
        eBaseUnits base;
        const char* text;
    } cases[] = {
        {127000, kDesUnitMM, kBaseUnitNanometer, "0.127"},
        {127000, kDesUnitTh, kBaseUnitNanometer, "5"},
        {127000, kDesUnitInch, kBaseUnitNanometer, "0.005"},
        {-12700, kDesUnitTh, kBaseUnitTenNanometers, "-5"},
        {1, kDesUnitInch, kBaseUnitNanometer, "0.00000004"},  // no exponent, even this small
        {1, kDesUnitTh, kBaseUnitNanometer, "0.00004"},
        {3, kDesUnitMicron, kBaseUnitNanometer, "0.003"},
        {0, kDesUnitMM, kBaseUnitNanometer, "0"},
        {2147483647, kDesUnitNum, kBaseUnitNanometer, "2147483647"},
        {-2147483647 - 1, kDesUnitMicron, kBaseUnitTenNanometers, "-21474836.48"},
    };
    for (const Case& c : cases) {
        CVarnex v("old");
        EXPECT_EQ(v.SetLinearMeasure(c.count, c.units, c.base, 0, 1), c.text) << c.count;
    }
    CVarnex v;
    EXPECT_EQ(v.SetLinearMeasure(127000, kDesUnitMM, kBaseUnitNanometer, 1, 1), "0.127mm");
    // With 0 as the last argument the number has six significant digits and need not read back:
    // 123456.789 microns becomes 123457.
    EXPECT_EQ(v.SetLinearMeasure(1, kDesUnitInch, kBaseUnitNanometer, 0, 0), "0.0000000393701");
    EXPECT_EQ(v.SetLinearMeasure(123456789, kDesUnitMicron, kBaseUnitNanometer, 0, 0), "123457");

    // A unit out of range is reported once and keeps the text.
    int reports = 0;
    // The handler captures the local counter by reference, so the previous handler has to return
    // before this test ends.
    auto previous = qm::SetUnitAssertHandler([&](const char*, const char*, int) { ++reports; });
    v = "0.127";
    EXPECT_EQ(v.SetLinearMeasure(5, static_cast<eDesignUnits>(9), kBaseUnitNanometer, 0, 1), "0.127");
    EXPECT_EQ(reports, 1);
    qm::SetUnitAssertHandler(previous);
}

// Reading the written text must give back the count it was written from, for
// every design unit and base unit, and with the user-unit override on.
TEST(CVarnexTest, WrittenLengthReadsBackToTheSameCount) {
    std::vector<int> counts = {
        1,    2,    3,     5,     7,     9,     10,     13,      127,       254,        999,
        1001, 2540, 25399, 25400, 25401, 99999, 127000, 1000003, 123456789, 2147483647, -2147483647 - 1};
    for (unsigned seed = 1, i = 0; i < 300; ++i) {
        // The fixed seed gives the same counts on each run. Shifting by 0 to 23 bits spreads them
        // over many magnitudes, and every other value has its sign turned.
        seed = seed * 1103515245u + 12345u;
        counts.push_back(static_cast<int>(seed >> (i % 24)) * (i % 2 ? 1 : -1));
    }
    auto check = [&](const char* mode) {
        // kDesUnitNum is included because it is itself a usable unit, the plain base-unit count;
        // kBaseUnitNum only bounds its loop.
        for (int u = 0; u <= kDesUnitNum; ++u)
            for (int b = 0; b < kBaseUnitNum; ++b)
                for (int count : counts) {
                    CVarnex v;
                    v.SetLinearMeasure(count, eDesignUnits(u), eBaseUnits(b), 0, 1);
                    ASSERT_EQ(v.find_first_of("eE"), std::string::npos) << v;
                    int back = 0;
                    ASSERT_EQ(v.InterpretAsLinearMeasure(back, eDesignUnits(u), eBaseUnits(b), 0, 0,
                                                         kCVarnexDomainLinear),
                              1)
                        << mode << " unit " << u << " base " << b << " count " << count << ": " << v;
                    ASSERT_EQ(back, count) << mode << " unit " << u << " base " << b << ": " << v;
                    // Shortest: one decimal fewer no longer reads back.
                    size_t point = v.find('.');
                    if (point != std::string::npos) {
                        size_t decimals = v.size() - point - 1;
                        // Rounds the same length to one decimal fewer and expects another count or
                        // a refusal. For 127000 nm in millimetres, "0.127" becomes "0.13", which
                        // reads as 130000. Texts without a point have nothing to shorten.
                        CVarnex shorter(
                            qm::FormatC("%.*f", static_cast<int>(decimals - 1),
                                        BaseToDesignUnits(count, eDesignUnits(u), eBaseUnits(b))));
                        int other = 0;
                        bool reads = shorter.InterpretAsLinearMeasure(other, eDesignUnits(u), eBaseUnits(b));
                        ASSERT_FALSE(reads && other == count) << v << " could be " << shorter;
                    }
                }
    };
    check("factor table");
    // The override is global state, so it has to be cleared before other tests run. A failed
    // ASSERT inside the lambda leaves only the lambda, so ClearUserUnits is still reached.
    ASSERT_EQ(SetUserUnits(kDesUnitTh, 10), qm::kUnitOk);
    check("user units");
    ClearUserUnits();
}

TEST(CVarnexTest, NumbersAndIntegers) {
    double d = 0.0;
    EXPECT_EQ(CVarnex(" 0.127 ").GetDouble(&d), 1);
    EXPECT_EQ(d, 0.127);
    for (const char* bad : {"", "0.127mm", "abc", "1,5", "nan", "1 2"}) {
        d = 7.0;
        EXPECT_EQ(CVarnex(bad).GetDouble(&d), 0) << bad;
        EXPECT_EQ(d, 7.0) << bad;
    }
    CVarnex v;
    // Flag 1 writes plain decimals with enough digits to read back; flag 0 gives the short form,
    // where 1e-5 appears as 1e-05.
    EXPECT_EQ(v.SetDouble(0.127, 1), "0.127");
    EXPECT_EQ(v.SetDouble(-1.0, 1), "-1");
    EXPECT_EQ(v.SetDouble(1e-5, 1), "0.00001");
    EXPECT_EQ(v.SetDouble(-0.0, 1), "0");
    EXPECT_EQ(v.SetDouble(1e-5, 0), "1e-05");
    // 0.1 + 0.2 is not the double nearest to 0.3, so a text cut to "0.3" would fail the exact
    // comparison below.
    EXPECT_EQ(v.SetDouble(0.1 + 0.2, 1).GetDouble(&d), 1);
    EXPECT_EQ(d, 0.1 + 0.2);

    // Integers are stricter than doubles here: no blanks around them, no point, exponent or
    // hexadecimal, and the value must fit 32 bits.
    struct Case {
        const char* text;
        bool integer;
        int value;
    } cases[] = {
        {"10000", true, 10000},
        {"+7", true, 7},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},  // beyond 64 bits as well
        {"", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"5.0", false, 0},
        {"1e3", false, 0},
        {"+-5", false, 0},
        {"-", false, 0},
        {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        int value = 123;
        CVarnex text(c.text);
        // IsInteger may answer with any nonzero value and must agree with GetInteger, which leaves
        // 123 in place when it refuses.
        EXPECT_EQ(text.IsInteger() != 0, c.integer) << "'" << c.text << "'";
        EXPECT_EQ(text.GetInteger(&value), c.integer ? 1 : 0) << "'" << c.text << "'";
        EXPECT_EQ(value, c.integer ? c.value : 123) << "'" << c.text << "'";
    }
}

// Device names are refused in any letter case and with an extension, even with a blank before the
// dot as in "PRN .dfm". COM1 and lpt9 are such names; COM0, COM10 and a bare LPT are not. A
// trailing dot or blank is refused, a leading dot allowed.
TEST(CVarnexTest, FileNames) {
    const char* good[] = {"(Final DFF)", "my scheme", "a.b", "Console",   "COM0",   "COM10",
                          "LPT",         "con_1",     "x",   "Übersicht", ".hidden"};
    for (const char* name : good) EXPECT_NE(CVarnex(name).IsFileName(), 0) << "'" << name << "'";
    const char* bad[] = {"",      ".",   "..",  "a<b",     "a>b",        "a:b",    "a\"b",     "a/b",
                         "a\\b",  "a|b", "a?b", "a*b",     "tab\there",  "bell\a", "del\x7f",  "name.",
                         "name ", "CON", "con", "Nul.dfm", "aux.tar.gz", "COM1",   "lpt9.txt", "PRN .dfm"};
    for (const char* name : bad) EXPECT_EQ(CVarnex(name).IsFileName(), 0) << "'" << name << "'";
}

TEST(CVarnexTest, IgnoresTheProcessLocale) {
    // Has to live to the end of the test, since its destructor switches the locale back, also when
    // the skip returns early. While it is active, printf and strtod use a decimal comma.
    GermanLocale german;
    if (!german.active()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    CVarnex v;
    EXPECT_EQ(v.SetLinearMeasure(127000, kDesUnitMM, kBaseUnitNanometer, 0, 1), "0.127");
    EXPECT_EQ(v.SetLinearMeasure(1, kDesUnitInch, kBaseUnitNanometer, 0, 0), "0.0000000393701");
    EXPECT_EQ(v.SetDouble(2.5, 1), "2.5");
    EXPECT_EQ(v.SetDouble(2.5, 0), "2.5");
    int count = 0;
    EXPECT_EQ(Interpret("0.127", kDesUnitMM, kBaseUnitNanometer, count), 1);
    EXPECT_EQ(count, 127000);
    EXPECT_EQ(Interpret("0,127", kDesUnitMM, kBaseUnitNanometer, count), 0);
    double d = 0.0;
    EXPECT_EQ(CVarnex("1.5").GetDouble(&d), 1);
    EXPECT_EQ(d, 1.5);
}

}  // namespace
