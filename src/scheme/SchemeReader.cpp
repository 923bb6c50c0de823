#include "scheme/SchemeReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "env/ErrorLog.h"
#include "env/PathUtil.h"
#include "keyword/Qxt.h"
#include "model/Catalogue.h"
#include "res/Strings.h"
#include "scheme/NodeValues.h"
#include "scheme/SchemeRules.h"
#include "scheme/SchemeTables.h"
#include "scheme/SchemeWriter.h"
#include "units/NumberText.h"

namespace qm {
namespace {

constexpr int kErrorLogWidth = 80;

// A construct whose keyword carries values but that holds none after a parse
// error is passed over.
bool MissingValue(const QxtNode* n) {
    return !HasNodeValue(n) && n->valueType != QXT_TYPE_IGNORE && n->valueType != QXT_TYPE_NONE;
}

// The position of value keyword `id` among the rule's values, or -1.
int ValueIndex(const SchemeRuleDef& rule, int32_t id) {
    for (int i = 0; i < rule.valueCount; ++i)
        if (rule.values[i].id == id) return i;
    return -1;
}

const RuleValueDef* FindValue(const SchemeRuleDef& rule, int32_t id) {
    const int i = ValueIndex(rule, id);
    return i < 0 ? nullptr : &rule.values[i];
}

enum class eStep { Go, Stop };

class Reader {
public:
    Reader(ISchemeReadTarget& target, std::FILE* log, const Status& failure)
        : target_(target),
          settings_(target.Settings()),
          tables_(target.Tables()),
          pages_(target.Pages()),
          telmo_(target.IsTelmo()),
          log_(log),
          failure_(failure) {}

    // Steps 6 and 7: every top-level construct. Stop means reading ended on a
    // version or unit failure (the log is closed then).
    eStep ReadAll(QxtParser& parser) {
        fileUnit_ = kDesUnitTh;
        while (QxtNode* node = QxtParseNext(&parser, nullptr)) {
            const eStep step = Dispatch(node);
            QxtFreeNode(&parser, node);
            if (step == eStep::Stop) return eStep::Stop;
        }
        return eStep::Go;
    }

    // The same for constructs parsed before.
    eStep ReadAll(const std::vector<QxtNode*>& constructs) {
        fileUnit_ = kDesUnitTh;
        for (const QxtNode* node : constructs)
            if (Dispatch(node) == eStep::Stop) return eStep::Stop;
        return eStep::Go;
    }

    // Values the reader had to change to take them; each is in the log.
    int Changes() const { return changes_; }

    std::FILE* TakeLog() {
        std::FILE* log = log_;
        log_ = nullptr;
        return log;
    }

private:
    int changes_ = 0;

    eStep Fail(const char* logText, const QxtNode* node) {
        target_.Report(Status(failure_).AtLine(node->line));
        // Without a log the reason goes where the parser's diagnostics go.
        WriteLogEntry(log_ ? log_ : stderr, logText, 1, 0, 0);
        if (log_) {
            std::fclose(log_);
            log_ = nullptr;
        }
        return eStep::Stop;
    }

    double Converted(double value, bool converted) const {
        if (value == kRuleEmpty || !converted) return value;
        return ConvertDesignUnits(value, fileUnit_, settings_.designUnits, settings_.baseUnits);
    }

