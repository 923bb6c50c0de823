// Qxt: a generic, table-driven parser for hierarchical keyword text files.
//
// A keyword file holds constructs: a keyword written with leading dots that
// give its nesting level (.TRACE_TO_TRACE YES, under it ..LAYER 3, under that
// ...SEVERE 0.005), followed on its line by its values; "!" starts a comment.
// What a file may contain is described by two constant tables supplied by the
// caller: keyword definitions (QXT_KEYWORD_DEF) and named constants
// (QXT_CONST_DEF). The parser knows nothing else about the format.
//
// Every input problem is written as text to a diagnostic stream chosen by the
// caller (standard error when none is given) and counted in errorCount; the
// parser always recovers and reads on, so one bad line costs one construct at
// most. Callers judge a file by errorCount after the last construct.
//
// Calling order:
//     QxtParser p;                           // fields start zeroed, line 1, siblingLevel 1
//     if (QxtOpen(&p, path, log, kw, consts) == QXT_OK)
//         while (QxtNode* n = QxtParseNext(&p, nullptr)) { ...; QxtFreeNode(&p, n); }
//     QxtClose(&p);                          // in every case, also after a failed open
//
// A parser belongs to one thread. The definition tables are read-only, are
// not copied, must outlive the parser and may be shared by several parsers.
// Tables declared with QxtShareTables have their lookup trees built once per
// thread, at its first open on them, and shared by its parsers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---------------------------------------------------------------------------
// Constants

// Value types: what follows a keyword on its line.
enum : int32_t {
    QXT_TYPE_INT = 1,     // integers, stored as int32_t
    QXT_TYPE_DOUBLE = 2,  // real numbers, stored as double
    QXT_TYPE_STRING = 3,  // quoted strings, stored as char* with escapes resolved
    QXT_TYPE_CONST = 4,   // names from constNames, stored as the constants' int32_t values
    QXT_TYPE_NONE = 5,    // no values; the next token starts the next keyword
    QXT_TYPE_IGNORE = 6,  // the rest of the line is skipped unread (as is any other value)
};

// Keyword flags.
enum : int32_t {
    QXT_FLAG_REPEAT = 1,  // may occur more than once among the children of one construct
    QXT_FLAG_MODULO = 2,  // the number of values may be any multiple of argCount
};

// Token kinds returned by the scanner.
enum : int32_t {
    QXT_TOK_WORD = 0,
    QXT_TOK_END = 1,  // end of input; the token text is empty
    QXT_TOK_STRING = 2,
    QXT_TOK_OPEN = 3,   // "("
    QXT_TOK_CLOSE = 4,  // ")"
    QXT_TOK_COMMA = 5,  // ","
};

// Status codes of QxtOpen / QxtOpenMemory.
enum : int {
    QXT_OK = 0,             // ready to parse
    QXT_ERR_FILE = 3,       // the input file cannot be opened, sized or read
    QXT_ERR_MEMORY = 5,     // out of memory
    QXT_ERR_DUPLICATE = 7,  // a definition table holds a name twice
    QXT_ERR_ENCODING = 9,   // the text starts with a UTF-16 or UTF-32 byte-order mark
};

// Limits.
enum : int {
    QXT_TOKEN_SIZE = 4096,       // token buffer size; a token holds at most 4095 characters
    QXT_NAME_SIZE = 32,          // QxtNode::name buffer; names are cut to 31 characters
    QXT_LOOKUP_LENGTH = 32,      // lookups compare at most this many characters
    QXT_ALIAS_NAME_LENGTH = 63,  // alias names (dots removed) are cut to this many characters
};

// ---------------------------------------------------------------------------
// Definition tables (supplied by the caller, usually generated)

// One keyword definition. An array of these ends with a record whose id is 0.
struct QXT_KEYWORD_DEF {
    const char* name;               // upper case, without leading dots ("LAYER")
    int32_t id;                     // 1 and up; 0 ends the array
    int32_t valueType;              // QXT_TYPE_...
    int32_t flags;                  // QXT_FLAG_...
    int32_t argCount;               // expected number of values (the unit with QXT_FLAG_MODULO)
    const char* const* constNames;  // null-terminated; allowed constants of a QXT_TYPE_CONST keyword
    const int32_t* requiredIds;     // zero-terminated; children that must be present
    const int32_t* optionalIds;     // zero-terminated; further children allowed
};

// One named constant. An array of these ends with a record whose name is null.
struct QXT_CONST_DEF {
    const char* name;  // upper case
    int32_t value;     // several names may share a value
};

