// The token scanner and string unescaping.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "keyword/QxtInternal.h"

// Byte classes of the scanner. Bytes are classified by value, never through
// the sign of char: 0xFF is the end-of-input mark and 0x80..0xFE are blanks
// outside quoted strings, whatever char's signedness.
enum eByteClass : unsigned char {
    kClassWord = 0,  // part of a word
    kClassLower,     // a..z: part of a word, upper-cased
    kClassBlank,     // up to 32 (line feed aside) and 0x80..0xFE
    kClassNewline,   // line feed: a blank that counts a line
    kClassBang,      // "!": a comment, or the end of a word
    kClassQuote,     // '"': starts a string (inside a word, an ordinary character)
    kClassOpen,      // "("
    kClassClose,     // ")"
    kClassComma,     // ","
    kClassMark,      // 0xFF: end-of-input mark
};

struct ByteClassTable {
    unsigned char c[256];
    constexpr ByteClassTable() : c() {
        for (int i = 0; i < 256; ++i) {
            if (i <= 32 || (i >= 0x80 && i <= 0xFE))
                c[i] = kClassBlank;
            else if (i >= 'a' && i <= 'z')
                c[i] = kClassLower;
            else
                c[i] = kClassWord;
        }
        c[static_cast<unsigned char>('\n')] = kClassNewline;
        c[static_cast<unsigned char>('!')] = kClassBang;
        c[static_cast<unsigned char>('"')] = kClassQuote;
        c[static_cast<unsigned char>('(')] = kClassOpen;
        c[static_cast<unsigned char>(')')] = kClassClose;
        c[static_cast<unsigned char>(',')] = kClassComma;
        c[0xFF] = kClassMark;
    }
};
static constexpr ByteClassTable kByteClass;

static constexpr int kEnd = -1;  // end of the text, or the mark (consumed)

// Reads the next byte: one carriage return before it is skipped, so CR LF
// reads as LF. Returns kEnd at the end of the text or at the mark; reading
// resumes after the mark on the next call.
static inline int ReadByte(QxtParser* p) {
    const unsigned char* s = p->readPos;
    if (s < p->textEnd && *s == '\r') ++s;
    if (s >= p->textEnd) {
        p->readPos = s;
        return kEnd;
    }
    p->readPos = s + 1;
    return *s == 0xFF ? kEnd : *s;
}

// The byte ReadByte would return, without reading it (kEnd also for the mark).
static inline int PeekByte(const QxtParser* p, const unsigned char** after) {
    const unsigned char* s = p->readPos;
    if (s < p->textEnd && *s == '\r') ++s;
    if (s >= p->textEnd) {
        *after = s;
        return kEnd;
    }
    *after = s + 1;
    return *s == 0xFF ? kEnd : *s;
}

// Skips the rest of a line, the line feed included (or to the end). Every
// byte counts as text here, 0xFF too: it is the Latin-1 letter y with
// diaeresis, which a comment may well hold.
void QxtSkipLine(QxtParser* p) {
    const unsigned char* s = p->readPos;
    const void* lf = std::memchr(s, '\n', static_cast<size_t>(p->textEnd - s));
    p->readPos = lf ? static_cast<const unsigned char*>(lf) + 1 : p->textEnd;
    ++p->line;
}

__attribute__((cold, noinline)) static void ReportTooLong(QxtParser* p, const char* keyword,
                                                          const char* token) {
    char name[QXT_NAME_SIZE];
    if (!keyword) {
        // At the top level no construct is being read; the overlong token
        // itself is what the reader needs to find.
        std::memcpy(name, token, QXT_NAME_SIZE - 1);
        name[QXT_NAME_SIZE - 1] = 0;
        keyword = name;
    }
    ++p->errorCount;
    std::fprintf(p->diag, "Error: Exceeded buffer size of %d reading qxt.\n", QXT_TOKEN_SIZE);
    std::fprintf(p->diag, "   in keyword <%s> above line # %d\n", keyword, p->line - 1);
}

