#include "HostWindow.h"

#include "ElidedLabel.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <QMessageBox>
#include <filesystem>

#include "HazardWindow.h"
#include "kit/HazardReport.h"
#include "platform/toolkit/HVXDialog.h"
#include "report/FabPicture.h"

namespace {

// The callbacks are plain functions; they find the one window through this.
HostWindow* g_window = nullptr;

QString Now() {
    return QDateTime::currentDateTime().toString("HH:mm:ss");
}

// What the hazard window draws behind the markers: the KiCad board of a job
// opened from its board file, or a job made from fabrication data; empty
// otherwise.
std::string DrawnBoardOf(const std::string& jobPath) {
    const std::string ext = std::filesystem::path(jobPath).extension().string();
    return ext == ".kicad_pcb" || qm::report::IsFabJobPath(jobPath) ? jobPath : std::string();
}

}  // namespace

HostWindow::HostWindow(const HostOptions& options) : options_(options), app_(nullptr) {
    g_window = this;
    setWindowTitle("Quillmark host");
    auto* form = new QFormLayout;
    // A long path is elided in the middle, whole in the tip: the window
    // stays on the screen, its close box in reach.
    form->addRow("Job:", new ElidedLabel(QString::fromStdString(options.jobPath)));
    form->addRow("Product:", new QLabel(QString::fromStdString(options.productSwitch)));
    form->addRow("Base units:", new QLabel(options.baseUnits == kBaseUnitNanometer ? "1 nm" : "10 nm"));
    form->addRow("Dialog:", new QLabel(options.modal ? "modal" : "modeless"));

    drcBox_ = new QCheckBox("The design has DRC windows");
    drcBox_->setChecked(options.drcWindows != 0);
    vetoBox_ = new QCheckBox("Veto the next run (pre-OK callback answers 0)");
    openButton_ = new QPushButton("DFF Setup...");
    frontButton_ = new QPushButton("Bring to front");
    frontButton_->setEnabled(false);
    hazardsButton_ = new QPushButton("Hazards...");
    hazardsButton_->setToolTip("The hazards of the last run, listed and shown on the board");
    log_ = new QPlainTextEdit;
    log_->setReadOnly(true);
    log_->setMinimumSize(460, 160);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(openButton_);
    buttons->addWidget(frontButton_);
    buttons->addWidget(hazardsButton_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(drcBox_);
    layout->addWidget(vetoBox_);
    layout->addLayout(buttons);
    layout->addWidget(new QLabel("Callbacks:"));
    layout->addWidget(log_);

    connect(openButton_, &QPushButton::clicked, this, [this] { OpenSetup(); });
    connect(frontButton_, &QPushButton::clicked, this, [this] { app_.PopToFront(); });
    connect(hazardsButton_, &QPushButton::clicked, this, [this] { ShowHazards(); });
    hazardsButton_->setEnabled(std::filesystem::exists(qm::report::JobReportPath(options.jobPath)));
    connect(drcBox_, &QCheckBox::toggled, this, [this](bool on) {
        CQuillmarkApp::syncData data;
        data.nDrcWindows = on ? 1 : 0;
        app_.Sync(data);  // does nothing without an open modeless dialog
        if (open_) Log(QString("Sync: %1 DRC window(s)").arg(data.nDrcWindows));
    });

    app_.SetPreOKFunc(&HostWindow::OnPreOK);
    app_.SetOKFunc(&HostWindow::OnOK);
    app_.SetCloseFunc(&HostWindow::OnClose);
    if (options.openAtStart) QTimer::singleShot(0, this, [this] { OpenSetup(); });
}

HostWindow::~HostWindow() {
    g_window = nullptr;
}

void HostWindow::Log(const QString& line) {
    log_->appendPlainText(Now() + "  " + line);
}

void HostWindow::ShowHazards() {
    const std::string path = qm::report::JobReportPath(options_.jobPath);
    delete hazards_;
    hazards_ = new HazardWindow(this);
    hazards_->setAttribute(Qt::WA_DeleteOnClose, false);
    std::string error;
    if (!hazards_->Open(path, DrawnBoardOf(options_.jobPath), error)) {
        delete hazards_;
        hazards_ = nullptr;
        Log(QString::fromStdString("Hazards: " + error));
        QMessageBox::warning(this, "Hazards", QString::fromStdString(error));
        return;
    }
    hazards_->show();
    hazards_->raise();
    Log(QString("Hazards: %1 listed").arg(hazards_->Report().hazards.size()));
}

void HostWindow::OpenSetup() {
    CQuillmarkApp::syncData data;
    data.nDrcWindows = drcBox_->isChecked() ? 1 : 0;
    if (options_.modal) {
        Log("DoModal");
        openButton_->setEnabled(false);
        const int code =
            app_.DoModal(options_.jobPath.c_str(), options_.productSwitch.c_str(), options_.baseUnits, data);
        openButton_->setEnabled(true);
        Log(QString("DoModal returned %1").arg(code));
        return;
    }
    Log("Create");
    HVXDialog* dialog =
        app_.Create(options_.jobPath.c_str(), options_.productSwitch.c_str(), options_.baseUnits, data);
    if (!dialog) {
        Log("Create returned no dialog");
        return;
    }
    if (dialog->HasEnded()) {
        // The initialisation failed (the dialog said why): it stays hidden
        // and the host lets it go, so DFF Setup can be pressed again.
        Log("Create: the dialog did not open");
        dialog->DestroyWindow();
        return;
    }
    open_ = true;
    openButton_->setEnabled(false);
    frontButton_->setEnabled(true);
}

int HostWindow::OnPreOK() {
    if (!g_window) return 1;
    const bool veto = g_window->vetoBox_->isChecked();
    g_window->Log(veto ? "pre-OK callback: run vetoed" : "pre-OK callback: run may go on");
    g_window->vetoBox_->setChecked(false);
    g_window->runStarted_ = QDateTime::currentSecsSinceEpoch();
    return veto ? 0 : 1;
}

void HostWindow::OnOK() {
    if (!g_window) return;
    ++g_window->runs_;
    g_window->Log("OK callback: the run completed");
    // The host's own same-net report; only a modeless dialog shows it.
    const std::string text =
        "Same net report " + std::to_string(g_window->runs_) + " at " + Now().toStdString();
    if (g_window->open_) {
        const int shown = g_window->app_.SetDisplayText(text);
        g_window->Log(shown ? "SetDisplayText: shown" : "SetDisplayText: no same-net analysis ticked");
    }
    // A report this run wrote, with hazards: offered once the run's callback is over.
    const std::string report = qm::report::JobReportPath(g_window->options_.jobPath);
    const QFileInfo written(QString::fromStdString(report));
    if (!written.exists()) return;
    g_window->hazardsButton_->setEnabled(true);
    if (written.lastModified().toSecsSinceEpoch() + 1 < g_window->runStarted_) return;  // an older run's
    qm::report::HazardReport r;
    std::string error;
    if (!qm::report::ReadHazardReportFile(report, r, error) || r.TotalHazards() == 0) return;
    HostWindow* w = g_window;
    QTimer::singleShot(0, w, [w, n = r.TotalHazards()] {
        auto* box =
            new QMessageBox(QMessageBox::Question, "Hazards",
                            QString("The run found %1 hazards. Show them in the hazard window?").arg(n),
                            QMessageBox::Yes | QMessageBox::No, w);
        box->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(box, &QMessageBox::accepted, w, [w] { w->ShowHazards(); });
        box->open();
    });
}

void HostWindow::OnClose() {
    if (!g_window) return;
    g_window->Log("close callback: the dialog closed");
    g_window->open_ = false;
    g_window->openButton_->setEnabled(true);
    g_window->frontButton_->setEnabled(false);
}
