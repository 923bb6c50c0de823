/*
 * Parse keeps the construct tree in parsed_ and what the file says of itself in id_; it must
 * return true before the other methods of SchemeFile have anything to work on. JobLayers then
 * settles the size of the job from id_, and ReadInto fills that job from the kept tree. The two
 * free functions turn the result of that reading into a decision to write and an exit status.
 */
#include "SchemeLoad.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "Commands.h"
#include "SchemeCommands.h"
#include "keyword/Qxt.h"
#include "scheme/NodeValues.h"
#include "scheme/SchemeTables.h"

namespace qmcli {
namespace {

// Siblings are walked by the loop and children by recursion. The highest number only rises, so a
// negative or smaller layer changes nothing.
void NoteLayers(const QxtNode* node, int& highest) {
    for (; node; node = node->next) {
        if (node->id == qm::kKw_LAYER && node->count > 0) highest = std::max(highest, qm::NodeInt(node));
        NoteLayers(node->child, highest);
    }
}

}  // namespace

// id_ is filled in but not cleared first, so use a fresh SchemeFile for another path.
bool SchemeFile::Parse(const std::string& path) {
    path_ = path;
    // Without blocking, and only a regular file: a named pipe or a device
    // would keep the tool waiting for input that never ends.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        PrintStatus(qm::Status(kStrSchemeReadOpenFailed, {path}).InFile(path).WithSystemError(errno));
        return false;
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    // A directory can be opened for reading, so this test is what turns it away. A failed fstat
    // counts as not regular.
    if (!regular) {
        PrintStatus(qm::Status(kStrSchemeNotRegularFile, {path}).InFile(path));
        return false;
    }
    if (parsed_.Parse(path) != qm::eSchemeReadResult::Read) {
        PrintStatus(parsed_.Failure());
        return false;
    }
    for (const QxtNode* node : parsed_.Constructs()) {
        if (node->id == qm::kKw_SCHEME_NAME && node->count > 0) {
            id_.name = qm::NodeString(node);
        } else if (node->id == qm::kKw_SCHEME_LOCATION && node->count > 0) {
            id_.location = qm::NodeInt(node);
        } else if (node->id == qm::kKw_UNITS && node->count > 0 && !id_.hasUnits) {
            const int32_t units = qm::NodeInt(node);
            // The range test comes before the cast, and a value outside it leaves hasUnits false,
            // so a later valid UNITS still counts.
            if (units >= kDesUnitInch && units <= kDesUnitTh) {
                id_.units = static_cast<eDesignUnits>(units);
                id_.hasUnits = true;
            }
        }
        NoteLayers(node->child, id_.highestLayer);
    }
    return true;
}

void ReadOnlySchemeJob::Report(const qm::Status& status) {
    PrintStatus(status);
}

bool SchemeFile::JobLayers(int requested, int& layers) const {
    // Zero counts as given. With the highest layer at 6, a request of -1 gives 6 and a request of
    // 4 gives 4, without the limit test.
    if (requested >= 0) {
        layers = requested;
        return true;
    }
    if (id_.highestLayer > qm::kMaxJobLayers) {
        PrintError(qm::FormatString(kStrCliTooManyLayers, {path_, id_.highestLayer, qm::kMaxJobLayers}));
        return false;
    }
    layers = id_.highestLayer;
    return true;
}

qm::eSchemeReadResult SchemeFile::ReadInto(qm::ISchemeReadTarget& job) const {
    return qm::ReadParsedScheme(parsed_, job);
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
