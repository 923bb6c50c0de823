// Opening the input, parsing constructs and their checks.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "keyword/QxtInternal.h"
#include "units/NumberText.h"

// ---------------------------------------------------------------------------
// Opening and closing

static void WriteOpenError(QxtParser* p, const char* first, const char* name, const char* second) {
    std::fprintf(p->diag, first, name);
    std::fputs(second, p->diag);
}

// The steps every open shares: the two trees, then the token buffers.
static int OpenCommon(QxtParser* p, FILE* diag, const QXT_KEYWORD_DEF* keywords,
                      const QXT_CONST_DEF* constants) {
    p->diag = diag ? diag : stderr;
    int status = QxtBuildTrees(p, keywords, constants);
    if (status != QXT_OK) return status;
    p->pushback = static_cast<char*>(QxtMalloc(QXT_TOKEN_SIZE));
    p->token = static_cast<char*>(QxtMalloc(QXT_TOKEN_SIZE));
    if (!p->pushback || !p->token) {
        std::fputs("\nError: on allocating memory for token scanner.\n", p->diag);
        std::fputs("(check for sufficient memory on system)\n\n", p->diag);
        return QXT_ERR_MEMORY;
    }
    p->pushback[0] = 0;
    // Fully defined, since the lookup memo loads whole words from it.
    std::memset(p->token, 0, QXT_TOKEN_SIZE);
    // Without the memo lookups only take longer.
    p->lookupMemo = static_cast<QxtLookupMemo*>(QxtMalloc(sizeof(QxtLookupMemo)));
    if (p->lookupMemo) std::memset(p->lookupMemo, 0, sizeof(QxtLookupMemo));
    p->hasPushback = false;
    p->lastKind = 0;
    return QXT_OK;
}

// The encoding a byte-order mark at the start of the text names; the longer
// marks first, since the UTF-32 LE mark begins with the UTF-16 LE one.
static const char* WideEncoding(const unsigned char* text, size_t size) {
    struct Mark {
        const char* bytes;
        size_t length;
        const char* name;
    };
    static const Mark kMarks[] = {
        {"\xFF\xFE\x00\x00", 4, "UTF-32 LE"},
        {"\x00\x00\xFE\xFF", 4, "UTF-32 BE"},
        {"\xFF\xFE", 2, "UTF-16 LE"},
        {"\xFE\xFF", 2, "UTF-16 BE"},
    };
    for (const Mark& m : kMarks)
        if (size >= m.length && std::memcmp(text, m.bytes, m.length) == 0) return m.name;
    return nullptr;
}

// Refuses a text in a wide encoding; a UTF-8 mark is passed over by StartText.
static int CheckEncoding(QxtParser* p, const char* name) {
    p->encoding = WideEncoding(p->text, static_cast<size_t>(p->textEnd - p->text));
    if (!p->encoding) return QXT_OK;
    std::fprintf(p->diag, "\nError: parser input file (%s) is %s text.\n", name, p->encoding);
    std::fputs("(save it again as 8-bit text)\n\n", p->diag);
    QxtFreeText(p);
    p->textEnd = p->readPos = nullptr;
    return QXT_ERR_ENCODING;
}

static void StartText(QxtParser* p, size_t size, const QXT_KEYWORD_DEF* keywords,
                      const QXT_CONST_DEF* constants) {
    p->readPos = p->text;
    p->textEnd = p->text + size;
    p->line = 1;
    p->siblingLevel = 1;
    p->errorCount = 0;
    p->keywordTable = keywords;
    p->constTable = constants;
    p->encoding = nullptr;
    if (size >= 3 && std::memcmp(p->text, "\xEF\xBB\xBF", 3) == 0) p->readPos += 3;
    QxtIndexDefinitions(p);
}

// Ends an open whose file could not be read whole: the message, and the text
// and the file let go.
static int ReadFailed(QxtParser* p, const char* first, const char* path) {
    WriteOpenError(p, first, path, "(check for bad or corrupted file)\n\n");
    QxtFreeText(p);
    std::fclose(p->input);
    p->input = nullptr;
    return QXT_ERR_FILE;
}