// Out of line: strings are rare beside words, and the word path stays lean.
__attribute__((noinline)) static int ScanString(QxtParser* p, const char* keyword, char* token) {
    size_t n = 0;
    size_t backslashes = 0;  // directly before the current character
    for (;;) {
        int c = ReadByte(p);
        if (c == kEnd) break;  // an unterminated string ends with the text
        if (c == '"' && backslashes % 2 == 0) break;
        if (c == '\n' && backslashes > 0) {
            // Continuation: drop the backslash and the blanks that follow.
            --n;
            ++p->line;
            const unsigned char* after;
            int b;
            while ((b = PeekByte(p, &after)) != kEnd && b <= 32) p->readPos = after;
            backslashes = 0;
            continue;
        }
        if (n == QXT_TOKEN_SIZE - 1) {
            --p->readPos;  // the byte starts the next token
            token[n] = 0;
            ReportTooLong(p, keyword, token);
            p->scanLength = n;
            return QXT_TOK_STRING;
        }
        token[n++] = static_cast<char>(c);
        backslashes = c == '\\' ? backslashes + 1 : 0;
    }
    token[n] = 0;
    p->scanLength = n;
    return QXT_TOK_STRING;
}

// The byte as it goes into a word (a..z upper-cased), or 0 for a byte that
// ends a word: a blank, "!", "(", ")", "," or the mark.
struct WordByteTable {
    unsigned char c[256];
    constexpr WordByteTable() : c() {
        for (int i = 0; i < 256; ++i) {
            unsigned char cls = kByteClass.c[i];
            if (cls == kClassWord || cls == kClassQuote)
                c[i] = static_cast<unsigned char>(i);
            else if (cls == kClassLower)
                c[i] = static_cast<unsigned char>(i - 'a' + 'A');
        }
    }
};
static constexpr WordByteTable kWordByte;

#if defined(__SSE2__)
// Copies the run of plain word bytes at s (0x22..0x7F without "(", ")" and
// ","; a..z upper-cased) into token + n, sixteen bytes at a time while the
// text and the token have room; returns the number of bytes copied. It stops
// before any other byte (blanks, CR, "!", the mark, 0x80 and up), which the
// byte-by-byte loop then judges. `stopped` tells that it stopped at such a
// byte, rather than for want of room.
static inline size_t CopyWordRun(const unsigned char* s, const unsigned char* end, char* token, size_t n,
                                 bool& stopped) {
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i bang = _mm_set1_epi8('!');
    const __m128i open = _mm_set1_epi8('(');
    const __m128i close = _mm_set1_epi8(')');
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i beforeA = _mm_set1_epi8('a' - 1);
    const __m128i afterZ = _mm_set1_epi8('z' + 1);
    const __m128i caseBit = _mm_set1_epi8(0x20);
    size_t copied = 0;
    stopped = false;
    while (static_cast<size_t>(end - s) >= 16 && n + copied + 16 <= QXT_TOKEN_SIZE - 1) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        // As signed bytes, 0x80..0xFF are negative: above the blank means 0x21..0x7F.
        __m128i stop = _mm_cmpgt_epi8(v, blank);
        stop =
            _mm_andnot_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, bang), _mm_cmpeq_epi8(v, open)),
                                          _mm_or_si128(_mm_cmpeq_epi8(v, close), _mm_cmpeq_epi8(v, comma))),
                             stop);
        const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(v, beforeA), _mm_cmpgt_epi8(afterZ, v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(token + n + copied),
                         _mm_sub_epi8(v, _mm_and_si128(lower, caseBit)));
        const unsigned word = static_cast<unsigned>(_mm_movemask_epi8(stop));
        if (word != 0xFFFFu) {
            stopped = true;
            return copied + static_cast<size_t>(__builtin_ctz(~word));
        }
        s += 16;
        copied += 16;
    }
    return copied;
}
#endif

static int ScanWord(QxtParser* p, const char* keyword, char* token) {
    size_t n = 0;
    const unsigned char* s = p->readPos;
    const unsigned char* const end = p->textEnd;
    for (;;) {
        bool stopped = false;
#if defined(__SSE2__)
        const size_t run = CopyWordRun(s, end, token, n, stopped);
        s += run;
        n += run;
#endif
        // The common case: a run of word bytes, as long as the token has room.
        if (!stopped) {
            const size_t room = QXT_TOKEN_SIZE - 1 - n;
            const unsigned char* runEnd = static_cast<size_t>(end - s) > room ? s + room : end;
            while (s < runEnd) {
                const unsigned char u = kWordByte.c[*s];
                if (!u) break;
                token[n++] = static_cast<char>(u);
                ++s;
            }
        }
        // Then the next byte as the reader sees it: one carriage return
        // before it is skipped, so a lone CR inside a word is not seen.
        const unsigned char* at = s < end && *s == '\r' ? s + 1 : s;
        if (at >= end) {
            s = at;
            break;
        }
        if (*at == 0xFF) {
            s = at + 1;  // the mark is consumed, like the end
            break;
        }
        const unsigned char u = kWordByte.c[*at];
        if (!u) break;  // the byte that ends the word is left unread
        if (n == QXT_TOKEN_SIZE - 1) {
            p->readPos = at;
            token[n] = 0;
            ReportTooLong(p, keyword, token);
            p->scanLength = n;
            return QXT_TOK_WORD;
        }
        token[n++] = static_cast<char>(u);
        s = at + 1;
    }
    p->readPos = s;
    token[n] = 0;
    p->scanLength = n;
    return QXT_TOK_WORD;
}

