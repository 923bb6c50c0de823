// The hazard window of the desktop host: every hazard of a job's report in a
// list grouped by rule (sorted by any column, filtered by severity, analysis,
// layer and text, counted by severity) beside a view of the board with a
// marker per hazard. Selecting a hazard centres the view on it; clicking a
// marker selects its hazard; Next and Previous (F8, Shift+F8) step through
// the hazards shown.
#pragma once

#include <QWidget>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "HazardWindowBoard.h"
#include "HazardWindowModel.h"
#include "kit/HazardReport.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTemporaryDir;
class QTreeView;
class QHBoxLayout;

class HazardWindow : public QWidget {
public:
    explicit HazardWindow(QWidget* parent = nullptr);
    ~HazardWindow() override;

    // Reads the report at `reportPath` and shows it. `board` is the KiCad
    // board to draw behind the markers (empty for none); the drawing is made
    // by kicad-cli while the list is already in use. A job made from
    // fabrication data (its .fabjob file) is drawn from its own files at
    // once. False with `error` when the report cannot be read.
    bool Open(const std::string& reportPath, const std::string& board, std::string& error);
    // Waits for the board's drawing (for tests and screenshots); true when
    // it was drawn.
    bool WaitForBoard(int timeoutMs = 60000);

    const qm::report::HazardReport& Report() const { return report_; }
    QTreeView* List() const { return list_; }
    HazardModel* Model() const { return model_; }
    BoardView* Board() const { return board_; }
    QComboBox* SeverityFilter() const { return severity_; }
    QComboBox* AnalysisFilter() const { return analysis_; }
    QComboBox* LayerFilter() const { return layer_; }
    QLineEdit* Search() const { return search_; }
    QLabel* Counts() const { return counts_; }
    QCheckBox* LayerBox(int i) const;

    // The hazard selected in the list, or -1.
    int Selected() const;
    void Select(int hazard);
    void Next();
    void Previous();
    // Writes the HTML report of the job; false with `error` when it cannot.
    bool SaveHtml(const QString& path, std::string& error);

private:
    void ApplyFilter();
    void UpdateCounts();
    void FollowSelection();
    void Step(int direction);
    void StartBoard();
    void BoardDrawn();
    // Draws the layers of a job made from fabrication data, from its files.
    void ShowFabBoard(const std::string& job);
    void AddLayerBox(const QString& name, bool shown);

    std::string reportPath_;
    std::string boardPath_;
    qm::report::HazardReport report_;
    HazardModel* model_;
    QTreeView* list_;
    BoardView* board_;
    QComboBox* severity_;
    QComboBox* analysis_;
    QComboBox* layer_;
    QLineEdit* search_;
    QLabel* counts_;
    QLabel* boardNote_;
    QHBoxLayout* layerBoxes_;
    std::vector<QCheckBox*> layerChecks_;
    std::set<QString> expanded_;  // the branches opened, by key
    std::unique_ptr<QTemporaryDir> scratch_;
    std::thread drawing_;
    std::vector<std::pair<QString, QString>> drawn_;  // layer name, SVG file: set by the drawing thread
    std::optional<qm::report::BoxMm> outline_;
    std::string drawError_;
    bool drawingDone_ = true;
    bool following_ = false;
};