int QxtOpen(QxtParser* p, const char* path, FILE* diag, const QXT_KEYWORD_DEF* keywords,
            const QXT_CONST_DEF* constants) {
    int status = OpenCommon(p, diag, keywords, constants);
    if (status != QXT_OK) return status;
    if (!path) path = "";

    // Without blocking: opening a named pipe would otherwise wait for a
    // writer, and reading a device would never end.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        WriteOpenError(p, "\nError: on opening parser input file (%s) for reading.\n", path,
                       "(check for a file or directory permission problem)\n\n");
        return QXT_ERR_FILE;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        WriteOpenError(p, "\nError: parser input file (%s) is not a regular file.\n", path,
                       "(a named pipe, a device or a folder cannot be read)\n\n");
        return QXT_ERR_FILE;
    }
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    p->input = ::fdopen(fd, "rb");
    if (!p->input) {
        ::close(fd);
        WriteOpenError(p, "\nError: on opening parser input file (%s) for reading.\n", path,
                       "(check for a file or directory permission problem)\n\n");
        return QXT_ERR_FILE;
    }
    if (fstat(fileno(p->input), &info) != 0 || info.st_size < 0 ||
        static_cast<unsigned long long>(info.st_size) > SIZE_MAX / 2) {
        WriteOpenError(p, "\nError: while trying to get size of parser input file (%s).\n", path,
                       "(check for bad or corrupted file)\n\n");
        return QXT_ERR_FILE;
    }
    const size_t size = static_cast<size_t>(info.st_size);
    p->ownText = QxtAllocText(p, size);
    p->text = p->ownText;
    if (!p->text) {
        WriteOpenError(p, "\nError: on allocating memory for parser input file (%s).\n", path,
                       "(check for sufficient memory on system)\n\n");
        std::fclose(p->input);
        p->input = nullptr;
        return QXT_ERR_MEMORY;
    }
    const size_t got = size ? std::fread(p->ownText, 1, size, p->input) : 0;
    if (got != size || std::ferror(p->input))
        return ReadFailed(p, "\nError: while trying to read parser input file (%s).\n", path);
    // A byte beyond the size means the file grew while it was read.
    if (std::fgetc(p->input) != EOF || !std::feof(p->input))
        return ReadFailed(p, "\nError: while trying to read last byte in parser input file (%s).\n", path);
    p->textEnd = p->text + size;
    if (CheckEncoding(p, path) != QXT_OK) {
        std::fclose(p->input);
        p->input = nullptr;
        return QXT_ERR_ENCODING;
    }
    StartText(p, size, keywords, constants);
    return QXT_OK;
}

int QxtOpenMemory(QxtParser* p, const char* name, const void* data, size_t size, FILE* diag,
                  const QXT_KEYWORD_DEF* keywords, const QXT_CONST_DEF* constants) {
    int status = OpenCommon(p, diag, keywords, constants);
    if (status != QXT_OK) return status;
    // An empty text still needs a position that is not null.
    static const unsigned char kNoBytes[1] = {0};
    p->text = size ? static_cast<const unsigned char*>(data) : kNoBytes;
    p->ownText = nullptr;
    p->textMapped = 0;
    p->textReleased = nullptr;
    p->textEnd = p->text + size;
    if (CheckEncoding(p, name ? name : "") != QXT_OK) return QXT_ERR_ENCODING;
    StartText(p, size, keywords, constants);
    return QXT_OK;
}

void QxtClose(QxtParser* p) {
    if (p->input) std::fclose(p->input);
    p->input = nullptr;
    QxtFreeText(p);
    p->textEnd = p->readPos = nullptr;
    QxtFree(p->pushback);
    p->pushback = nullptr;
    QxtFree(p->token);
    p->token = nullptr;
    p->hasPushback = false;
    QxtReleaseNodeBlocks(p);
    QxtFree(p->lookupMemo);
    p->lookupMemo = nullptr;
    QxtReleaseTrees(p);
}

// ---------------------------------------------------------------------------
// Number classification, after strtol with base 0 and strtod, but on bytes
// and in every locale alike. A real is decimal only: no hexadecimal floats,
// no infinity, no NaN.

struct IntScan {
    int32_t value;    // clamped to the 32-bit limits
    const char* end;  // where the conversion stopped (the start when nothing converted)
};

static int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return 99;
}

static IntScan ScanInt(const char* text) {
    const char* s = text;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    int base = 10;
    if (s[0] == '0' && (s[1] == 'X' || s[1] == 'x') && DigitValue(s[2]) < 16) {
        base = 16;
        s += 2;
    } else if (s[0] == '0') {
        base = 8;
    }
    const char* digits = s;
    long long magnitude = 0;
    const long long limit = negative ? -static_cast<long long>(INT32_MIN) : INT32_MAX;
    while (DigitValue(*s) < base) {
        magnitude = magnitude * base + DigitValue(*s);
        if (magnitude > limit) magnitude = limit;  // clamps as a 32-bit strtol does
        ++s;
    }
    if (s == digits) return {0, text};
    return {static_cast<int32_t>(negative ? -magnitude : magnitude), s};
}

// The end of the longest decimal real at the start of `text` (text itself when none).
static const char* ScanRealEnd(const char* text) {
    const char* s = text;
    if (*s == '+' || *s == '-') ++s;
    size_t digits = 0;
    while (*s >= '0' && *s <= '9') ++s, ++digits;
    if (*s == '.') {
        ++s;
        while (*s >= '0' && *s <= '9') ++s, ++digits;
    }
    if (digits == 0) return text;
    if (*s == 'E' || *s == 'e') {
        const char* e = s + 1;
        if (*e == '+' || *e == '-') ++e;
        if (*e >= '0' && *e <= '9') {
            while (*e >= '0' && *e <= '9') ++e;
            s = e;
        }
    }
    return s;
}