static int Scan(QxtParser* p, const char* keyword, char* token) {
    p->scanLength = 0;
    const unsigned char* s = p->readPos;
    const unsigned char* const end = p->textEnd;
    for (;;) {
        // Blanks. A carriage return is a blank itself, so skipping one before
        // each byte changes nothing here.
        while (s < end) {
            const unsigned char cls = kByteClass.c[*s];
            if (cls == kClassBlank) {
                ++s;
            } else if (cls == kClassNewline) {
                ++p->line;
                ++s;
            } else {
                break;
            }
        }
        if (s >= end) {
            p->readPos = s;
            token[0] = 0;
            return QXT_TOK_END;
        }
        const unsigned char c = *s++;
        p->readPos = s;
        switch (kByteClass.c[c]) {
            case kClassMark:
                token[0] = 0;
                return QXT_TOK_END;
            case kClassBang:
                QxtSkipLine(p);
                s = p->readPos;
                continue;
            case kClassQuote:
                return ScanString(p, keyword, token);
            case kClassOpen:
                std::memcpy(token, "(", 2);
                p->scanLength = 1;
                return QXT_TOK_OPEN;
            case kClassClose:
                std::memcpy(token, ")", 2);
                p->scanLength = 1;
                return QXT_TOK_CLOSE;
            case kClassComma:
                std::memcpy(token, ",", 2);
                p->scanLength = 1;
                return QXT_TOK_COMMA;
            default:
                p->readPos = s - 1;  // the first character of the word
                return ScanWord(p, keyword, token);
        }
    }
}

int QxtScanTokenFull(QxtParser* p, const char* keyword, char* token) {
    if (p->hasPushback) {
        p->hasPushback = false;
        const char* source = p->pushbackInToken ? p->token : p->pushback;
        if (token != source) {
            std::strcpy(token, source);
            if (token == p->token) {
                p->tokenLooked = false;
                p->tokenLength = std::strlen(token);
            }
        }
        return p->lastKind;
    }
    p->lastKind = Scan(p, keyword, token);
    if (token == p->token) {
        p->tokenLooked = false;
        p->tokenLength = p->scanLength;
    }
    return p->lastKind;
}

// ---------------------------------------------------------------------------

char* QxtUnescape(const char* text) {
    char* out = static_cast<char*>(QxtMalloc(std::strlen(text) + 1));
    if (!out) return nullptr;
    char* o = out;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        if (*s != '\\') {
            *o++ = static_cast<char>(*s++);
            continue;
        }
        ++s;
        switch (*s) {
            case '"':
            case '\'':
            case '\\':
                *o++ = static_cast<char>(*s++);
                break;
            case 'b':
                *o++ = '\b', ++s;
                break;
            case 'f':
                *o++ = '\f', ++s;
                break;
            case 'n':
                *o++ = '\n', ++s;
                break;
            case 'r':
                *o++ = '\r', ++s;
                break;
            case 't':
                *o++ = '\t', ++s;
                break;
            case 'v':
                *o++ = '\v', ++s;
                break;
            case '\n':
                ++s;
                while (*s && *s <= 32) ++s;
                break;
            case 0:
                break;  // a backslash at the very end is dropped
            default:
                if (*s >= '0' && *s <= '7') {
                    // Every octal digit that follows belongs to the number;
                    // only its low byte is kept.
                    unsigned value = 0;
                    while (*s >= '0' && *s <= '7') value = ((value << 3) | (*s++ - '0')) & 0xFFu;
                    *o++ = static_cast<char>(value);
                } else {
                    ++s;  // an unknown escape drops both characters
                }
                break;
        }
    }
    *o = 0;
    return out;
}
