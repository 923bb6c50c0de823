// Helpers of the keyword parser tests: parse a text, collect what the parser
// returns and what it writes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "keyword/Qxt.h"

namespace qmtest {

// A FILE* that collects everything written to it.
class MemoryStream {
public:
    // open_memstream keeps the addresses of data_ and size_ and writes to them on a flush or
    // close. The object must therefore stay where it is, which is why copying is deleted.
    MemoryStream() : file_(open_memstream(&data_, &size_)) {}
    // The order matters: fclose writes out what is still buffered and may move the memory, and
    // only then is data_ final. The stream does not release that memory, so free has to.
    ~MemoryStream() {
        std::fclose(file_);
        std::free(data_);
    }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    FILE* file() const { return file_; }
    // data_ and size_ are up to date only after a flush. The result is a copy, so more can be
    // written and text() called again.
    std::string text() {
        std::fflush(file_);
        return std::string(data_, size_);
    }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    // Declared last because members are initialized in this order: data_ and size_ get their
    // defaults before open_memstream receives their addresses, so the defaults cannot overwrite
    // what it stores.
    FILE* file_;
};

struct ParseResult {
    // Stays -1 only until the open has returned its own status.
    int status = -1;
    std::string dump;  // every top-level construct, dumped in order
    std::string diag;  // the diagnostic stream
    int errors = 0;
    int constructs = 0;
};

// Parses `text` from memory; constructs with id `aliasId` are applied as
// aliases before they are dumped, as the readers of the format do.
inline ParseResult ParseText(std::string_view text, const QXT_KEYWORD_DEF* keywords,
                             const QXT_CONST_DEF* constants, int aliasId = 0) {
    ParseResult r;
    MemoryStream diag, dump;
    QxtParser p;
    r.status = QxtOpenMemory(&p, "test", text.data(), text.size(), diag.file(), keywords, constants);
    // After a failed open the dump stays empty and the construct count 0, but the diagnostics are
    // still collected below.
    if (r.status == QXT_OK) {
        while (QxtNode* n = QxtParseNext(&p, nullptr)) {
            // An alias has to be applied before the next construct is parsed, since later lines
            // may use the new name. An aliasId of 0 turns this off.
            if (aliasId && n->id == aliasId) QxtApplyAlias(&p, n);
            QxtDumpNode(&p, n, dump.file());
            ++r.constructs;
            QxtFreeNode(&p, n);
        }
    }
    r.errors = p.errorCount;
    QxtClose(&p);
    r.diag = diag.text();
    r.dump = dump.text();
    return r;
}

// A small vocabulary that has every value type, flag and child rule.
enum eTestId : int32_t {
    // Ids begin at 1 because 0 ends the id lists below and means "no alias" to ParseText.
    kAlias = 1,
    kColor,
    kIgnored,
    kInts,
    kLayer,
    kList,
    kName,
    kNone,
    kRule,
    kSevere,
    kSide,
    kUnits,
    kWarning,
    kWeird
};
inline const char* const kYesNo[] = {"YES", "NO", nullptr};
inline const char* const kUnitNames[] = {"IN", "MM", "TH", nullptr};
inline const char* const kColors[] = {"RED", "GREEN", nullptr};
inline const int32_t kRuleRequired[] = {kSevere, kWarning, 0};
inline const int32_t kLayerOnly[] = {kLayer, 0};
// LAYER is in its own list, so layers may nest; the same holds for NONE.
inline const int32_t kLayerChildren[] = {kSevere, kWarning, kLayer, 0};
inline const int32_t kNoneChildren[] = {kNone, 0};

// clang-format off
inline const QXT_KEYWORD_DEF kTestKeywords[] = {
    {"ALIAS",   kAlias,   QXT_TYPE_STRING, QXT_FLAG_REPEAT, 2, nullptr,    nullptr,       nullptr},
    {"COLOR",   kColor,   QXT_TYPE_CONST,  0,               1, kColors,    nullptr,       nullptr},
    {"IGNORED", kIgnored, QXT_TYPE_IGNORE, 0,               0, nullptr,    nullptr,       nullptr},
    {"INTS",    kInts,    QXT_TYPE_INT,    QXT_FLAG_MODULO, 2, nullptr,    nullptr,       nullptr},
    {"LAYER",   kLayer,   QXT_TYPE_INT,    QXT_FLAG_REPEAT, 1, nullptr,    nullptr,       kLayerChildren},
    {"LIST",    kList,    QXT_TYPE_INT,    QXT_FLAG_MODULO, 1, nullptr,    nullptr,       nullptr},
    {"NAME",    kName,    QXT_TYPE_STRING, 0,               1, nullptr,    nullptr,       nullptr},
    {"NONE",    kNone,    QXT_TYPE_NONE,   0,               0, nullptr,    nullptr,       kNoneChildren},
    {"RULE",    kRule,    QXT_TYPE_CONST,  0,               1, kYesNo,     kRuleRequired, kLayerOnly},
    {"SEVERE",  kSevere,  QXT_TYPE_DOUBLE, 0,               1, nullptr,    nullptr,       nullptr},
    {"SIDE",    kSide,    QXT_TYPE_CONST,  0,               1, kYesNo,     nullptr,       kLayerOnly},
    {"UNITS",   kUnits,   QXT_TYPE_CONST,  0,               1, kUnitNames, nullptr,       nullptr},
    {"WARNING", kWarning, QXT_TYPE_DOUBLE, 0,               1, nullptr,    nullptr,       nullptr},
    {"WEIRD",   kWeird,   42,              0,               0, nullptr,    nullptr,       nullptr},
    {nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr},
};
// A constant's value is not its position in a name list: TH is 3 but has index 2 in kUnitNames.
// Values also repeat across lists, as with IN and NO, which are both 0.
inline const QXT_CONST_DEF kTestConstants[] = {
    {"GREEN", 2}, {"IN", 0}, {"MM", 1}, {"NO", 0}, {"RED", 1}, {"TH", 3}, {"YES", 1}, {nullptr, 0},
};
// clang-format on

inline ParseResult Parse(std::string_view text) {
    return ParseText(text, kTestKeywords, kTestConstants, kAlias);
}

}  // namespace qmtest
