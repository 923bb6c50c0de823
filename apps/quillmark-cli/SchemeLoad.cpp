#include "SchemeLoad.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The parser's open status; `encoding` names a wide encoding it refused.
int ReadIdentity(const std::string& path, SchemeIdentity& id, std::string& encoding) {
    std::FILE* sink = std::fopen("/dev/null", "w");
    QxtParser parser;
    const int status = QxtOpen(&parser, path.c_str(), sink, kSchemeKeywordTable, kSchemeConstTable);
    if (status == QXT_ERR_ENCODING && parser.encoding) encoding = parser.encoding;
    bool ok = status == QXT_OK;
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
    return status;
}

}  // namespace

bool ProbeSchemeFile(const std::string& path, SchemeIdentity& id) {
    // Without blocking, and only a regular file: a named pipe or a device
    // would keep the tool waiting for input that never ends.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        PrintError(qm::FormatString(kStrSchemeReadOpenFailed, {path}));
        return false;
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) {
        PrintError(qm::FormatString(kStrSchemeNotRegularFile, {path}));
        return false;
    }
    std::string encoding;
    if (ReadIdentity(path, id, encoding) != QXT_OK) {
        PrintError(encoding.empty() ? qm::FormatString(kStrSchemeParserOpenFailed, {path})
                                    : qm::FormatString(kStrSchemeWideEncoding, {path, encoding}));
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
