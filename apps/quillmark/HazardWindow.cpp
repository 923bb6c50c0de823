#include "HazardWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>
#include <QVBoxLayout>
#include <map>

#include "env/FileReplace.h"
#include "report/BoardPicture.h"
#include "report/FabPicture.h"
#include "report/HtmlReport.h"

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The layers drawn behind the markers, bottom first so that the top copper
// lies over the rest: the back silkscreen, the copper bottom to top, the
// front silkscreen, the outline.
std::vector<std::string> DrawnLayers(const qm::report::BoardLayout& layout) {
    std::vector<std::string> out = {"B.SilkS"};
    out.insert(out.end(), layout.copper.rbegin(), layout.copper.rend());
    out.push_back("F.SilkS");
    out.push_back("Edge.Cuts");
    return out;
}

}  // namespace

HazardWindow::HazardWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle("Hazards");
    model_ = new HazardModel(this);
    list_ = new QTreeView;
    list_->setModel(model_);
    list_->setUniformRowHeights(true);
    list_->setSortingEnabled(true);
    list_->sortByColumn(HazardModel::kNumber, Qt::AscendingOrder);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setAllColumnsShowFocus(true);
    list_->setAlternatingRowColors(true);
    list_->header()->setStretchLastSection(false);

    severity_ = new QComboBox;
    analysis_ = new QComboBox;
    layer_ = new QComboBox;
    search_ = new QLineEdit;
    search_->setPlaceholderText("Search: net, component, rule...");
    search_->setClearButtonEnabled(true);
    counts_ = new QLabel;
    auto* previous = new QPushButton("Previous");
    auto* next = new QPushButton("Next");
    previous->setToolTip("Previous hazard (Shift+F8)");
    next->setToolTip("Next hazard (F8)");
    auto* save = new QPushButton("Save report...");

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel("Severity:"));
    filters->addWidget(severity_);
    filters->addWidget(new QLabel("Analysis:"));
    filters->addWidget(analysis_);
    filters->addWidget(new QLabel("Layer:"));
    filters->addWidget(layer_);
    filters->addWidget(search_, 1);

    auto* steps = new QHBoxLayout;
    steps->addWidget(counts_, 1);
    steps->addWidget(previous);
    steps->addWidget(next);
    steps->addWidget(save);

    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addLayout(filters);
    leftLayout->addWidget(list_, 1);
    leftLayout->addLayout(steps);

    board_ = new BoardView;
    boardNote_ = new QLabel;
    boardNote_->setWordWrap(true);
    // The layers' boxes in a strip that scrolls sideways: a board of many
    // layers does not widen the window past the screen.
    auto* boxes = new QWidget;
    layerBoxes_ = new QHBoxLayout(boxes);
    layerBoxes_->setContentsMargins(0, 0, 0, 0);
    auto* strip = new QScrollArea;
    strip->setWidget(boxes);
    strip->setWidgetResizable(true);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setFixedHeight(QCheckBox("L").sizeHint().height() +
                          strip->horizontalScrollBar()->sizeHint().height());
    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(strip);
    rightLayout->addWidget(board_, 1);
    rightLayout->addWidget(boardNote_);

    auto* split = new QSplitter;
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    split->setSizes({760, 640});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split);
    resize(1400, 800);

    for (QComboBox* box : {severity_, analysis_, layer_})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
    connect(search_, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { FollowSelection(); });
    connect(list_, &QTreeView::expanded, this,
            [this](const QModelIndex& i) { expanded_.insert(model_->BranchKey(i)); });
    connect(list_, &QTreeView::collapsed, this,
            [this](const QModelIndex& i) { expanded_.erase(model_->BranchKey(i)); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        // The branches the user had open stay open, whatever the sorting or filter.
        for (int r = 0; r < model_->rowCount(); ++r) {
            const QModelIndex b = model_->index(r, 0);
            list_->setFirstColumnSpanned(r, QModelIndex(), true);
            if (expanded_.count(model_->BranchKey(b))) list_->expand(b);
        }
    });
    connect(next, &QPushButton::clicked, this, [this] { Next(); });
    connect(previous, &QPushButton::clicked, this, [this] { Previous(); });
    auto* nextKey = new QShortcut(QKeySequence(Qt::Key_F8), this);
    auto* previousKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8), this);
    connect(nextKey, &QShortcut::activated, this, [this] { Next(); });
    connect(previousKey, &QShortcut::activated, this, [this] { Previous(); });
    connect(save, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(
            this, "Save report", Q(reportPath_.substr(0, reportPath_.rfind('.')) + ".html"),
            "HTML pages (*.html)");
        if (path.isEmpty()) return;
        std::string error;
        if (!SaveHtml(path, error)) QMessageBox::warning(this, "Save report", Q(error));
    });
    board_->onMarkerClicked = [this](int h) { Select(h); };
}

HazardWindow::~HazardWindow() {
    if (drawing_.joinable()) drawing_.join();
}

