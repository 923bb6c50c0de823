// Shared between the files of the keyword parser; not part of its interface.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "keyword/Qxt.h"

// Scans the next token into `token` (QXT_TOKEN_SIZE bytes) and returns its
// kind. `keyword` names the construct being read in the token-too-long
// message; null at the top level, where the overlong token itself is named.
int QxtScanTokenFull(QxtParser* parser, const char* keyword, char* token);

#if defined(__SSE2__)
// The common token, scanned where it is read: a few blanks, then a word of
// fewer than 16 bytes made of plain word bytes (0x21..0x7F without "!",
// '"', "(", ")" and ","; a..z upper-cased) that ends at a blank, "!", "(",
// ")", "," or a CR LF, well before the end of the text. Anything else (a
// string, a long word, a lone CR, the mark, the last bytes of the text) is
// left to QxtScanTokenFull, with nothing read: false.
struct QxtShortWordClasses {
    // 0: a plain word byte, 1: a blank, 2: a line feed, 3: anything else.
    unsigned char c[256];
    constexpr QxtShortWordClasses() : c() {
        for (int i = 0; i < 256; ++i) c[i] = i <= 32 || (i >= 0x80 && i != 0xFF) ? 1 : i > 0x7F ? 3 : 0;
        c[static_cast<unsigned char>('\n')] = 2;
        for (char stop : {'"', '!', '(', ')', ','}) c[static_cast<unsigned char>(stop)] = 3;
    }
};
inline constexpr QxtShortWordClasses kQxtShortWordClass;

inline bool QxtScanShortWord(QxtParser* p) {
    const unsigned char* s = p->readPos;
    if (p->textEnd - s < 64) return false;
    int32_t line = p->line;
    unsigned cls;
    for (int blanks = 0; (cls = kQxtShortWordClass.c[*s]) - 1u < 2u; ++s) {
        line += static_cast<int32_t>(cls >> 1);
        if (++blanks == 8) return false;
    }
    if (cls != 0) return false;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    // As signed bytes, 0x80..0xFF are negative: above the blank means 0x21..0x7F.
    __m128i word = _mm_cmpgt_epi8(v, _mm_set1_epi8(' '));
    word = _mm_andnot_si128(
        _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('!')), _mm_cmpeq_epi8(v, _mm_set1_epi8('('))),
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(')')), _mm_cmpeq_epi8(v, _mm_set1_epi8(',')))),
        word);
    const unsigned run = static_cast<unsigned>(_mm_movemask_epi8(word));
    if (run == 0xFFFFu) return false;
    const unsigned n = static_cast<unsigned>(__builtin_ctz(~run));
    const unsigned char stop = s[n];
    // A CR ends the word only before a line feed: a lone one is not seen.
    if (stop == 0xFF || (stop == '\r' && s[n + 1] != '\n')) return false;
    const __m128i lower =
        _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('a' - 1)), _mm_cmpgt_epi8(_mm_set1_epi8('z' + 1), v));
    char* token = p->token;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(token),
                     _mm_sub_epi8(v, _mm_and_si128(lower, _mm_set1_epi8(0x20))));
    token[n] = 0;
    p->readPos = s + n;
    p->line = line;
    p->lastKind = QXT_TOK_WORD;
    p->tokenLooked = false;
    p->tokenLength = p->scanLength = n;
    return true;
}
#endif

inline int QxtScanToken(QxtParser* p, const char* keyword, char* token) {
    if (p->hasPushback) {
        // A token pushed back where it was scanned is simply handed out again.
        if (p->pushbackInToken && token == p->token) {
            p->hasPushback = false;
            return p->lastKind;
        }
    }
#if defined(__SSE2__)
    else if (token == p->token && QxtScanShortWord(p)) {
        return QXT_TOK_WORD;
    }
#endif
    return QxtScanTokenFull(p, keyword, token);
}

// Pushes back the token last scanned (parser->token, parser->lastKind), to be
// returned by the next QxtScanToken.
inline void QxtPushBack(QxtParser* p, const char* token) {
    // The parser pushes back the token it has just scanned into its own
    // buffer, which nothing writes before the next scan: no copy is needed.
    p->pushbackInToken = token == p->token;
    if (!p->pushbackInToken && token != p->pushback) std::strcpy(p->pushback, token);
    p->hasPushback = true;
}

// Skips the rest of the line, its line feed included (or to the end), and
// counts the line.
void QxtSkipLine(QxtParser* parser);

// A new text with the backslash escapes of a quoted string resolved; null
// when out of memory. Released with QxtFree.
char* QxtUnescape(const char* text);

// True when `childId` is one of the parent definition's required or optional
// ids. The bits made at open answer for a parent with the lists of its id's
// definition; any other is looked up in its lists.
inline bool QxtKeywordAllowed(const QxtParser* p, const QxtDefNode* parent, int32_t childId) {
    const int32_t id = parent->id;
    if (p->allowedWords > 0 && id > 0 && id < p->defByIdCount && childId > 0 && childId < p->defByIdCount) {
        const QxtDefNode* indexed = p->defById[id];
        if (indexed == parent || (indexed && indexed->requiredIds == parent->requiredIds &&
                                  indexed->optionalIds == parent->optionalIds)) {
            const uint64_t word =
                p->allowedById[static_cast<size_t>(id) * static_cast<size_t>(p->allowedWords) +
                               static_cast<size_t>(childId) / 64];
            return (word >> (childId % 64)) & 1;
        }
    }
    for (const int32_t* list : {parent->requiredIds, parent->optionalIds}) {
        for (const int32_t* c = list; c && *c; ++c)
            if (*c == childId) return true;
    }
    return false;
}

// True when `name` (first 32 characters) is one of the definition's constNames.
bool QxtConstAllowed(const QxtDefNode* def, const char* name);

