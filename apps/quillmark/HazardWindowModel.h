// The hazard list of the hazard window: a tree of the report's hazards, one
// branch per rule (analysis and keyword), filtered by severity, analysis,
// layer and text, and sorted by any column within each branch.
#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <vector>

#include "kit/HazardReport.h"

class HazardModel : public QAbstractItemModel {
public:
    enum eColumn : int {
        kNumber,
        kSeverity,
        kAnalysis,
        kRule,
        kWhere,
        kMeasured,
        kLimit,
        kItems,
        kPlace,
        kColumns
    };
    static constexpr int kHazardRole = Qt::UserRole + 1;  // the hazard's index in the report; -1 for a branch

    explicit HazardModel(QObject* parent = nullptr);

    // Shows `report` (which must outlive the model) unfiltered, in its order.
    void SetReport(const qm::report::HazardReport* report);

    struct Filter {
        int severity = -1;  // eSeverity, or -1 for all
        int analysis = -1;  // or -1 for all
        QString where;      // Hazard::Where(), or empty for all
        QString text;       // found in any column, any case; empty for all
        bool operator==(const Filter&) const = default;
    };
    void SetFilter(const Filter& filter);
    const Filter& CurrentFilter() const { return filter_; }

    // The hazards shown, in the order of the list (branch by branch).
    const std::vector<int>& ShownOrder() const { return order_; }
    // Whether hazard `h` passes the filter.
    bool Shown(int h) const { return h >= 0 && h < static_cast<int>(shown_.size()) && shown_[h]; }
    QModelIndex IndexOfHazard(int h) const;
    int HazardAt(const QModelIndex& index) const;  // -1 for a branch or none
    bool IsBranch(const QModelIndex& index) const;
    // The branch's key (analysis and keyword), which stays across sorting and filtering.
    QString BranchKey(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    struct Branch {
        qm::report::RuleGroup group;
        QString key;
        QString title;
        std::vector<int> shown;  // sorted
    };
    void Rebuild();
    bool Less(int a, int b) const;

    const qm::report::HazardReport* report_ = nullptr;
    std::vector<Branch> branches_;
    std::vector<int> visible_;     // branches with hazards shown, in order
    std::vector<QString> search_;  // each hazard's text, folded, for the search
    std::vector<QString> where_;
    std::vector<QString> items_;
    std::vector<bool> shown_;
    std::vector<int> order_;
    Filter filter_;
    int sortColumn_ = kNumber;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};
