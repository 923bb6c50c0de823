// Lookup trees: AVL shape, lookups, the open failures of bad tables, aliases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "QxtTestSupport.h"
#include "keyword/QxtInternal.h"

namespace {

// Height of a subtree; fails the test when a balance field is wrong or the
// subtrees differ by more than one.
int CheckedHeight(const QxtDefNode* n) {
    // An empty subtree has height 0, so a leaf has height 1. Heights are measured from the links
    // alone, which makes them an independent check of the stored balance fields.
    if (!n) return 0;
    int l = CheckedHeight(n->left), r = CheckedHeight(n->right);
    EXPECT_LE(std::abs(l - r), 1) << n->name;
    // The balance is left height minus right height: a node with only a left leaf has 1 - 0 = 1,
    // one with only a right leaf has -1.
    EXPECT_EQ(n->balance, l - r) << n->name;
    if (n->left) {
        EXPECT_LT(std::string(n->left->name), n->name);
    }
    if (n->right) {
        EXPECT_GT(std::string(n->right->name), n->name);
    }
    return 1 + std::max(l, r);
}

TEST(QxtTrees, InsertionInAnyOrderKeepsTheTreeBalanced) {
    std::vector<std::string> names;
    // 7919 and 1000 have no common factor, so the 300 values of i give 300 different names in
    // scattered order: K0, K919, K838 and so on. A repeated name would make the insertion below
    // return 1.
    for (int i = 0; i < 300; ++i) names.push_back(std::string("K").append(std::to_string(i * 7919 % 1000)));
    std::mt19937 rng(7);
    // The first round keeps the scattered order, then come ascending, descending and shuffled.
    // Sorted input is the hardest: without rebalancing it would form a chain 300 nodes deep. The
    // fixed seed gives the same random sequence on every run.
    for (int round = 0; round < 4; ++round) {
        if (round == 1) std::sort(names.begin(), names.end());
        if (round == 2) std::sort(names.rbegin(), names.rend());
        if (round == 3) std::shuffle(names.begin(), names.end(), rng);
        // The tree links these elements directly and their names point into the strings of the
        // vector above. Neither vector may be resized or reordered while the tree is in use, so
        // each round starts with new nodes and an empty root.
        std::vector<QxtDefNode> nodes(names.size());
        QxtDefNode* root = nullptr;
        for (size_t i = 0; i < names.size(); ++i) {
            nodes[i] = QxtDefNode{};
            nodes[i].name = names[i].c_str();
            ASSERT_EQ(QxtTreeInsert(&root, &nodes[i]), 0);
        }
        int height = CheckedHeight(root);
        EXPECT_LE(height, 12);  // 1.44 log2(300) for an AVL tree
        QxtDefNode again{};
        again.name = names[0].c_str();
        // A name already present returns 1 and the new node is not linked in; the unchanged height
        // afterwards supports this. The tree would otherwise point to a local variable.
        EXPECT_EQ(QxtTreeInsert(&root, &again), 1);
        EXPECT_EQ(CheckedHeight(root), height);
    }
}

TEST(QxtTrees, ConstantsAndKeywordsAreFound) {
    QxtParser p;
    // An empty text is enough here, as the open itself builds both trees.
    ASSERT_EQ(QxtOpenMemory(&p, "t", "", 0, nullptr, qmtest::kTestKeywords, qmtest::kTestConstants), QXT_OK);
    CheckedHeight(p.keywordTree);
    CheckedHeight(p.constTree);
    for (const QXT_CONST_DEF* c = qmtest::kTestConstants; c->name; ++c) {
        int32_t v = -1;
        EXPECT_EQ(QxtFindConst(&p, c->name, &v), 1) << c->name;
        EXPECT_EQ(v, c->value);
    }
    // Starts at -1 so that the 0 expected after the failed lookup must have been written by the
    // call.
    int32_t v = -1;
    EXPECT_EQ(QxtFindConst(&p, "BLUE", &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(QxtFindConst(&p, ".RED", &v), 0);  // no dots are stripped

    struct Lookup {
        const char* text;
        int id;
        int level;
    };
    const Lookup lookups[] = {
        {"LAYER", 0, 0},  // no leading dot
        {".LAYER", qmtest::kLayer, 1},
        {"...LAYER", qmtest::kLayer, 3},
        {"...", 0, 0},  // dots alone
        {"", 0, 0},
        {".layer", 0, 0},  // case-sensitive; the scanner upper-cases
        {".LAYERS", 0, 0},
    };
    for (const Lookup& l : lookups) {
        int32_t level = -1;
        const QxtDefNode* def = QxtFindKeyword(&p, l.text, &level);
        EXPECT_EQ(def ? def->id : 0, l.id) << l.text;
        if (def) {
            EXPECT_EQ(level, l.level) << l.text;
            // The level is also stored in the node that is returned. LAYER is looked up with one
            // dot and then with three, and the field follows, so it describes the latest lookup
            // and not the keyword itself.
            EXPECT_EQ(def->level, l.level) << l.text;
        }
    }
    QxtClose(&p);
    QxtClose(&p);  // twice is safe
}

TEST(QxtTrees, LookupsCompareAtMost32Characters) {
    const std::string name32(32, 'N');
    const QXT_KEYWORD_DEF keywords[] = {{name32.c_str(), 1, QXT_TYPE_NONE, 0, 0, nullptr, nullptr, nullptr},
                                        {nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr}};
    const QXT_CONST_DEF constants[] = {{name32.c_str(), 9}, {nullptr, 0}};
    QxtParser p;
    ASSERT_EQ(QxtOpenMemory(&p, "t", "", 0, nullptr, keywords, constants), QXT_OK);
    // The leading dot is not part of the compared name. After it 32 letters agree, and the rest,
    // "LONGER", is not looked at.
    EXPECT_NE(QxtFindKeyword(&p, ("." + name32 + "LONGER").c_str(), nullptr), nullptr);
    // append(name32, 1) copies from position 1 onwards, which leaves 31 letters. A shorter name is
    // no match, although all its characters agree.
    EXPECT_EQ(QxtFindKeyword(&p, std::string(".").append(name32, 1).c_str(), nullptr), nullptr);
    int32_t v = 0;
    EXPECT_EQ(QxtFindConst(&p, (name32 + "X").c_str(), &v), 1);
    EXPECT_EQ(v, 9);
    QxtClose(&p);
}

TEST(QxtTrees, ATableNameTwiceFailsTheOpen) {
    const QXT_KEYWORD_DEF twice[] = {{"A", 1, QXT_TYPE_NONE, 0, 0, nullptr, nullptr, nullptr},
                                     {"B", 2, QXT_TYPE_NONE, 0, 0, nullptr, nullptr, nullptr},
                                     {"A", 3, QXT_TYPE_NONE, 0, 0, nullptr, nullptr, nullptr},
                                     {nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr}};
    const QXT_CONST_DEF constTwice[] = {{"X", 1}, {"X", 2}, {nullptr, 0}};
    // A keyword table with nothing but its terminator is valid and leaves the keyword tree null,
    // so the open gets as far as the constants.
    const QXT_KEYWORD_DEF empty[] = {{nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr}};
    {
        qmtest::MemoryStream diag;
        QxtParser p;
        EXPECT_EQ(QxtOpenMemory(&p, "t", "", 0, diag.file(), twice, qmtest::kTestConstants),
                  QXT_ERR_DUPLICATE);
        EXPECT_EQ(diag.text(),
                  "\nError: on inserting keyword into the QXT_KEYWORD_DEF table.\n"
                  "(check for problem with the include file created by QXTcc)\n\n");
        // A failed open is reported by its status and message only; the error count is for errors
        // in the text.
        EXPECT_EQ(p.errorCount, 0);
        QxtClose(&p);  // releases the nodes inserted before the failure
    }
    {
        qmtest::MemoryStream diag;
        QxtParser p;
        EXPECT_EQ(QxtOpenMemory(&p, "t", "", 0, diag.file(), empty, constTwice), QXT_ERR_DUPLICATE);
        EXPECT_EQ(diag.text(),
                  "\nError: on inserting keyword into the QXT_CONST_DEF table.\n"
                  "(check for problem with the include file created by QXTcc)\n\n");
        EXPECT_EQ(p.keywordTree, nullptr);
        QxtClose(&p);
    }
}

TEST(QxtTrees, AliasResults) {
    // The first alias "w" is stored as W, so the second finds it present. "..LAYER" loses its dots
    // and meets the existing keyword LAYER, and "..." has no name left once the dots are gone. A
    // repeated alias and an empty name return 1 without counting an error.
    const std::string text =
        ".ALIAS \"w\" \".SEVERE\"\n.ALIAS \"W\" \".SEVERE\"\n.ALIAS \"..LAYER\" \".SEVERE\"\n"
        ".ALIAS \"only one\"\n.ALIAS \"...\" \".SEVERE\"\n";
    QxtParser p;
    qmtest::MemoryStream diag;
    ASSERT_EQ(QxtOpenMemory(&p, "t", text.data(), text.size(), diag.file(), qmtest::kTestKeywords,
                            qmtest::kTestConstants),
              QXT_OK);
    const int expected[] = {0, 1, 1, 1, 1};  // inserted, present, existing keyword, one value, empty name
    for (int want : expected) {
        QxtNode* n = QxtParseNext(&p, nullptr);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(QxtApplyAlias(&p, n), want) << diag.text();
        QxtFreeNode(&p, n);
    }
    EXPECT_EQ(p.errorCount, 2);  // the existing keyword, and the one-value construct's argument count
    int32_t level = 0;
    // The level comes from the dots of this lookup, here two, while the id is that of the alias's
    // target.
    const QxtDefNode* w = QxtFindKeyword(&p, "..W", &level);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->id, qmtest::kSevere);
    // The constructs that brought the alias names have been freed by now, so the node must hold a
    // copy of its name.
    EXPECT_TRUE(w->ownsName);
    EXPECT_EQ(level, 2);
    QxtClose(&p);
}

TEST(QxtTrees, AliasNamesAreCutTo63Characters) {
    const std::string longName(100, 'L');
    const std::string text = ".ALIAS \"" + longName + "\" \".SEVERE\"\n";
    QxtParser p;
    ASSERT_EQ(QxtOpenMemory(&p, "t", text.data(), text.size(), nullptr, qmtest::kTestKeywords,
                            qmtest::kTestConstants),
              QXT_OK);
    QxtNode* n = QxtParseNext(&p, nullptr);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(QxtApplyAlias(&p, n), 0);
    QxtFreeNode(&p, n);
    // The full 100 letters still find the alias stored with 63, because a lookup compares no more
    // than the first 32.
    const QxtDefNode* alias = QxtFindKeyword(&p, ("." + longName).c_str(), nullptr);
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(std::string(alias->name), longName.substr(0, 63));
    QxtClose(&p);
}

// Parsers of one thread on the same declared tables share the trees; an
// alias goes into the trees of its own parser only.
TEST(QxtTrees, SharedTreesTakeNoAliasOfAnotherParser) {
    // Sharing has to be declared before the opens; tables that were not declared get separate
    // trees for each parser.
    QxtShareTables(qmtest::kTestKeywords, qmtest::kTestConstants);
    const std::string text = ".ALIAS \"W\" \".SEVERE\"\n";
    QxtParser a, b;
    ASSERT_EQ(QxtOpenMemory(&a, "a", text.data(), text.size(), nullptr, qmtest::kTestKeywords,
                            qmtest::kTestConstants),
              QXT_OK);
    ASSERT_EQ(QxtOpenMemory(&b, "b", "", 0, nullptr, qmtest::kTestKeywords, qmtest::kTestConstants), QXT_OK);
    // Equal pointers show that the second open took over the trees of the first instead of
    // building equal ones.
    EXPECT_EQ(a.keywordTree, b.keywordTree);
    EXPECT_EQ(a.constTree, b.constTree);
    QxtNode* n = QxtParseNext(&a, nullptr);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(QxtApplyAlias(&a, n), 0);
    QxtFreeNode(&a, n);
    // The first alias gives this parser a keyword tree of its own, while the other parser keeps
    // the shared one. The loop below then checks that no keyword was lost on either side.
    EXPECT_NE(a.keywordTree, b.keywordTree);
    CheckedHeight(a.keywordTree);
    const QxtDefNode* w = QxtFindKeyword(&a, ".W", nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->id, qmtest::kSevere);
    EXPECT_EQ(QxtFindKeyword(&b, ".W", nullptr), nullptr);
    // Every keyword of the table is still found through both parsers.
    for (const QXT_KEYWORD_DEF* k = qmtest::kTestKeywords; k->id; ++k) {
        const std::string dotted = std::string(".") + k->name;
        for (QxtParser* p : {&a, &b}) {
            const QxtDefNode* def = QxtFindKeyword(p, dotted.c_str(), nullptr);
            EXPECT_TRUE(def && def->id == k->id) << k->name;
        }
    }
    QxtClose(&a);
    // The close of the first parser must not release the trees that the second still uses.
    EXPECT_NE(QxtFindKeyword(&b, ".SEVERE", nullptr), nullptr);
    EXPECT_EQ(QxtFindKeyword(&b, ".W", nullptr), nullptr);
    QxtClose(&b);

    // The next parser gets the shared trees without the alias.
    QxtParser c;
    ASSERT_EQ(QxtOpenMemory(&c, "c", "", 0, nullptr, qmtest::kTestKeywords, qmtest::kTestConstants), QXT_OK);
    EXPECT_EQ(QxtFindKeyword(&c, ".W", nullptr), nullptr);
    QxtClose(&c);
}

// Tables nobody declared may change or go away between two opens (a table
// changed in place, a new one where an old one was): each open builds trees
// of its own and reads the table as it is now.
TEST(QxtTrees, TablesNotDeclaredGetTreesOfTheirOwn) {
    // A writable array, so that the name can change while the table keeps the same pointer to it.
    // A tree reused because of equal addresses would still know the old name.
    char name[] = "ONE";
    const int32_t children[] = {2, 0};
    QXT_KEYWORD_DEF keywords[] = {{name, 1, QXT_TYPE_NONE, 0, 0, nullptr, nullptr, children},
                                  {"TWO", 2, QXT_TYPE_INT, 0, 1, nullptr, nullptr, nullptr},
                                  {nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr}};
    QXT_CONST_DEF constants[] = {{"RED", 1}, {nullptr, 0}};
    auto parse = [&](const std::string& text) {
        qmtest::ParseResult r = qmtest::ParseText(text, keywords, constants);
        // Dump and diagnostics are joined so that a single search for "Error" covers both.
        return r.dump + r.diag;
    };
    const std::string before = parse(".ONE\n..TWO 5\n");
    EXPECT_EQ(before.find("Error"), std::string::npos) << before;

    // Four bytes: the three letters and the terminating NUL, which is exactly the size of the
    // array.
    std::memcpy(name, "UNO", 4);  // the same address, another name
    EXPECT_NE(parse(".ONE\n").find("Error"), std::string::npos);
    EXPECT_EQ(parse(".UNO\n..TWO 5\n").find("Error"), std::string::npos);

    keywords[0].optionalIds = nullptr;  // TWO no longer allowed under it
    EXPECT_NE(parse(".UNO\n..TWO 5\n").find("Error"), std::string::npos);

    constants[0].value = 7;
    QxtParser p, q;
    // Both parsers are open at the same time, so their trees cannot have the same address unless
    // they are shared.
    ASSERT_EQ(QxtOpenMemory(&p, "t", "", 0, nullptr, keywords, constants), QXT_OK);
    ASSERT_EQ(QxtOpenMemory(&q, "t", "", 0, nullptr, keywords, constants), QXT_OK);
    EXPECT_NE(p.keywordTree, q.keywordTree);
    int32_t v = 0;
    EXPECT_EQ(QxtFindConst(&p, "RED", &v), 1);
    EXPECT_EQ(v, 7);
    QxtClose(&p);
    QxtClose(&q);
}

}  // namespace