// A whole decimal integer of one to nine digits without a leading zero: what
// ScanInt reads the same way, converted without its base and range checks.
static inline bool SmallDecimal(const char* t, size_t n, int32_t& value) {
    if (n == 0 || n > 9 || t[0] < '1' || t[0] > '9') return false;
    int32_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned d = static_cast<unsigned char>(t[i]) - '0';
        if (d > 9) return false;
        v = v * 10 + static_cast<int32_t>(d);
    }
    value = v;
    return true;
}

// What ReadReal made of a token.
enum eRealToken { kNotReal, kReal, kRealOutOfRange };

// qm::ParseDecimalReal on a token, with the common short decimals converted
// here: up to 15 significant digits and a power of ten of at most 22 either
// way are one exact integer and one exact power, so one multiplication or
// division gives the correctly rounded value, as from_chars does. Anything
// else goes to ParseDecimalReal. The shape checked is that of a whole
// decimal real (IsWholeReal): a token of that shape that ParseDecimalReal
// refuses is beyond the range of a double.
static eRealToken ReadReal(const char* t, size_t n, double& value) {
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* s = t;
    const char* const end = t + n;
    const bool negative = s < end && *s == '-';
    if (s < end && (*s == '+' || *s == '-')) ++s;
    uint64_t mantissa = 0;
    int significant = 0;
    int fraction = 0;
    bool digits = false;
    bool slow = false;
    const auto digit = [&](unsigned d) {
        digits = true;
        if (mantissa == 0 && d == 0) return;
        if (++significant > 15) slow = true;
        mantissa = mantissa * 10 + d;
    };
    for (unsigned d; s < end && (d = static_cast<unsigned char>(*s) - '0') <= 9; ++s) digit(d);
    if (s < end && *s == '.') {
        for (++s; s < end && static_cast<unsigned>(static_cast<unsigned char>(*s) - '0') <= 9;
             ++s, ++fraction)
            digit(static_cast<unsigned char>(*s) - '0');
    }
    if (!digits) return kNotReal;
    int exponent = 0;
    if (s < end && (*s == 'e' || *s == 'E')) {
        ++s;
        const bool negativeExponent = s < end && *s == '-';
        if (s < end && (*s == '+' || *s == '-')) ++s;
        int exponentDigits = 0;
        for (; s < end && static_cast<unsigned>(static_cast<unsigned char>(*s) - '0') <= 9; ++s) {
            if (++exponentDigits > 3) slow = true;
            if (!slow) exponent = exponent * 10 + (*s - '0');
        }
        if (exponentDigits == 0) return kNotReal;
        if (negativeExponent) exponent = -exponent;
    }
    if (s != end) return kNotReal;
    const int power = exponent - fraction;
    if (slow || (mantissa != 0 && (power < -22 || power > 22)))
        return qm::ParseDecimalReal(std::string_view(t, n), value) ? kReal : kRealOutOfRange;
    double v = static_cast<double>(mantissa);
    if (mantissa != 0) v = power >= 0 ? v * kPow10[power] : v / kPow10[-power];
    value = negative ? -v : v;
    return kReal;
}

static bool IsWholeInt(const char* t) {
    return *t && *ScanInt(t).end == 0;
}
static bool IsWholeReal(const char* t) {
    return *t && *ScanRealEnd(t) == 0;
}

// ---------------------------------------------------------------------------
// Keyword lookup of the current token. A keyword token is looked up where a
// value list ends, again where the siblings are collected and again when its
// own construct starts; the result is kept until the token buffer changes.

// The memo is probed with the key's length and its first and last 8 bytes,
// which the token buffer (QXT_TOKEN_SIZE bytes) always lets us load; a key
// of up to 16 bytes is then fully compared, a longer one compared again.
static inline uint64_t LoadKeyBytes(const char* s, size_t n) {
    uint64_t word = 0;
    std::memcpy(&word, s, 8);
    return n >= 8 ? word : word & ((uint64_t{1} << (8 * n)) - 1);
}

static const QxtDefNode* MemoFind(QxtParser* p, int32_t dots) {
    const char* key = p->token + dots;
    size_t length = p->tokenLength - static_cast<size_t>(dots);
    if (length > QXT_LOOKUP_LENGTH) length = QXT_LOOKUP_LENGTH;
    QxtLookupMemo* memo = p->lookupMemo;
    if (!memo || p->tokenLength < static_cast<size_t>(dots) + 1 || dots + 8 > QXT_TOKEN_SIZE)
        return QxtFindKeyword(p, p->token, nullptr);
    const uint64_t head = LoadKeyBytes(key, length);
    const uint64_t tail = length >= 8 ? LoadKeyBytes(key + length - 8, 8) : 0;
    const uint64_t mix = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ length;
    QxtLookupMemo::Slot& slot = memo->slots[(mix >> 40) % QxtLookupMemo::kSlots];
    if (slot.length == length && slot.head == head && slot.tail == tail &&
        (length <= 16 || std::memcmp(slot.key, key, length) == 0))
        return slot.def;
    const QxtDefNode* def = QxtFindKeyword(p, p->token, nullptr);
    slot.length = static_cast<uint32_t>(length);
    slot.head = head;
    slot.tail = tail;
    slot.def = def;
    std::memcpy(slot.key, key, length);
    slot.key[length] = 0;
    return def;
}