    eStep Dispatch(const QxtNode* node) {
        const int32_t id = node->id;
        if (id == kKw_UNITS) {
            if (!HasNodeValue(node) || NodeInt(node) < kDesUnitInch || NodeInt(node) > kDesUnitTh)
                return Fail(LoadString(kStrSchemeBadUnits).c_str(), node);
            fileUnit_ = static_cast<eDesignUnits>(NodeInt(node));
            return eStep::Go;
        }
        if (MissingValue(node)) return eStep::Go;

        switch (id) {
            case kKw_VERSION:
                if (std::strcmp(NodeString(node), "01.00") != 0)
                    return Fail(LoadString(kStrSchemeBadVersion).c_str(), node);
                return eStep::Go;
            case kKw_INCLUDE_RULE_AREAS:
                target_.SetIncludeRuleAreas(NodeInt(node) != 0);
                return eStep::Go;
            case kKw_E2E_HZD_LIMIT:
                settings_.e2eHazardLimit = HazardLimitValue(NodeReal(node));
                settings_.e2eHazardLimitText = FormatC("%d", settings_.e2eHazardLimit);
                return eStep::Go;
            case kKw_SAMENET_HZD_LIMIT:
                settings_.sameNetHazardLimit = HazardLimitValue(NodeReal(node));
                settings_.sameNetHazardLimitText = FormatC("%d", settings_.sameNetHazardLimit);
                return eStep::Go;
            case kKw_USE_DRC_WINDOWS:
                // Through the record, which refuses DRC windows while the
                // design has none.
                settings_.SetProximityArea(NodeInt(node) ? ProximityArea::DrcWindows
                                                         : ProximityArea::EntireDesign);
                return eStep::Go;
            case kKw_LAYERS_TO_CHECK:
                LayersToCheck(node);
                return eStep::Go;
            default:
                break;
        }
        if (const int analysis = AnalysisOfKeywordId(id)) {
            // Applied for every product switch.
            target_.SetAnalysisTick(analysis, NodeInt(node) != 0);
            return eStep::Go;
        }
        int side = 0;
        if (const SchemeRuleDef* rule = FindSchemeRule(id, &side)) {
            if (!(telmo_ && rule->absentUnderTelmo)) Rule(*rule, side, node);
        }
        return eStep::Go;
    }

    void LayersToCheck(const QxtNode* node) {
        target_.DeselectAllLayers();
        const int layers = target_.LayerCount();
        for (const QxtNode* child = node->child; child; child = child->next) {
            if (child->id != kKw_LAYER || !HasNodeValue(child)) continue;
            const int n = NodeInt(child);
            if (n >= 1 && n <= layers) target_.SelectLayer(n - 1);
        }
    }

    void Rule(const SchemeRuleDef& rule, int side, const QxtNode* node) {
        switch (rule.kind) {
            case eRuleBlockKind::PerLayer:
                PerLayer(rule, node);
                break;
            case eRuleBlockKind::PerSide:
                PerSide(rule, side, node);
                break;
            case eRuleBlockKind::TextStrokeWidths:
                TextStrokeWidths(rule, node);
                break;
            case eRuleBlockKind::PadThermalSpokes:
                PadThermalSpokes(rule, node);
                break;
            case eRuleBlockKind::MinimumHoleSize:
                MinimumHoleSize(rule, node);
                break;
            case eRuleBlockKind::AllThermalSpokes:
                break;
        }
    }

    void StoreValues(const SchemeRuleDef& rule, CRuleTable& table, int row, const QxtNode* first) {
        for (const QxtNode* v = first; v; v = v->next) {
            const RuleValueDef* def = FindValue(rule, v->id);
            if (!def || !HasNodeValue(v) || v->valueType != QXT_TYPE_DOUBLE) continue;
            table.Set(Converted(NodeReal(v), def->converted), row, def->column, true);
        }
    }

    void PerLayer(const SchemeRuleDef& rule, const QxtNode* node) {
        CRuleTable* table = TableOf(tables_, rule.page);
        for (const QxtNode* child = node->child; child; child = child->next) {
            if (rule.optionLineId != 0 && child->id == rule.optionLineId && HasNodeValue(child)) {
                pages_.signal.ignoreTeardrops = NodeInt(child) != 0 ? 1 : 0;
                continue;
            }
            if (!table || child->id != kKw_LAYER || !HasNodeValue(child)) continue;
            const int n = NodeInt(child);
            if (n < 1 || n > table->Rows()) continue;
            StoreValues(rule, *table, n, child->child);
        }
    }

    void PerSide(const SchemeRuleDef& rule, int side, const QxtNode* node) {
        if (CRuleTable* table = TableOf(tables_, rule.page)) StoreValues(rule, *table, side, node->child);
    }

    // The page option blocks: each value keyword of the block, in the
    // catalogue's order, sets the page's value of that position. Calls
    // `apply(i, child)` for each child that is the block's value i (i below
    // `count`) and holds a value of `type`.
    template <typename Apply>
    static void ForEachOptionValue(const SchemeRuleDef& rule, const QxtNode* node, int count, int32_t type,
                                   Apply apply) {
        for (const QxtNode* child = node->child; child; child = child->next) {
            const int i = ValueIndex(rule, child->id);
            if (i >= 0 && i < count && HasNodeValue(child) && child->valueType == type) apply(i, child);
        }
    }