// A node of a lookup tree (AVL), one per definition record and per alias.
// Nodes refer to the caller's table memory without copying it. In the
// constant tree only name, id (the constant's value) and ownsName are used.
struct QxtDefNode {
    const char* name;
    int32_t id;
    int32_t valueType;
    bool ownsName;  // true only for alias nodes, which allocated their name
    int32_t level;  // number of leading dots of the text last looked up
    int32_t flags;
    int32_t argCount;
    const char* const* constNames;
    const int32_t* requiredIds;
    const int32_t* optionalIds;
    int32_t balance;  // +1 left subtree higher, -1 right subtree higher
    QxtDefNode* left;
    QxtDefNode* right;
};

// ---------------------------------------------------------------------------
// Parse tree

// One construct: the keyword, the values on its line and the constructs
// nested under it. Clients read the fields directly.
//
// values points to count meaningful entries (the array may be larger):
//   QXT_TYPE_INT, QXT_TYPE_CONST  int32_t[]
//   QXT_TYPE_DOUBLE               double[]
//   QXT_TYPE_STRING               char*[] (zero-terminated texts)
//   other types                   null
// A node owns its values (and each text), its child chain, and the nodes
// chained after it through next. A top-level construct has no next.
struct QxtNode {
    char name[QXT_NAME_SIZE];  // as written, dots included, upper case (..LAYER)
    int32_t id;                // the definition's id; an alias gives its target's id
    // The two below are held in 16 bits so that a node stays 72 bytes: a
    // large rule is hundreds of thousands of nodes. A value type is one of
    // QXT_TYPE_...; a level is at most QXT_TOKEN_SIZE - 1.
    int16_t valueType;  // the definition's value type
    int16_t level;      // number of leading dots; top level is 1
    int32_t count;      // number of values held
    int32_t line;       // line of the keyword in the input
    void* values;
    QxtNode* next;   // next construct of the same level under the same parent
    QxtNode* child;  // first construct nested under this one
};
static_assert(QXT_TOKEN_SIZE - 1 <= INT16_MAX, "a node's level is held in 16 bits");

// ---------------------------------------------------------------------------
// Parser state, owned by the caller (a member or a local). The defaults are
// the required set-up: everything zero or none, line 1, siblingLevel 1.
struct QxtParser {
    char* pushback = nullptr;  // QXT_TOKEN_SIZE bytes after the open: a pushed-back token
    int32_t lastKind = 0;      // kind of the token last returned by the scanner
    int32_t line = 1;          // current line number
    int32_t errorCount = 0;    // errors reported so far; never reset
    int32_t siblingLevel = 1;  // level of the sibling run being collected
    FILE* input = nullptr;     // the input file, open from QxtOpen until QxtClose
    FILE* diag = nullptr;      // where all messages go
    QxtDefNode* keywordTree = nullptr;
    QxtDefNode* constTree = nullptr;
    const QXT_KEYWORD_DEF* keywordTable = nullptr;
    const QXT_CONST_DEF* constTable = nullptr;
    // The whole input: the parser's copy of a file, or the caller's bytes.
    const unsigned char* text = nullptr;
    const unsigned char* textEnd = nullptr;  // one past the last byte read
    const unsigned char* readPos = nullptr;  // next byte to scan
    // Internal to the parser.
    bool hasPushback = false;      // a pushed-back token may itself be empty ("")
    bool pushbackInToken = false;  // the pushed-back token is still in token (no copy)
    char* token = nullptr;         // QXT_TOKEN_SIZE bytes: the token being scanned
    bool tokenLooked = false;      // token's keyword lookup below is current
    const QxtDefNode* tokenDef = nullptr;
    int32_t tokenLevel = 0;
    const QxtDefNode** defById = nullptr;  // table definitions by id, when the ids are small
    int32_t defByIdCount = 0;
    const uint64_t* allowedById = nullptr;       // per id, a bit per child id its definition allows
    int32_t allowedWords = 0;                    // 64-bit words per id; 0 without the bits
    struct QxtLookupMemo* lookupMemo = nullptr;  // recent keyword lookups
    void* nodeSlabs = nullptr;                   // the slabs construct blocks are carved from, newest first
    void* currentSlab = nullptr;                 // the slab blocks are being carved from
    void* freeSlabs = nullptr;                   // slabs whose blocks are all released, kept for reuse
    void* openConstruct = nullptr;               // the top-level construct being built
    size_t tokenLength = 0;                      // length of the text in token
    size_t scanLength = 0;                       // length of the token the scanner just made
    // After QXT_ERR_ENCODING: the encoding its byte-order mark names
    // ("UTF-16 LE", ...); none otherwise.
    const char* encoding = nullptr;
    unsigned char* ownText = nullptr;  // the parser's copy of the input; null for bytes read in place
    size_t textMapped = 0;             // bytes of the copy's own mapping; 0 when it is a heap block
    const unsigned char* textReleased = nullptr;  // the text before this is given back
    // The trees of the tables, shared with the thread's other parsers on
    // them; null when the parser built its own.
    struct QxtSharedTrees* sharedTrees = nullptr;
};