static void LookupTokenText(QxtParser* p) {
    int32_t dots = 0;
    while (p->token[dots] == '.') ++dots;
    p->tokenDef = dots > 0 && p->token[dots] ? MemoFind(p, dots) : nullptr;
    p->tokenLevel = p->tokenDef ? dots : 0;
}

// The memo slot of a whole short token (1 to 16 bytes) and the key it is
// compared by.
struct TokenKey {
    uint64_t head, tail;
};
static inline QxtLookupMemo::Token& TokenSlot(QxtLookupMemo* memo, const char* token, size_t n,
                                              TokenKey& key) {
    key.head = LoadKeyBytes(token, n < 8 ? n : 8);
    key.tail = n > 8 ? LoadKeyBytes(token + 8, n - 8) : 0;
    const uint64_t mix = ((key.head ^ (key.tail * 0xC2B2AE3D27D4EB4Full) ^ n) * 0x9E3779B97F4A7C15ull) >> 58;
    return memo->tokens[mix % QxtLookupMemo::kSlots];
}

// Looks the current token up: a short one is found whole, dots and all, in
// the memo.
static void LookupTokenNow(QxtParser* p) {
    const size_t n = p->tokenLength;
    QxtLookupMemo* memo = p->lookupMemo;
    if (memo && n >= 1 && n <= 16) {
        TokenKey key;
        QxtLookupMemo::Token& slot = TokenSlot(memo, p->token, n, key);
        if (slot.length == n && slot.head == key.head && slot.tail == key.tail) {
            p->tokenDef = slot.def;
            p->tokenLevel = slot.level;
        } else {
            LookupTokenText(p);
            slot.head = key.head;
            slot.tail = key.tail;
            slot.length = static_cast<uint32_t>(n);
            slot.def = p->tokenDef;
            slot.level = p->tokenLevel;
        }
    } else {
        LookupTokenText(p);
    }
    p->tokenLooked = true;
}

// The memo's answer for a short token, when it has one.
static inline bool LookupTokenRemembered(QxtParser* p) {
    const size_t n = p->tokenLength;
    QxtLookupMemo* memo = p->lookupMemo;
    if (!memo || n < 1 || n > 16) return false;
    TokenKey key;
    const QxtLookupMemo::Token& slot = TokenSlot(memo, p->token, n, key);
    if (slot.length != n || slot.head != key.head || slot.tail != key.tail) return false;
    p->tokenDef = slot.def;
    p->tokenLevel = slot.level;
    p->tokenLooked = true;
    return true;
}

static inline const QxtDefNode* LookupToken(QxtParser* p, int32_t* level) {
    if (!p->tokenLooked && !LookupTokenRemembered(p)) LookupTokenNow(p);
    if (level) *level = p->tokenLevel;
    return p->tokenDef;
}

// ---------------------------------------------------------------------------
// Diagnostics

static const char* const kInKeywordAt = "   in keyword <%s> at line # %d\n";
static const char* const kInKeywordAbove = "   in keyword <%s> above line # %d\n";

static void ReportValue(QxtParser* p, const char* first, const char* token, const char* second,
                        const QxtNode* n) {
    ++p->errorCount;
    std::fprintf(p->diag, first, token);
    std::fprintf(p->diag, second, n->name, p->line);
}

static void ReportAbove(QxtParser* p, const char* first, int value, const QxtNode* n) {
    ++p->errorCount;
    std::fprintf(p->diag, first, value);
    std::fprintf(p->diag, kInKeywordAbove, n->name, p->line - 1);
}

// ---------------------------------------------------------------------------
// Value lists

namespace {

// The growing value array of one construct.
struct ValueList {
    QxtNode* node;
    size_t room;
    size_t elementSize;
    bool failed;  // out of memory: later values are dropped
};

}  // namespace

static size_t ElementSize(int32_t valueType) {
    switch (valueType) {
        case QXT_TYPE_INT:
        case QXT_TYPE_CONST:
            return sizeof(int32_t);
        case QXT_TYPE_DOUBLE:
            return sizeof(double);
        case QXT_TYPE_STRING:
            return sizeof(char*);
        default:
            return 0;
    }
}

