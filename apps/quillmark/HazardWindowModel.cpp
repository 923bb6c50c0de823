#include "HazardWindowModel.h"

#include <QBrush>
#include <QColor>
#include <algorithm>

#include "HazardWindowBoard.h"

using qm::report::Hazard;

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

QString AnalysisText(int analysis, const std::string& name) {
    return analysis > 0 ? QString::number(analysis) + " " + Q(name) : Q(name);
}

QString PlaceText(const Hazard& h) {
    const auto p = h.Place();
    return p ? QString::asprintf("%.3f, %.3f", p->x, p->y) : QString();
}

}  // namespace

HazardModel::HazardModel(QObject* parent) : QAbstractItemModel(parent) {}

void HazardModel::SetReport(const qm::report::HazardReport* report) {
    beginResetModel();
    report_ = report;
    branches_.clear();
    search_.clear();
    where_.clear();
    items_.clear();
    if (report_) {
        for (const qm::report::RuleGroup& g : qm::report::GroupByRule(report_->hazards)) {
            Branch b;
            b.group = g;
            b.key = QString::number(g.analysis) + "/" + Q(g.keyword);
            branches_.push_back(std::move(b));
        }
        for (const Hazard& h : report_->hazards) {
            where_.push_back(Q(h.Where()));
            items_.push_back(Q(h.ItemsText()));
            search_.push_back((Q(qm::report::SeverityWord(h.severity)) + "\n" +
                               AnalysisText(h.analysis, h.analysisName) + "\n" + Q(h.keyword) + "\n" +
                               where_.back() + "\n" + items_.back() + "\n" + Q(h.text) + "\n" + Q(h.code))
                                  .toCaseFolded());
        }
    }
    filter_ = Filter();
    sortColumn_ = kNumber;
    sortOrder_ = Qt::AscendingOrder;
    Rebuild();
    endResetModel();
}

void HazardModel::SetFilter(const Filter& filter) {
    if (filter == filter_) return;
    beginResetModel();
    filter_ = filter;
    Rebuild();
    endResetModel();
}

void HazardModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= kColumns) return;
    beginResetModel();
    sortColumn_ = column;
    sortOrder_ = order;
    Rebuild();
    endResetModel();
}

bool HazardModel::Less(int a, int b) const {
    const Hazard& x = report_->hazards[a];
    const Hazard& y = report_->hazards[b];
    // A value missing sorts after every value.
    auto number = [](const std::optional<double>& u, const std::optional<double>& v) {
        if (u.has_value() != v.has_value()) return u.has_value() ? -1 : 1;
        if (!u) return 0;
        return *u < *v ? -1 : *u > *v ? 1 : 0;
    };
    int c = 0;
    switch (sortColumn_) {
        case kSeverity:
            c = static_cast<int>(x.severity) - static_cast<int>(y.severity);
            break;
        case kAnalysis:
            c = x.analysis - y.analysis;
            break;
        case kRule:
            c = x.keyword.compare(y.keyword);
            break;
        case kWhere:
            c = x.layer != y.layer ? x.layer - y.layer : where_[a].compare(where_[b]);
            break;
        case kMeasured:
            c = number(x.measured, y.measured);
            break;
        case kLimit:
            c = number(x.limit, y.limit);
            break;
        case kItems:
            c = items_[a].compare(items_[b], Qt::CaseInsensitive);
            break;
        case kPlace: {
            const auto p = x.Place(), q = y.Place();
            c = number(p ? std::optional<double>(p->x) : std::nullopt,
                       q ? std::optional<double>(q->x) : std::nullopt);
            if (c == 0)
                c = number(p ? std::optional<double>(p->y) : std::nullopt,
                           q ? std::optional<double>(q->y) : std::nullopt);
            break;
        }
        default:
            break;
    }
    if (c == 0) return a < b;  // the report's order among equals, whichever the direction
    return sortOrder_ == Qt::AscendingOrder ? c < 0 : c > 0;
}

void HazardModel::Rebuild() {
    const size_t n = report_ ? report_->hazards.size() : 0;
    shown_.assign(n, false);
    const QString text = filter_.text.trimmed().toCaseFolded();
    for (size_t i = 0; i < n; ++i) {
        const Hazard& h = report_->hazards[i];
        shown_[i] = (filter_.severity < 0 || static_cast<int>(h.severity) == filter_.severity) &&
                    (filter_.analysis < 0 || h.analysis == filter_.analysis) &&
                    (filter_.where.isEmpty() || where_[i] == filter_.where) &&
                    (text.isEmpty() || search_[i].contains(text));
    }
    visible_.clear();
    for (size_t b = 0; b < branches_.size(); ++b) {
        Branch& br = branches_[b];
        br.shown.clear();
        for (int h : br.group.hazards)
            if (shown_[h]) br.shown.push_back(h);
        std::stable_sort(br.shown.begin(), br.shown.end(), [this](int a, int c) { return Less(a, c); });
        if (!br.shown.empty()) visible_.push_back(static_cast<int>(b));
        qm::report::SeverityCounts counts;
        for (int h : br.shown) ++counts.n[static_cast<int>(report_->hazards[h].severity)];
        QString bySeverity;
        for (int s = 0; s < qm::report::kSeverityCount; ++s)
            if (counts.n[s])
                bySeverity += (bySeverity.isEmpty() ? "" : ", ") + QString::number(counts.n[s]) + " " +
                              qm::report::SeverityWord(static_cast<qm::report::eSeverity>(s));
        const QString of = br.shown.size() == br.group.hazards.size()
                               ? QString::number(br.shown.size())
                               : QString("%1 of %2").arg(br.shown.size()).arg(br.group.hazards.size());
        br.title = AnalysisText(br.group.analysis, br.group.analysisName) + " \u00b7 " + Q(br.group.keyword) +
                   ": " + of + " (" + bySeverity + ")";
    }
    // Branches in the order of their first hazard.
    std::stable_sort(visible_.begin(), visible_.end(), [this](int a, int b) {
        return Less(branches_[a].shown.front(), branches_[b].shown.front());
    });
    order_.clear();
    for (int b : visible_) order_.insert(order_.end(), branches_[b].shown.begin(), branches_[b].shown.end());
}

