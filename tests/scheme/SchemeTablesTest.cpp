// The scheme format's definition tables, and scheme texts read through them.
#include "scheme/SchemeTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "../keyword/QxtTestSupport.h"

namespace {

// Checks the layout that lookups by id rely on: the record with id n stands at index n - 1, and a
// record with id 0 ends the table. Names must rise strictly in strcmp order, which also rules out
// duplicates. Adding a keyword in the middle therefore shifts the ids of the records after it.
TEST(SchemeTables, KeywordsAreSortedWithIdsInOrderAndListsResolve) {
    std::set<int32_t> ids;
    int records = 0;
    for (const QXT_KEYWORD_DEF* k = kSchemeKeywordTable; k->id != 0; ++k) {
        ++records;
        ASSERT_NE(k->name, nullptr);
        EXPECT_EQ(k->id, records) << k->name;
        if (records > 1) {
            EXPECT_LT(std::strcmp(k[-1].name, k->name), 0) << k->name;
        }
        ids.insert(k->id);
    }
    EXPECT_EQ(records, qm::kSchemeKeywordCount);
    const QXT_KEYWORD_DEF& end = kSchemeKeywordTable[records];
    EXPECT_TRUE(end.name == nullptr && end.constNames == nullptr && end.requiredIds == nullptr);
    // A second pass is needed because a list may name a keyword that comes later in the table, and
    // the set of ids is complete only after the first. The lists end with a zero and may be null.
    for (const QXT_KEYWORD_DEF* k = kSchemeKeywordTable; k->id != 0; ++k) {
        for (const int32_t* list : {k->requiredIds, k->optionalIds})
            for (const int32_t* id = list; id && *id; ++id)
                EXPECT_TRUE(ids.count(*id)) << k->name << " " << *id;
        // Constant names must be present exactly when the value type is a constant; a list on
        // another type fails as much as a missing one.
        EXPECT_EQ(k->constNames != nullptr, k->valueType == QXT_TYPE_CONST) << k->name;
    }
    EXPECT_STREQ(kSchemeKeywordTable[qm::kKw_ALIAS - 1].name, "ALIAS");
    EXPECT_STREQ(kSchemeKeywordTable[qm::kKw_WARNING - 1].name, "WARNING");
    EXPECT_STREQ(kSchemeKeywordTable[qm::kKw_UNITS - 1].name, "UNITS");
}

TEST(SchemeTables, ConstantsAreSortedAndNamedByEveryConstKeyword) {
    int records = 0;
    for (const QXT_CONST_DEF* c = kSchemeConstTable; c->name; ++c, ++records) {
        if (records > 0) {
            EXPECT_LT(std::strcmp(c[-1].name, c->name), 0) << c->name;
        }
    }
    EXPECT_EQ(records, qm::kSchemeConstCount);
    QxtParser p;
    // The text is empty because nothing is parsed here; the parser is opened just to use its own
    // constant lookup.
    ASSERT_EQ(QxtOpenMemory(&p, "t", "", 0, nullptr, kSchemeKeywordTable, kSchemeConstTable), QXT_OK);
    for (const QXT_KEYWORD_DEF* k = kSchemeKeywordTable; k->id != 0; ++k)
        for (const char* const* c = k->constNames; c && *c; ++c)
            EXPECT_EQ(QxtFindConst(&p, *c, nullptr), 1) << *c;
    QxtClose(&p);
}

qmtest::ParseResult ParseScheme(const std::string& text) {
    return qmtest::ParseText(text, kSchemeKeywordTable, kSchemeConstTable, qm::kKw_ALIAS);
}

TEST(SchemeTables, SchemeTexts) {
    struct Case {
        const char* why;
        std::string input;
        std::string dump;
        int errors;
    };
    // The error cases show how much is lost. A missing WARNING removes the whole block, yet the
    // UNITS line after it survives. A repeated SEVERE loses just the second value, so 3 stays and
    // 4 is dropped, with one error. Two layers of the same number are both kept, and a block
    // without layers is no error.
    const Case cases[] = {
        {"a minimal file", ".FILETYPE DRC_DFF_FILE\r\n.VERSION \"01.00\"\r\n",
         ".FILETYPE DRC_DFF_FILE \n.VERSION \"01.00\" \n", 0},
        {"keywords and constants in lower case", ".units mm\n", ".UNITS MM \n", 0},
        {"a per-side block without WARNING",
         ".SILKSCREEN_TO_PTH_TOP YES\n..SEVERE 1\n..MODERATE 2\n.UNITS IN\n", ".UNITS IN \n", 1},
        {"a per-layer block without layers", ".TRACE_TO_TRACE NO\n", ".TRACE_TO_TRACE NO \n", 0},
        {"two layers of one number, a SEVERE twice",
         ".TRACE_TO_TRACE YES\n..LAYER 1\n...SEVERE 3\n...SEVERE 4\n...MODERATE -1\n...WARNING -1\n..LAYER "
         "1\n",
         ".TRACE_TO_TRACE YES \n  ..LAYER 1 \n    ...SEVERE 3 \n    ...MODERATE -1 \n    ...WARNING -1 \n"
         "  ..LAYER 1 \n",
         1},
        {"layers to check", ".LAYERS_TO_CHECK \n..LAYER 1\n..LAYER 3\n\n.E2E_HZD_LIMIT 10000\n",
         ".LAYERS_TO_CHECK\n  ..LAYER 1 \n  ..LAYER 3 \n.E2E_HZD_LIMIT 10000 \n", 0},
        {"exponent form", ".MINIMUM_HOLE_SIZE YES\n..SEVERE 1e-05\n..MODERATE 0.00002\n..WARNING 3\n",
         ".MINIMUM_HOLE_SIZE YES \n  ..SEVERE 1e-05 \n  ..MODERATE 2e-05 \n  ..WARNING 3 \n", 0},
        {"an alias parses as its target", ".ALIAS \"WIDTHS\" \".TRACE_WIDTHS\"\n.WIDTHS YES\n",
         ".ALIAS  ( \"WIDTHS\" , \".TRACE_WIDTHS\" )\n.WIDTHS YES \n", 0},
        {"ignored lines", ".CREATOR HALVEX 1.2 \"x\n.DATE today\n", ".CREATOR\n.DATE\n", 0},
    };
    for (const Case& c : cases) {
        qmtest::ParseResult r = ParseScheme(c.input);
        EXPECT_EQ(r.dump, c.dump) << c.why << "\n" << r.diag;
        EXPECT_EQ(r.errors, c.errors) << c.why << "\n" << r.diag;
    }
}

TEST(SchemeTables, AliasGivesTheTargetsId) {
    const std::string text = ".ALIAS \"widths\" \".trace_widths\"\n.WIDTHS YES\n.UNITS TH\n";
    QxtParser p;
    ASSERT_EQ(
        QxtOpenMemory(&p, "t", text.data(), text.size(), nullptr, kSchemeKeywordTable, kSchemeConstTable),
        QXT_OK);
    QxtNode* alias = QxtParseNext(&p, nullptr);
    ASSERT_NE(alias, nullptr);
    // The alias must be applied before the next node is parsed, because that line already uses it.
    // The parser keeps what it needs: the alias node is freed right afterwards and the name still
    // resolves.
    EXPECT_EQ(QxtApplyAlias(&p, alias), 0);
    QxtFreeNode(&p, alias);
    QxtNode* n = QxtParseNext(&p, nullptr);
    ASSERT_NE(n, nullptr);
    // The node keeps the name written in the file, while its id is that of the target. Code that
    // handles nodes should therefore compare ids, not names.
    EXPECT_STREQ(n->name, ".WIDTHS");
    EXPECT_EQ(n->id, qm::kKw_TRACE_WIDTHS);
    QxtFreeNode(&p, n);
    n = QxtParseNext(&p, nullptr);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->id, qm::kKw_UNITS);
    ASSERT_EQ(n->count, 1);
    // A constant is stored as a 32-bit number, not as text; TH gives 3.
    EXPECT_EQ(static_cast<int32_t*>(n->values)[0], 3);
    QxtFreeNode(&p, n);
    // The error count belongs to the parser, so it is read before the parser is closed.
    EXPECT_EQ(p.errorCount, 0);
    QxtClose(&p);
}

}  // namespace