// ---------------------------------------------------------------------------
// Operations

// Builds the keyword tree, then the constant tree, each in table order; then
// reads the whole file at `path` into memory. `diag` null means stderr.
// Only a regular file is read: a named pipe or a device is refused without
// waiting on it. A UTF-8 byte-order mark is passed over; a UTF-16 or UTF-32
// one refuses the text, whose bytes the scanner would misread (0xFF is its
// end-of-input mark).
// Returns QXT_OK (0), QXT_ERR_FILE (3: cannot open, size or read the file, or
// no regular file), QXT_ERR_MEMORY (5), QXT_ERR_DUPLICATE (7: a table holds a
// name twice) or QXT_ERR_ENCODING (9: a UTF-16 or UTF-32 text; `encoding`
// names it).
// Failures are written to the diagnostic stream; errorCount is not touched.
int QxtOpen(QxtParser* parser, const char* path, FILE* diag, const QXT_KEYWORD_DEF* keywords,
            const QXT_CONST_DEF* constants);

// As QxtOpen, but parses the `size` bytes at `data` where they are, without a
// copy: they must stay unchanged until QxtClose. `name` stands for the path
// in messages. Returns QXT_OK, QXT_ERR_MEMORY, QXT_ERR_DUPLICATE or
// QXT_ERR_ENCODING.
int QxtOpenMemory(QxtParser* parser, const char* name, const void* data, size_t size, FILE* diag,
                  const QXT_KEYWORD_DEF* keywords, const QXT_CONST_DEF* constants);

// Declares a pair of tables that stays, unchanged, as long as the program
// runs (constant data): the parsers of a thread opened on exactly these two
// share one build of their lookup trees. Any thread may declare, at any time;
// declaring a pair twice does nothing.
void QxtShareTables(const QXT_KEYWORD_DEF* keywords, const QXT_CONST_DEF* constants);

// Returns the next construct with its nested constructs, or null at the end
// of the input. Clients always pass a null parent; the construct belongs to
// the caller, who releases it with QxtFreeNode.
QxtNode* QxtParseNext(QxtParser* parser, QxtNode* parent);

// Closes the input, frees the text, the token buffers and the trees of the
// parser's own (alias nodes and their names included), lets go of shared
// ones, and sets the tree roots to none. Safe
// after a failed open, twice, and on a parser that was never opened.
void QxtClose(QxtParser* parser);

// Frees a construct, its children, its values and the nodes chained after
// it. Null does nothing. Only for constructs the parser made; the parser may
// keep their memory for the next constructs until QxtClose. A top-level
// construct goes back whole at once; the nodes of a part of one released on
// its own keep their memory until the construct they were part of goes.
void QxtFreeNode(QxtParser* parser, QxtNode* node);

// Writes the construct, its children and the nodes chained after it to
// `stream` in keyword-file form. Nothing is flushed.
void QxtDumpNode(QxtParser* parser, const QxtNode* node, FILE* stream);

// Applies an alias construct (two strings: the new name, then an existing
// keyword written with its leading dot): afterwards the new name parses as
// the target keyword, with the target's id. Both texts are upper-cased in
// place. Returns 1 when nothing was added (wrong shape, or an error, which is
// reported and counted); otherwise the insertion result: 0 inserted, 1 the
// name was already present (nothing is reported then).
int QxtApplyAlias(QxtParser* parser, QxtNode* node);

// Looks up a keyword as written in a file ("..LAYER"). Text without a leading
// dot, empty text or dots alone find nothing. Returns the definition node or
// null; when found, the number of dots is stored in the node's level and, if
// `level` is not null, in *level. At most 32 characters after the dots are
// compared. Case-sensitive.
QxtDefNode* QxtFindKeyword(QxtParser* parser, const char* text, int32_t* level);

// Looks up a constant name (no dots are stripped; at most 32 characters are
// compared). Returns 1 and stores its value in *value when found; returns 0
// and stores 0 otherwise. `value` may be null.
int QxtFindConst(QxtParser* parser, const char* name, int32_t* value);