QModelIndex HazardModel::IndexOfHazard(int h) const {
    if (!Shown(h)) return QModelIndex();
    for (size_t v = 0; v < visible_.size(); ++v) {
        const std::vector<int>& shown = branches_[visible_[v]].shown;
        auto it = std::find(shown.begin(), shown.end(), h);
        if (it != shown.end()) return createIndex(static_cast<int>(it - shown.begin()), 0, quintptr(v + 1));
    }
    return QModelIndex();
}

int HazardModel::HazardAt(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() == 0) return -1;
    const std::vector<int>& shown = branches_[visible_[index.internalId() - 1]].shown;
    return index.row() < static_cast<int>(shown.size()) ? shown[index.row()] : -1;
}

bool HazardModel::IsBranch(const QModelIndex& index) const {
    return index.isValid() && index.internalId() == 0;
}

QString HazardModel::BranchKey(const QModelIndex& index) const {
    if (!IsBranch(index) || index.row() >= static_cast<int>(visible_.size())) return QString();
    return branches_[visible_[index.row()]].key;
}

QModelIndex HazardModel::index(int row, int column, const QModelIndex& parent) const {
    if (column < 0 || column >= kColumns || row < 0) return QModelIndex();
    if (!parent.isValid())
        return row < static_cast<int>(visible_.size()) ? createIndex(row, column, quintptr(0))
                                                       : QModelIndex();
    if (!IsBranch(parent) || parent.row() >= static_cast<int>(visible_.size())) return QModelIndex();
    if (row >= static_cast<int>(branches_[visible_[parent.row()]].shown.size())) return QModelIndex();
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex HazardModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0) return QModelIndex();
    return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr(0));
}

int HazardModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(visible_.size());
    if (IsBranch(parent) && parent.column() == 0 && parent.row() < static_cast<int>(visible_.size()))
        return static_cast<int>(branches_[visible_[parent.row()]].shown.size());
    return 0;
}

int HazardModel::columnCount(const QModelIndex&) const {
    return kColumns;
}

QVariant HazardModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !report_) return QVariant();
    if (IsBranch(index)) {
        if (index.row() >= static_cast<int>(visible_.size())) return QVariant();
        if (role == Qt::DisplayRole && index.column() == 0) return branches_[visible_[index.row()]].title;
        if (role == kHazardRole) return -1;
        return QVariant();
    }
    const int h = HazardAt(index);
    if (h < 0) return QVariant();
    const Hazard& z = report_->hazards[h];
    switch (role) {
        case kHazardRole:
            return h;
        case Qt::TextAlignmentRole:
            if (index.column() == kNumber || index.column() == kMeasured || index.column() == kLimit)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return QVariant();
        case Qt::DecorationRole:
            if (index.column() == kSeverity) return SeverityColour(z.severity);
            return QVariant();
        case Qt::DisplayRole:
            switch (index.column()) {
                case kNumber:
                    return h + 1;
                case kSeverity:
                    return QString(qm::report::SeverityWord(z.severity));
                case kAnalysis:
                    return AnalysisText(z.analysis, z.analysisName);
                case kRule:
                    return Q(z.keyword);
                case kWhere:
                    return where_[h];
                case kMeasured:
                    return Q(qm::report::ValueText(z.measured));
                case kLimit:
                    return Q(qm::report::ValueText(z.limit));
                case kItems:
                    return items_[h];
                case kPlace:
                    return PlaceText(z);
                default:
                    return QVariant();
            }
        case Qt::ToolTipRole:
            return z.text.empty() ? QVariant() : QVariant(Q(z.text));
        default:
            return QVariant();
    }
}

QVariant HazardModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
    const QString units =
        report_ && !report_->UnitSuffix().empty() ? " (" + Q(report_->UnitSuffix()) + ")" : "";
    switch (section) {
        case kNumber:
            return "#";
        case kSeverity:
            return "Severity";
        case kAnalysis:
            return "Analysis";
        case kRule:
            return "Rule";
        case kWhere:
            return "Layer or side";
        case kMeasured:
            return "Measured" + units;
        case kLimit:
            return "Limit" + units;
        case kItems:
            return "Items";
        case kPlace:
            return "Place (mm)";
        default:
            return QVariant();
    }
}