static size_t InitialRoom(const QxtDefNode* def) {
    return (def->argCount < 1 || (def->flags & QXT_FLAG_MODULO)) ? 16 : static_cast<size_t>(def->argCount);
}

static void* NextSlot(QxtParser* p, ValueList& list) {
    QxtNode* n = list.node;
    size_t count = static_cast<size_t>(n->count);
    if (!n->values || (count > 0 && count % list.room == 0)) {
        size_t room = n->values ? 2 * (list.room > 16 ? list.room : 16) : list.room;
        void* grown = nullptr;
        if (n->values == QxtInlineValues(n)) {
            grown = QxtMalloc(room * list.elementSize);
            if (grown) std::memcpy(grown, n->values, count * list.elementSize);
        } else {
            grown = QxtRealloc(n->values, room * list.elementSize);
        }
        if (!grown) {
            if (!list.failed) {
                ++p->errorCount;
                std::fputs("Error: Out of memory reading values\n", p->diag);
                std::fprintf(p->diag, kInKeywordAt, n->name, p->line);
            }
            list.failed = true;
            return nullptr;
        }
        n->values = grown;
        list.room = room;
        QxtNoteOutOfLine(p);
    }
    return static_cast<char*>(n->values) + count * list.elementSize;
}

// The slot of the next value: straight into the array while it has room.
static inline void* ValueSlot(QxtParser* p, ValueList& list) {
    QxtNode* n = list.node;
    if (n->values && static_cast<size_t>(n->count) < list.room)
        return static_cast<char*>(n->values) + static_cast<size_t>(n->count) * list.elementSize;
    return NextSlot(p, list);
}

static void StoreInt(QxtParser* p, ValueList& list, int32_t v) {
    if (void* slot = ValueSlot(p, list)) {
        std::memcpy(slot, &v, sizeof v);
        ++list.node->count;
    }
}

static void StoreDouble(QxtParser* p, ValueList& list, double v) {
    if (void* slot = ValueSlot(p, list)) {
        std::memcpy(slot, &v, sizeof v);
        ++list.node->count;
    }
}

static void StoreText(QxtParser* p, ValueList& list, const char* token) {
    void* slot = NextSlot(p, list);
    if (!slot) return;
    char* text = QxtUnescape(token);
    if (!text) {
        if (!list.failed) {
            ++p->errorCount;
            std::fputs("Error: Out of memory reading values\n", p->diag);
            std::fprintf(p->diag, kInKeywordAt, list.node->name, p->line);
        }
        list.failed = true;
        return;
    }
    std::memcpy(slot, &text, sizeof text);
    ++list.node->count;
    QxtNoteOutOfLine(p);
}

// A token that is no number of the construct's type: a string, a constant
// or a number of the other type (`otherType`, reported with `otherError`) is
// reported and passed over; a keyword, or a word that does not start like a
// number (`noNumber`), ends the values (true); anything else is a bad number
// (`badError`). The two tests are asked only when their turn comes: the
// keyword that ends every value list gets no further than the lookup.
template <class OtherType, class NoNumber>
static inline bool NotANumber(QxtParser* p, const char* token, bool isString, OtherType otherType,
                              const char* otherError, NoNumber noNumber, const char* badError,
                              const QxtNode* n) {
    if (isString) {
        ReportValue(p, "Error: Unexpected string <\"%s\">\n", token, kInKeywordAt, n);
    } else if (LookupToken(p, nullptr)) {
        return true;
    } else if (QxtFindConst(p, token, nullptr)) {
        ReportValue(p, "Error: Unexpected constant <%s>\n", token, kInKeywordAt, n);
    } else if (otherType()) {
        ReportValue(p, otherError, token, kInKeywordAt, n);
    } else if (noNumber()) {
        return true;
    } else {
        ReportValue(p, badError, token, kInKeywordAt, n);
    }
    return false;
}