    void TextStrokeWidths(const SchemeRuleDef& rule, const QxtNode* node) {
        double* const targets[] = {&pages_.signal.strokeMin, &pages_.signal.strokeMax};
        ForEachOptionValue(rule, node, 2, QXT_TYPE_DOUBLE, [&](int i, const QxtNode* child) {
            *targets[i] = Converted(NodeReal(child), rule.values[i].converted);
        });
    }

    void PadThermalSpokes(const SchemeRuleDef& rule, const QxtNode* node) {
        ForEachOptionValue(rule, node, 2, QXT_TYPE_INT, [&](int i, const QxtNode* child) {
            const int count = NodeInt(child);
            const int held =
                i == 0 ? pages_.plane.SetTwoLegCount(count) : pages_.plane.SetFourLegCount(count);
            if (held == count) return;
            // The lists offer no such count: the file is read with the
            // nearest one, and the log says so.
            WriteLogEntry(
                log_ ? log_ : stderr,
                FormatString(kStrSchemeTieLegsHeld, {std::string(child->name + child->level), count, held}),
                1, 0, 0);
            ++changes_;
        });
    }

    void MinimumHoleSize(const SchemeRuleDef& rule, const QxtNode* node) {
        constexpr eHoleValue kWhich[] = {eHoleValue::Severe, eHoleValue::Moderate, eHoleValue::Warning};
        ForEachOptionValue(rule, node, 3, QXT_TYPE_DOUBLE, [&](int i, const QxtNode* child) {
            const Status shown =
                pages_.drill.SetHoleValue(kWhich[i], Converted(NodeReal(child), rule.values[i].converted),
                                          settings_.designUnits, settings_.baseUnits);
            if (!shown.Ok()) target_.Report(Status(shown).InFile(failure_.Path()).AtLine(child->line));
        });
    }

    ISchemeReadTarget& target_;
    DialogSettings& settings_;
    RuleTableSet tables_;
    PageOptions& pages_;
    bool telmo_;
    std::FILE* log_;
    Status failure_;
    eDesignUnits fileUnit_ = kDesUnitTh;
};

void ClearTables(const RuleTableSet& tables) {
    for (CRuleTable* t : {tables.signal, tables.drill, tables.silkscreen, tables.soldermask,
                          tables.solderpaste, tables.plane})
        if (t) t->ClearAll();
}

// The error log, opened below the folder that holds its directory without
// following a link at either of the last two steps: a job folder whose
// "LogFiles" or log file is a link must not get the reader to empty, write or
// delete a file elsewhere. Nor does the open wait on a named pipe put in the
// log's place.
class LogFile {
public:
    LogFile() = default;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    ~LogFile() {
        Close();
        if (dirFd_ >= 0) ::close(dirFd_);
    }

    // Creates or empties the log, as fopen "w" would; makes its directory
    // (one level) when it is missing, so the message can point the user to a
    // log that exists. Writes the header.
    void Open(const std::string& logPath) {
        if (logPath.empty()) return;
        const std::string path = NativePath(logPath);
        std::string dir = GetDirectoryPart(path);
        RemoveTrailingBackslash(dir);
        name_ = GetFileNamePart(path);
        const std::string dirName = GetFileNamePart(dir);
        const std::string parent = GetDirectoryPart(dir);
        const int parentFd =
            ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (parentFd < 0) return;
        constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        dirFd_ = ::openat(parentFd, dirName.c_str(), kDirFlags);
        if (dirFd_ < 0 && errno == ENOENT && ::mkdirat(parentFd, dirName.c_str(), 0777) == 0)
            dirFd_ = ::openat(parentFd, dirName.c_str(), kDirFlags);
        ::close(parentFd);
        if (dirFd_ < 0) return;
        const int fd = ::openat(dirFd_, name_.c_str(),
                                O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0) return;
        stream_ = ::fdopen(fd, "w");
        if (!stream_) {
            ::close(fd);
            return;
        }
        WriteLogHeader(stream_, kStrErrorLogTitle, nullptr, kErrorLogWidth);
    }

