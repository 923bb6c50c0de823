// The host's main window: the job, the product and base units it opens the
// DFF setup with, a button that opens it, the design's DRC-window state that
// it keeps the dialog in step with, and a log of the callbacks as they fire.
#pragma once

#include <QWidget>
#include <string>

#include "QuillmarkDialog.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

struct HostOptions {
    std::string jobPath;
    std::string productSwitch = "-KORLAN";
    eBaseUnits baseUnits = kBaseUnitNanometer;
    bool modal = false;
    int drcWindows = 0;
    bool openAtStart = false;
};

class HostWindow : public QWidget {
public:
    explicit HostWindow(const HostOptions& options);
    ~HostWindow() override;

    // Opens the DFF setup (modeless unless --modal).
    void OpenSetup();
    void Log(const QString& line);
    // Opens the hazard window on the job's report.
    void ShowHazards();

private:
    static int OnPreOK();
    static void OnOK();
    static void OnClose();

    HostOptions options_;
    CQuillmarkApp app_;
    bool open_ = false;
    int runs_ = 0;
    QPushButton* openButton_;
    QPushButton* frontButton_;
    QPushButton* hazardsButton_;
    class HazardWindow* hazards_ = nullptr;
    long long runStarted_ = 0;  // when the last run began, seconds since the epoch
    QCheckBox* drcBox_;
    QCheckBox* vetoBox_;
    QPlainTextEdit* log_;
};