bool HazardWindow::Open(const std::string& reportPath, const std::string& board, std::string& error) {
    if (!qm::report::ReadHazardReportFile(reportPath, report_, error)) return false;
    reportPath_ = reportPath;
    boardPath_ = board;
    setWindowTitle("Hazards: " + Q(report_.board.empty() ? reportPath : report_.board));
    expanded_.clear();
    model_->SetReport(&report_);

    // The filters offer what the report holds.
    for (QComboBox* box : {severity_, analysis_, layer_}) {
        const QSignalBlocker block(box);
        box->clear();
        box->addItem("All", -1);
    }
    std::set<int> severities;
    std::map<int, std::string> analyses;
    std::vector<std::string> places;
    for (const qm::report::Hazard& h : report_.hazards) {
        severities.insert(static_cast<int>(h.severity));
        if (analyses[h.analysis].empty()) analyses[h.analysis] = h.analysisName;
        if (std::find(places.begin(), places.end(), h.Where()) == places.end()) places.push_back(h.Where());
    }
    {
        const QSignalBlocker b1(severity_), b2(analysis_), b3(layer_);
        for (int s : severities)
            severity_->addItem(qm::report::SeverityTitle(static_cast<qm::report::eSeverity>(s)), s);
        for (const auto& [a, name] : analyses) analysis_->addItem(QString::number(a) + " " + Q(name), a);
        for (const std::string& p : places) layer_->addItem(Q(p), Q(p));
    }
    // Widths for the hazards' lines, which are folded away at first.
    const QFontMetrics fm = list_->fontMetrics();
    const int widths[HazardModel::kColumns] = {95, 110, 150, 90, 100, 110, 80, 200, 130};
    for (int c = 0; c < HazardModel::kColumns; ++c)
        list_->setColumnWidth(c, widths[c] * fm.averageCharWidth() / 7);

    std::string layoutError;
    qm::report::BoardLayout layout;
    outline_.reset();
    if (qm::report::IsFabJobPath(board)) {
        ShowFabBoard(board);
        UpdateCounts();
        return true;
    }
    const bool haveBoard = !board.empty() && qm::report::ReadBoardLayout(board, layout, layoutError);
    if (haveBoard) outline_ = layout.outline;
    board_->SetHazards(&report_, outline_);
    UpdateCounts();
    if (!board.empty() && !haveBoard)
        boardNote_->setText("The board is not drawn: " + Q(layoutError));
    else if (haveBoard)
        StartBoard();
    else
        boardNote_->setText("No board to draw: the hazards are marked on a plain frame.");
    return true;
}

void HazardWindow::StartBoard() {
    const std::string cli = qm::report::FindKicadCli();
    if (cli.empty()) {
        boardNote_->setText(
            "The board is not drawn: kicad-cli was not found (install KiCad, or set QM_KICAD_CLI).");
        return;
    }
    qm::report::BoardLayout layout;
    std::string error;
    qm::report::ReadBoardLayout(boardPath_, layout, error);
    scratch_ = std::make_unique<QTemporaryDir>();
    if (!scratch_->isValid()) {
        boardNote_->setText("The board is not drawn: no temporary folder could be made.");
        return;
    }
    boardNote_->setText("Drawing the board with kicad-cli...");
    std::vector<qm::report::SvgExport> exports;
    for (const std::string& l : DrawnLayers(layout))
        exports.push_back({{l}, scratch_->filePath(Q(l) + ".svg").toStdString(), false, {}});
    drawingDone_ = false;
    drawing_ = std::thread([this, cli, exports]() mutable {
        qm::report::ExportBoardSvgs(cli, boardPath_, exports);
        std::vector<std::pair<QString, QString>> drawn;
        std::string error;
        for (const qm::report::SvgExport& x : exports) {
            if (x.ok)
                drawn.emplace_back(Q(x.layers[0]), Q(x.output));
            else if (error.empty())
                error = x.error;
        }
        QMetaObject::invokeMethod(
            this,
            [this, drawn, error] {
                drawn_ = drawn;
                drawError_ = error;
                BoardDrawn();
            },
            Qt::QueuedConnection);
    });
}

void HazardWindow::BoardDrawn() {
    if (drawing_.joinable()) drawing_.join();
    drawingDone_ = true;
    for (const auto& [name, file] : drawn_)
        if (board_->AddLayer(name, file)) AddLayerBox(name, true);
    layerBoxes_->addStretch();
    boardNote_->setText(drawError_.empty() ? QString() : "Some layers are not drawn: " + Q(drawError_));
    boardNote_->setVisible(!drawError_.empty());
}

void HazardWindow::AddLayerBox(const QString& name, bool shown) {
    const int i = board_->LayerCount() - 1;
    board_->ShowLayer(i, shown);
    auto* box = new QCheckBox(name);
    box->setChecked(shown);
    connect(box, &QCheckBox::toggled, this, [this, i](bool on) { board_->ShowLayer(i, on); });
    layerBoxes_->addWidget(box);
    layerChecks_.push_back(box);
}