static void ReadValues(QxtParser* p, QxtNode* n, const QxtDefNode* def, const QxtNode* reporting) {
    ValueList list{n, InitialRoom(def), ElementSize(n->valueType), false};
    // The scanner's messages name the reporting construct for integer lists
    // and the construct itself for the others.
    const char* scanName = n->valueType == QXT_TYPE_INT ? reporting->name : n->name;
    char* token = p->token;
    for (;;) {
        int kind = QxtScanToken(p, scanName, token);
        if (kind == QXT_TOK_END) break;
        if (kind == QXT_TOK_OPEN || kind == QXT_TOK_CLOSE || kind == QXT_TOK_COMMA) continue;
        const bool isString = kind == QXT_TOK_STRING;
        bool stop = false;
        switch (n->valueType) {
            case QXT_TYPE_INT: {
                int32_t small = 0;
                if (!isString && SmallDecimal(token, p->tokenLength, small)) {
                    StoreInt(p, list, small);
                    break;
                }
                // A keyword (".SEVERE") holds no digits: ScanInt would stop at its start.
                const IntScan number = token[0] == '.' ? IntScan{0, token} : ScanInt(token);
                if (!isString && token[0] && *number.end == 0)
                    StoreInt(p, list, number.value);
                else
                    stop = NotANumber(
                        p, token, isString, [&] { return IsWholeReal(token); },
                        "Error: Unexpected double <%s>\n", [&] { return *number.end == token[0]; },
                        "Error: Bad int value <%s>\n", n);
                break;
            }
            case QXT_TYPE_DOUBLE: {
                double v = 0.0;
                const eRealToken real = isString ? kNotReal : ReadReal(token, p->tokenLength, v);
                if (real == kReal) {
                    StoreDouble(p, list, v);
                } else if (real == kRealOutOfRange) {
                    // Decimal in form, but beyond the range of a double.
                    ReportValue(p, "Error: Bad double value <%s>\n", token, kInKeywordAt, n);
                } else {
                    stop = NotANumber(
                        p, token, isString, [&] { return IsWholeInt(token); }, "Error: Unexpected int <%s>\n",
                        [&] { return *ScanRealEnd(token) == token[0]; }, "Error: Bad double value <%s>\n", n);
                }
                break;
            }
            case QXT_TYPE_STRING:
                if (isString) {
                    StoreText(p, list, token);
                } else if (LookupToken(p, nullptr)) {
                    stop = true;
                } else if (QxtFindConst(p, token, nullptr)) {
                    ReportValue(p, "Error: Unexpected constant <%s>\n", token, kInKeywordAt, n);
                } else if (IsWholeInt(token)) {
                    ReportValue(p, "Error: Unexpected int <%s>\n", token, kInKeywordAt, n);
                } else if (IsWholeReal(token)) {
                    ReportValue(p, "Error: Unexpected double <%s>\n", token, kInKeywordAt, n);
                } else {
                    stop = true;
                }
                break;
            default: {  // QXT_TYPE_CONST
                int32_t value = 0;
                if (isString) {
                    ReportValue(p, "Error: Unexpected string <\"%s\">\n", token, kInKeywordAt, n);
                } else if (QxtFindConst(p, token, &value)) {
                    if (QxtConstAllowed(def, token))
                        StoreInt(p, list, value);
                    else
                        ReportValue(p, "Error: Constant <%s> not allowed\n", token, kInKeywordAt, n);
                } else if (LookupToken(p, nullptr)) {
                    stop = true;
                } else if (IsWholeInt(token)) {
                    ReportValue(p, "Error: Unexpected int <%s>\n", token, kInKeywordAt, n);
                } else if (IsWholeReal(token)) {
                    // The second line's dropped "i" is what readers of these logs know.
                    ReportValue(p, "Error: Unexpected double <%s>\n", token,
                                "   n keyword <%s> at line # %d\n", n);
                } else {
                    ReportValue(p, "Error: Bad constant value <%s>\n", token, kInKeywordAt, n);
                }
                break;
            }
        }
        if (stop) {
            QxtPushBack(p, token);
            break;
        }
    }

    // Argument check.
    const int32_t expected = def->argCount;
    if (n->count < expected) {
        ReportAbove(p, "Error: Expected <%d> arguments\n", expected, n);
    } else if (n->count > expected) {
        int32_t keep = n->count;
        if (!(def->flags & QXT_FLAG_MODULO)) {
            ReportAbove(p, "Error: Too many arguments <%d>\n", n->count, n);
            keep = expected;
        } else if (expected != 0 && n->count % expected != 0) {
            ++p->errorCount;
            std::fprintf(p->diag, "Error: Arguments <%d> must be modulo <%d>\n", n->count, expected);
            std::fprintf(p->diag, kInKeywordAbove, n->name, p->line - 1);
            keep = n->count - n->count % expected;
        }
        if (n->valueType == QXT_TYPE_STRING) {
            char** texts = static_cast<char**>(n->values);
            for (int32_t i = keep; i < n->count; ++i) QxtFree(texts[i]);
        }
        n->count = keep;
    }
}

// ---------------------------------------------------------------------------
// Constructs

// `token` is the parser's token buffer, whose text has p->tokenLength bytes.
static QxtNode* NewNode(QxtParser* p, const char* token, const QxtDefNode* def, int32_t level) {
    const size_t valueBytes = InitialRoom(def) * ElementSize(def->valueType);
    QxtNode* n = QxtAllocNode(p);
    if (!n) return nullptr;
    // The buffer holds QXT_TOKEN_SIZE bytes, so the whole name field can be
    // copied at once and then cut; what follows the terminator is unused.
    std::memcpy(n->name, token, QXT_NAME_SIZE);
    n->name[p->tokenLength < QXT_NAME_SIZE - 1 ? p->tokenLength : QXT_NAME_SIZE - 1] = 0;
    n->id = def->id;
    n->valueType = static_cast<int16_t>(def->valueType);
    n->level = static_cast<int16_t>(level);
    n->count = 0;
    n->line = p->line;
    n->values = valueBytes > 0 && valueBytes <= kQxtInlineValueBytes ? QxtInlineValues(n) : nullptr;
    n->next = nullptr;
    n->child = nullptr;
    return n;
}