    std::FILE* Stream() const { return stream_; }
    // The stream was handed on and closed by its new holder.
    void Forget() { stream_ = nullptr; }
    void Close() {
        if (stream_) std::fclose(stream_);
        stream_ = nullptr;
    }
    // Deletes the log in the folder it was made in.
    void Remove() {
        Close();
        if (dirFd_ >= 0) (void)::unlinkat(dirFd_, name_.c_str(), 0);
    }

private:
    std::FILE* stream_ = nullptr;
    int dirFd_ = -1;
    std::string name_;
};

void LogAndClose(LogFile& log, const std::string& text) {
    // Without a log the entry goes where the parser's diagnostics go.
    WriteLogEntry(log.Stream() ? log.Stream() : stderr, text, 1, 0, 0);
    log.Close();
}

// The steps after the last construct: the controls, the groups, and the
// failure message when the parser counted errors.
eSchemeReadResult FinishReading(ISchemeReadTarget& target, int errors, const Status& failure) {
    target.ShowSettings();
    target.CollectGroups();
    if (errors > 0) {
        target.Report(failure);
        return eSchemeReadResult::ParseErrors;
    }
    return eSchemeReadResult::Read;
}

// The opening steps every reading of a scheme-format file shares: a file
// must be there, be a regular file (a named pipe would keep the reader
// waiting) and be opened by the parser. Read when `parser` is open; else
// Missing or ParserOpenFailed with `failure` saying why (the parser is
// closed again then).
eSchemeReadResult OpenSchemeFile(const std::string& path, std::FILE* diag, QxtParser& parser,
                                 Status& failure) {
    if (!FileExists(path)) {
        failure = Status(kStrSchemeReadOpenFailed, {path}).InFile(path).WithSystemError(ENOENT);
        return eSchemeReadResult::Missing;
    }
    if (!IsRegularFile(path)) {
        failure = Status(kStrSchemeNotRegularFile, {path}).InFile(path);
        return eSchemeReadResult::ParserOpenFailed;
    }
    const int opened =
        QxtOpen(&parser, NativePath(path).c_str(), diag, kSchemeKeywordTable, kSchemeConstTable);
    if (opened == QXT_OK) return eSchemeReadResult::Read;
    // The parser has written its reason to the diagnostics; errno no longer
    // tells it.
    failure = (opened == QXT_ERR_ENCODING && parser.encoding
                   ? Status(kStrSchemeWideEncoding, {path, parser.encoding})
                   : Status(kStrSchemeParserOpenFailed, {path}))
                  .InFile(path);
    QxtClose(&parser);
    return eSchemeReadResult::ParserOpenFailed;
}

}  // namespace

namespace {

// The directory member of `location`, const or not; none for a value outside the three.
template <typename Directories>
auto* DirectoryOf(Directories& dirs, SchemeLocation location) {
    switch (location) {
        case SchemeLocation::Local:
            return &dirs.local;
        case SchemeLocation::System:
            return &dirs.system;
        case SchemeLocation::User:
            return &dirs.user;
    }
    return static_cast<decltype(&dirs.local)>(nullptr);
}

}  // namespace

const std::string& SchemeDirectories::For(SchemeLocation location) const {
    static const std::string none;
    const std::string* directory = DirectoryOf(*this, location);
    return directory ? *directory : none;
}

std::string& SchemeDirectories::Slot(SchemeLocation location) {
    std::string* directory = DirectoryOf(*this, location);
    return directory ? *directory : local;
}

std::string SchemeReadPath(const std::string& fileName, SchemeLocation location,
                           const SchemeDirectories& dirs) {
    if (location == SchemeLocation::User && FileExists(fileName)) return fileName;
    return SchemePath(dirs.For(location), fileName);
}

std::string SchemeLogPath(const std::string& jobPath) {
    std::string path = GetDirectoryPart(jobPath);
    AppendBackslash(path);
    return NativePath(path + kErrorLogRelativePath);
}

int ReadSchemeFile(const std::string& fileName, SchemeLocation location, const SchemeDirectories& dirs,
                   const std::string& logPath, ISchemeReadTarget& target) {
    return ReadSchemeFileDetailed(fileName, location, dirs, logPath, target) == eSchemeReadResult::Read ? 1
                                                                                                        : 0;
}

eSchemeReadResult ReadSchemeFileDetailed(const std::string& fileName, SchemeLocation location,
                                         const SchemeDirectories& dirs, const std::string& logPath,
                                         ISchemeReadTarget& target) {
    const std::string path = SchemeReadPath(fileName, location, dirs);
    LogFile log;
    log.Open(logPath);

    QxtParser parser;
    Status opening;
    const eSchemeReadResult opened = OpenSchemeFile(path, log.Stream(), parser, opening);
    if (opened != eSchemeReadResult::Read) {
        target.Report(opening);
        LogAndClose(log, opening.Text());
        if (opened == eSchemeReadResult::Missing) {
            LoadDefaults(target.Tables(), target.IsTelmo());
            const DialogSettings& s = target.Settings();
            target.WriteScheme(s.schemeName + ".dfm", s.schemeName, s.schemeLocation);
        }
        return opened;
    }

    // Without a log the problems went to the standard error stream: say so
    // rather than point to a log that does not exist.
    const Status failure = (log.Stream() ? Status(kStrSchemeReadFailed, {kErrorLogRelativePath})
                                         : Status(kStrSchemeReadFailedNoLog))
                               .InFile(path);
    ClearTables(target.Tables());

    Reader reader(target, log.Stream(), failure);
    const eStep step = reader.ReadAll(parser);
    std::FILE* const stillOpen = reader.TakeLog();
    if (!stillOpen) log.Forget();  // the reader closed it on stopping
    const int errors = parser.errorCount + reader.Changes();
    QxtClose(&parser);
    if (step == eStep::Stop) return eSchemeReadResult::Stopped;

    const bool logOpen = stillOpen != nullptr;
    log.Close();
    const eSchemeReadResult result = FinishReading(target, errors, failure);
    if (result == eSchemeReadResult::Read && logOpen) log.Remove();
    return result;
}

ParsedScheme::~ParsedScheme() {
    // The parser is closed: every construct goes back to the heap.
    for (QxtNode* node : constructs_) QxtFreeNode(nullptr, node);
}

eSchemeReadResult ParsedScheme::Parse(const std::string& path) {
    path_ = path;
    QxtParser parser;
    const eSchemeReadResult opened = OpenSchemeFile(path, nullptr, parser, failure_);
    if (opened != eSchemeReadResult::Read) return opened;
    while (QxtNode* node = QxtParseNext(&parser, nullptr)) constructs_.push_back(node);
    errors_ = parser.errorCount;
    QxtClose(&parser);
    return eSchemeReadResult::Read;
}

eSchemeReadResult ReadParsedScheme(const ParsedScheme& scheme, ISchemeReadTarget& target) {
    // There is no log: the problems went to the standard error stream.
    const Status failure = Status(kStrSchemeReadFailedNoLog).InFile(scheme.Path());
    ClearTables(target.Tables());
    Reader reader(target, nullptr, failure);
    if (reader.ReadAll(scheme.Constructs()) == eStep::Stop) return eSchemeReadResult::Stopped;
    return FinishReading(target, scheme.ErrorCount() + reader.Changes(), failure);
}

bool ReadRunParametersFile(const std::string& path, RunParameters& parameters) {
    parameters = RunParameters{};
    QxtParser parser;
    Status opening;
    if (OpenSchemeFile(path, nullptr, parser, opening) != eSchemeReadResult::Read) return false;
    while (QxtNode* node = QxtParseNext(&parser, nullptr)) {
        if (node->id == kKw_ALIAS) {
            QxtApplyAlias(&parser, node);
        } else if (!MissingValue(node)) {
            switch (node->id) {
                case kKw_SCHEME_NAME:
                    if (NodeString(node)) parameters.schemeName = NodeString(node);
                    break;
                case kKw_SCHEME_LOCATION:
                    if (NodeInt(node) >= 0 && NodeInt(node) <= 2)
                        parameters.schemeLocation = static_cast<SchemeLocation>(NodeInt(node));
                    break;
                case kKw_VERSION:
                    if (NodeString(node)) parameters.version = NodeString(node);
                    break;
                case kKw_INCLUDE_RULE_AREAS:
                    parameters.includeRuleAreas = NodeInt(node) != 0;
                    break;
                case kKw_USE_DRC_WINDOWS:
                    parameters.proximityArea =
                        NodeInt(node) != 0 ? ProximityArea::DrcWindows : ProximityArea::EntireDesign;
                    break;
                case kKw_E2E_HZD_LIMIT:
                    parameters.e2eHazardLimit = HazardLimitValue(NodeReal(node));
                    break;
                case kKw_SAMENET_HZD_LIMIT:
                    parameters.sameNetHazardLimit = HazardLimitValue(NodeReal(node));
                    break;
                default:
                    break;
            }
        }
        QxtFreeNode(&parser, node);
    }
    const bool clean = parser.errorCount == 0;
    QxtClose(&parser);
    return clean;
}

}  // namespace qm