// The definition of a parsed node: by its name, else by its id in the
// keyword table (a node name cut to 31 characters may no longer find it).
// Null when neither finds one.
const QxtDefNode* QxtNodeDefinitionSlow(QxtParser* parser, const QxtNode* node);
inline const QxtDefNode* QxtNodeDefinition(QxtParser* p, const QxtNode* node) {
    if (node->id > 0 && node->id < p->defByIdCount && p->defById[node->id]) return p->defById[node->id];
    return QxtNodeDefinitionSlow(p, node);
}

// Indexes the keyword definitions by id for QxtNodeDefinition, once the
// keyword table is known; without the index (large ids, no memory) the
// lookups go by name.
void QxtIndexDefinitions(QxtParser* parser);

// Remembers recent keyword lookups of the parser's tokens: a file names few
// keywords many times. Entries are keyed by the first 32 characters after
// the dots, as lookups compare; adding an alias clears it.
struct QxtLookupMemo {
    enum { kSlots = 64 };
    struct Slot {
        uint64_t head, tail;    // the key's first and last 8 bytes (zero-padded)
        uint32_t length;        // 0: unused
        const QxtDefNode* def;  // null: the name is not in the tree
        char key[QXT_LOOKUP_LENGTH + 1];
    } slots[kSlots];
    // Whole tokens of up to 16 bytes, dots included, with what their lookup
    // gave: the definition (or none) and the level.
    struct Token {
        uint64_t head, tail;  // bytes 0..7 and 8..15 (zero-padded)
        uint32_t length;      // 0: unused
        int32_t level;
        const QxtDefNode* def;
    } tokens[kSlots];
};

// Builds the two lookup trees (the first steps of an open), or takes those
// the thread has built for the same declared tables; returns a status.
int QxtBuildTrees(QxtParser* parser, const QXT_KEYWORD_DEF* keywords, const QXT_CONST_DEF* constants);

// Gives back the parser's trees and definition index (at the close): frees
// what is its own, and lets go of the shared ones.
void QxtReleaseTrees(QxtParser* parser);

// Frees a lookup tree.
void QxtFreeTree(QxtDefNode* root);

// Inserts a node into a lookup tree: 0 inserted, 1 the name is already
// present (the tree is unchanged).
int QxtTreeInsert(QxtDefNode** root, QxtDefNode* node);

// Writes the construct alone (its children, not its next) to the diagnostic stream.
void QxtDumpAlone(QxtParser* parser, QxtNode* node);

// A construct and its first value array are one allocation when the array is
// small; the array then lives right after the node and is not freed on its own.
inline void* QxtInlineValues(const QxtNode* node) {
    return const_cast<char*>(reinterpret_cast<const char*>(node)) + sizeof(QxtNode);
}

// Constructs are blocks of one size: the node and room for one value (most
// constructs hold one). Blocks are carved in order from slabs of the
// parser's; the blocks of one top-level construct are one run behind a
// header that says where the run ends, and go back together when the
// construct is released; QxtClose gives back the slabs, each once the
// caller has released the last construct it holds. A sanitizer build marks
// every block it has released and carves each slab once, so that it sees
// every use after release.
inline constexpr size_t kQxtInlineValueBytes = 8;
inline constexpr size_t kQxtNodeBlockSize = sizeof(QxtNode) + kQxtInlineValueBytes;
// A new node's block; the first one made while no construct is being built
// starts a construct (parser->openConstruct) that QxtEndConstruct completes.
QxtNode* QxtAllocNode(QxtParser* parser);
void QxtEndConstruct(QxtParser* parser);
// Notes that a value array or a text of the construct being built is on the
// heap, so that releasing the construct must visit its nodes.
void QxtNoteOutOfLine(QxtParser* parser);
// 0 when `node` does not head a completed construct (it is a part of one);
// 1 when it does; 2 when it does and its values must be
// freed node by node before QxtReleaseConstruct.
int QxtConstructOf(const QxtNode* node);
// Gives back every block of the construct `node` heads at once.
void QxtReleaseConstruct(QxtParser* parser, QxtNode* node);
// The values of a node (and each text), not its block.
void QxtFreeNodeValues(QxtNode* node);
// The block of a node released on its own (a part of a construct).
void QxtFreeNodeBlock(QxtParser* parser, void* block);
void QxtReleaseNodeBlocks(QxtParser* parser);

// The buffer of the whole input, `size` bytes (one allocation, as QxtMalloc
// counts them). A large text gets a mapping of its own, whose pages the
// parser gives back once it has read past them (QxtReleaseReadText), so that
// the text and the constructs made from it are not both held whole.
unsigned char* QxtAllocText(QxtParser* parser, size_t size);
void QxtFreeText(QxtParser* parser);
inline constexpr size_t kQxtLargePage = size_t{2} << 20;
inline constexpr size_t kQxtReleaseStep = kQxtLargePage;
inline constexpr size_t kQxtReleaseMargin = size_t{64} << 10;
void QxtReleaseReadTextNow(QxtParser* parser);
inline void QxtReleaseReadText(QxtParser* p) {
    if (p->textMapped && p->readPos >= p->textReleased + kQxtReleaseStep + kQxtReleaseMargin)
        QxtReleaseReadTextNow(p);
}

// Every allocation of the parser goes through these, so that tests can make
// the n-th allocation fail.
void* QxtMalloc(size_t size);
void* QxtRealloc(void* block, size_t size);
void QxtFree(void* block);

namespace qm {
// Makes allocations fail after `successes` more have succeeded; -1 (the
// default) never fails. For tests of the out-of-memory paths only.
void QxtSetAllocationLimit(long successes);
// The emptied slabs the calling thread keeps for its next parser.
int QxtKeptSlabCount();
}  // namespace qm