void HazardWindow::ShowFabBoard(const std::string& job) {
    qm::report::FabPicture picture;
    std::string error;
    std::vector<std::string> notes;
    const bool drawn = qm::report::DrawFabJob(job, "#202024", picture, error, notes);
    outline_ = picture.outline ? picture.outline : picture.extent;
    board_->SetHazards(&report_, outline_, true);
    drawingDone_ = true;
    if (!drawn) {
        boardNote_->setText("The board is not drawn: " + Q(error));
        boardNote_->setVisible(true);
        return;
    }
    const qm::report::BoxMm view = picture.extent.value_or(qm::report::BoxMm{0, 0, 1, 1});
    for (const qm::report::FabPictureLayer& l : picture.layers) {
        const std::string svg = qm::report::FabSvgDocument(l.content, view);
        if (board_->AddLayerData(Q(l.name), QByteArray(svg.data(), static_cast<qsizetype>(svg.size()))))
            AddLayerBox(Q(l.name), l.shownFirst);
        else
            notes.push_back("The layer " + l.name + " could not be drawn.");
    }
    layerBoxes_->addStretch();
    QString text;
    for (const std::string& n : notes) text += (text.isEmpty() ? "" : "\n") + Q(n);
    boardNote_->setText(text);
    boardNote_->setVisible(!text.isEmpty());
}

bool HazardWindow::WaitForBoard(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!drawingDone_ && timer.elapsed() < timeoutMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return drawingDone_ && board_->LayerCount() > 0;
}

QCheckBox* HazardWindow::LayerBox(int i) const {
    return i >= 0 && i < static_cast<int>(layerChecks_.size()) ? layerChecks_[i] : nullptr;
}

void HazardWindow::ApplyFilter() {
    const int current = Selected();
    HazardModel::Filter f;
    f.severity = severity_->currentData().toInt();
    f.analysis = analysis_->currentData().toInt();
    f.where = layer_->currentIndex() > 0 ? layer_->currentData().toString() : QString();
    f.text = search_->text();
    model_->SetFilter(f);
    board_->SetShown([this](int h) { return model_->Shown(h); });
    UpdateCounts();
    if (current >= 0 && model_->Shown(current)) Select(current);
}

void HazardWindow::UpdateCounts() {
    const qm::report::SeverityCounts c = qm::report::CountBySeverity(report_.hazards);
    QString text;
    for (int s = 0; s < qm::report::kSeverityCount; ++s)
        if (c.n[s] || s < qm::report::kSeverityCount - 1)
            text += QString("%1%2 %3")
                        .arg(text.isEmpty() ? "" : "   ")
                        .arg(qm::report::SeverityTitle(static_cast<qm::report::eSeverity>(s)))
                        .arg(c.n[s]);
    text += QString("   \u2014 %1 of %2 shown").arg(model_->ShownOrder().size()).arg(report_.hazards.size());
    if (report_.Incomplete()) text += ". " + Q(report_.IncompleteText());
    counts_->setText(text);
    QString notes;
    for (const std::string& n : report_.notes) notes += (notes.isEmpty() ? "" : "\n") + Q(n);
    counts_->setToolTip(notes);
    if (!notes.isEmpty()) counts_->setText(text + "   (the run left things out: see the tooltip)");
}

int HazardWindow::Selected() const {
    return model_->HazardAt(list_->currentIndex());
}

void HazardWindow::Select(int hazard) {
    const QModelIndex i = model_->IndexOfHazard(hazard);
    if (!i.isValid()) return;
    list_->expand(i.parent());
    list_->setCurrentIndex(i);
    list_->scrollTo(i);
}

void HazardWindow::FollowSelection() {
    const int h = Selected();
    board_->SetCurrent(h, true);
}

void HazardWindow::Step(int direction) {
    const std::vector<int>& order = model_->ShownOrder();
    if (order.empty()) return;
    const int h = Selected();
    auto it = std::find(order.begin(), order.end(), h);
    int pos;
    if (it == order.end())
        pos = direction > 0 ? 0 : static_cast<int>(order.size()) - 1;
    else
        pos = static_cast<int>(it - order.begin()) + direction;
    if (pos < 0 || pos >= static_cast<int>(order.size())) return;  // at the end: stay
    Select(order[pos]);
}

void HazardWindow::Next() {
    Step(1);
}

void HazardWindow::Previous() {
    Step(-1);
}

bool HazardWindow::SaveHtml(const QString& path, std::string& error) {
    QTemporaryDir scratch;
    qm::report::HtmlFacts facts;
    facts.reportFile = reportPath_;
    facts.ended = !report_.finished.empty() ? report_.finished
                                            : QFileInfo(Q(reportPath_))
                                                  .lastModified()
                                                  .toUTC()
                                                  .toString("yyyy-MM-dd HH:mm:ss 'UTC'")
                                                  .toStdString();
    const std::vector<qm::report::ReportPicture> pictures = qm::report::MakeReportPictures(
        report_, scratch.isValid() ? boardPath_ : std::string(), scratch.path().toStdString(), facts.notes);
    const std::string page = qm::report::FormatHtmlReport(report_, facts, pictures);
    int err = 0;
    if (!qm::ReplaceFileContent(path.toStdString(), page, nullptr, &err)) {
        error = path.toStdString() + " could not be written: " + std::strerror(err);
        return false;
    }
    return true;
}