static void ReportNotAllowed(QxtParser* p, const char* token, const QxtNode* reporting) {
    ++p->errorCount;
    std::fprintf(p->diag, "Error: Keyword <%s> not allowed\n", token);
    std::fprintf(p->diag, kInKeywordAt, reporting->name, p->line);
}

static void Append(QxtNode*& tail, QxtNode* chain) {
    while (tail->next) tail = tail->next;
    tail->next = chain;
}

// Collects what follows N: the constructs nested in it and, when N heads a
// sibling run, the siblings of its level.
static void CollectChildren(QxtParser* p, QxtNode* n, QxtNode* reporting, const QxtDefNode* def, int32_t s0) {
    const int32_t level = n->level;
    QxtNode* childTail = nullptr;  // last node of N's child list, found lazily
    QxtNode* siblingTail = n;      // last node of N's chain
    const QxtDefNode* reportingDef = nullptr;
    char* token = p->token;
    for (;;) {
        int kind = QxtScanToken(p, n->name, token);
        if (kind == QXT_TOK_END) return;
        QxtPushBack(p, token);
        // A quoted string is never a keyword, whatever it holds.
        if (kind != QXT_TOK_WORD || token[0] != '.') return;
        int32_t k = 0;
        const QxtDefNode* next = LookupToken(p, &k);
        if (!next || k == 1) return;

        if (k > level) {
            if (QxtKeywordAllowed(p, def, next->id)) {
                // Children that arrive in more than one run are all kept, in
                // file order: a later run is appended, nothing is lost.
                QxtNode* run = QxtParseNext(p, n);
                if (run) {
                    if (!n->child) {
                        n->child = run;
                    } else {
                        if (!childTail) childTail = n->child;
                        Append(childTail, run);
                    }
                }
            } else {
                ReportNotAllowed(p, token, reporting);
                QxtFreeNode(p, QxtParseNext(p, n));
            }
        } else if (k == level && level > p->siblingLevel) {
            p->siblingLevel = level;
            if (!reportingDef) reportingDef = reporting == n ? def : QxtNodeDefinition(p, reporting);
            const bool allowed = reportingDef && QxtKeywordAllowed(p, reportingDef, next->id);
            if (allowed) {
                QxtNode* sibling = QxtParseNext(p, reporting);
                if (!sibling) return;
                Append(siblingTail, sibling);
            } else {
                ReportNotAllowed(p, token, reporting);
                QxtFreeNode(p, QxtParseNext(p, reporting));
            }
            p->siblingLevel = s0;
        } else {
            return;
        }
    }
}

static const char* TableNameOf(const QxtParser* p, int32_t id) {
    for (const QXT_KEYWORD_DEF* k = p->keywordTable; k && k->id != 0; ++k)
        if (k->id == id) return k->name ? k->name : "";
    return "";
}

// True when every child N may have repeats: only allowed children are ever
// linked under N, so there is nothing to compare then (a rule with its
// layers), and a long child list need not be walked.
static bool OnlyRepeatableChildren(QxtParser* p, const QxtDefNode* def) {
    for (const int32_t* list : {def->requiredIds, def->optionalIds}) {
        for (const int32_t* id = list; id && *id; ++id) {
            const QxtDefNode* child = nullptr;
            if (*id > 0 && *id < p->defByIdCount) {
                child = p->defById[*id];
            } else {
                QxtNode probe{};  // found by its id alone
                probe.id = *id;
                child = QxtNodeDefinitionSlow(p, &probe);
            }
            if (!child || !(child->flags & QXT_FLAG_REPEAT)) return false;
        }
    }
    return true;
}

static void CheckDuplicates(QxtParser* p, QxtNode* n, const QxtDefNode* nodeDef) {
    if (!n->child || !n->child->next || OnlyRepeatableChildren(p, nodeDef)) return;
    const QxtDefNode* def = nullptr;
    for (QxtNode* c = n->child; c; c = c->next) {
        // Runs of one keyword (layers) share the lookup.
        if (!def || def->id != c->id) def = QxtNodeDefinition(p, c);
        if (def && (def->flags & QXT_FLAG_REPEAT)) continue;
        QxtNode* prev = c;
        while (QxtNode* later = prev->next) {
            if (later->id != c->id) {
                prev = later;
                continue;
            }
            ++p->errorCount;
            std::fprintf(p->diag, "Error: Duplicate keyword <%s> not allowed\n", later->name);
            std::fprintf(p->diag, kInKeywordAbove, n->name, p->line);
            std::fputs("   The following keyword construct skipped due to errors\n", p->diag);
            prev->next = later->next;
            later->next = nullptr;
            QxtDumpNode(p, later, p->diag);
            std::fputs("\n", p->diag);
            QxtFreeNode(p, later);
        }
    }
}

