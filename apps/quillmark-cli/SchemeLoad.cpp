#include "SchemeLoad.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "Commands.h"
#include "SchemeCommands.h"
#include "keyword/Qxt.h"
#include "scheme/NodeValues.h"
#include "scheme/SchemeTables.h"

namespace qmcli {
namespace {

void NoteLayers(const QxtNode* node, int& highest) {
    for (; node; node = node->next) {
        if (node->id == qm::kKw_LAYER && node->count > 0) highest = std::max(highest, qm::NodeInt(node));
        NoteLayers(node->child, highest);
    }
}

bool ReadIdentity(const std::string& path, SchemeIdentity& id) {
    std::FILE* sink = std::fopen("/dev/null", "w");
    QxtParser parser;
    bool ok = QxtOpen(&parser, path.c_str(), sink, kSchemeKeywordTable, kSchemeConstTable) == QXT_OK;
    while (ok) {
        QxtNode* node = QxtParseNext(&parser, nullptr);
        if (!node) break;
        if (node->id == qm::kKw_ALIAS) {
            QxtApplyAlias(&parser, node);
        } else if (node->id == qm::kKw_SCHEME_NAME && node->count > 0) {
            id.name = qm::NodeString(node);
        } else if (node->id == qm::kKw_SCHEME_LOCATION && node->count > 0) {
            id.location = qm::NodeInt(node);
        } else if (node->id == qm::kKw_UNITS && node->count > 0 && !id.hasUnits) {
            const int32_t units = qm::NodeInt(node);
            if (units >= kDesUnitInch && units <= kDesUnitTh) {
                id.units = static_cast<eDesignUnits>(units);
                id.hasUnits = true;
            }
        }
        NoteLayers(node->child, id.highestLayer);
        QxtFreeNode(&parser, node);
    }
    QxtClose(&parser);
    if (sink) std::fclose(sink);
    return ok;
}

}  // namespace

bool ProbeSchemeFile(const std::string& path, SchemeIdentity& id) {
    std::FILE* probe = std::fopen(path.c_str(), "rb");
    if (!probe) {
        PrintError(qm::FormatString(kStrSchemeReadOpenFailed, {path}));
        return false;
    }
    std::fclose(probe);
    if (!ReadIdentity(path, id)) {
        PrintError(qm::FormatString(kStrSchemeParserOpenFailed, {path}));
        return false;
    }
    return true;
}

qm::eSchemeReadResult LoadSchemeFile(const std::string& path, qm::ISchemeReadTarget& job) {
    // The User location takes an existing path as it is.
    return qm::ReadSchemeFileDetailed(path, SchemeLocation::User, qm::SchemeDirectories{}, "", job);
}

bool ReadToTheEnd(qm::eSchemeReadResult result) {
    return result == qm::eSchemeReadResult::Read || result == qm::eSchemeReadResult::ParseErrors;
}

int ReadExitStatus(qm::eSchemeReadResult result) {
    switch (result) {
        case qm::eSchemeReadResult::Read:
            return kExitOk;
        case qm::eSchemeReadResult::ParseErrors:
        case qm::eSchemeReadResult::Stopped:
            return kExitProblems;
        case qm::eSchemeReadResult::Missing:
        case qm::eSchemeReadResult::ParserOpenFailed:
            break;
    }
    return kExitUsage;
}

}  // namespace qmcli