// True when every required child is present; otherwise reports each missing one.
static bool CheckRequired(QxtParser* p, QxtNode* n, const QxtDefNode* def) {
    int missing = 0;
    for (const int32_t* id = def->requiredIds; id && *id; ++id) {
        bool found = false;
        for (const QxtNode* c = n->child; c && !found; c = c->next) found = c->id == *id;
        if (found) continue;
        ++missing;
        std::fprintf(p->diag, "Error: Required keyword <%s> does not exist\n", TableNameOf(p, *id));
        std::fprintf(p->diag, kInKeywordAbove, n->name, p->line);
    }
    if (missing == 0) return true;
    std::fputs("   The following keyword construct skipped due to errors\n", p->diag);
    QxtDumpAlone(p, n);
    std::fputs("\n", p->diag);
    p->errorCount += missing;
    return false;
}

QxtNode* QxtParseNext(QxtParser* p, QxtNode* parent) {
    if (!p->token || !p->pushback) return nullptr;  // not open
    QxtReleaseReadText(p);
    const int32_t s0 = p->siblingLevel;
    char* token = p->token;
    // At the top level every recovery starts over here; a loop rather than
    // a call, so that a long run of bad constructs cannot exhaust the stack.
    for (;;) {
        int kind = QxtScanToken(p, parent ? parent->name : nullptr, token);
        if (kind == QXT_TOK_END) {
            p->siblingLevel = s0;
            return nullptr;
        }
        int32_t level = 0;
        const QxtDefNode* def = kind == QXT_TOK_STRING ? nullptr : LookupToken(p, &level);
        if (!def) {
            ++p->errorCount;
            std::fprintf(p->diag, "Error: Unknown keyword <%s> at line # %d\n", token, p->line);
            for (;;) {
                kind = QxtScanToken(p, nullptr, token);
                if (kind == QXT_TOK_END) break;
                if (kind == QXT_TOK_WORD && token[0] == '.' && LookupToken(p, nullptr)) {
                    QxtPushBack(p, token);
                    break;
                }
            }
            parent = nullptr;
            continue;
        }

        // The first node made while no construct is being built heads one:
        // every block made until it is complete is part of it.
        const bool building = p->openConstruct != nullptr;
        QxtNode* n = NewNode(p, token, def, level);
        const bool heads = !building && p->openConstruct != nullptr;
        if (!n) {
            // The parse ends here; a count keeps the file from passing as clean.
            ++p->errorCount;
            std::fprintf(p->diag, "Error: Out of memory reading keyword <%s> at line # %d\n", token, p->line);
            p->siblingLevel = s0;
            return nullptr;
        }
        QxtNode* reporting = parent ? parent : n;

        switch (n->valueType) {
            case QXT_TYPE_INT:
            case QXT_TYPE_DOUBLE:
            case QXT_TYPE_STRING:
            case QXT_TYPE_CONST:
                ReadValues(p, n, def, reporting);
                break;
            case QXT_TYPE_NONE:
                break;
            default:
                QxtSkipLine(p);
                break;
        }

        CollectChildren(p, n, reporting, def, s0);

        if (!parent && n->level >= 2) {
            ++p->errorCount;
            std::fprintf(p->diag, "Error: Bad keyword hierarchy above line # %d\n", p->line);
            std::fputs("   The following keyword construct was ignored:\n", p->diag);
            QxtDumpNode(p, n, p->diag);
            std::fputs("\n", p->diag);
            if (heads) QxtEndConstruct(p);
            QxtFreeNode(p, n);
            continue;
        }

        CheckDuplicates(p, n, def);
        if (!CheckRequired(p, n, def)) {
            if (n->level >= 2) {
                QxtNode* siblings = n->next;
                n->next = nullptr;
                if (heads && siblings) {
                    // The siblings are blocks of the construct N heads: the
                    // first takes N's place, so that the construct returned
                    // is headed by the node that goes back with it.
                    QxtFreeNodeValues(n);
                    QxtFreeNode(p, n->child);
                    QxtNode* first = siblings;
                    std::memcpy(static_cast<void*>(n), first, kQxtNodeBlockSize);
                    if (first->values == QxtInlineValues(first)) n->values = QxtInlineValues(n);
                    QxtFreeNodeBlock(p, first);
                    siblings = n;
                }
                if (heads) QxtEndConstruct(p);
                if (siblings != n) QxtFreeNode(p, n);
                p->siblingLevel = s0;
                return siblings;
            }
            if (heads) QxtEndConstruct(p);
            QxtFreeNode(p, n);
            parent = nullptr;
            continue;
        }
        if (heads) QxtEndConstruct(p);
        p->siblingLevel = s0;
        return n;
    }
}
