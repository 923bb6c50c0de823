// The setup dialog (template 103, "Quillmark"): what to check and where, the
// hazard limits, the analyses and layers, the scheme the settings are kept
// in, and the Process button that runs the check engine.
//
// The dialog is the view of one model of the job (qm::SchemeJob): the job's
// path, product and layer stack; the record with the proximity area, the
// hazard limits, the analysis ticks and their groups, the layer selection,
// the current scheme's name and location and the changed mark; the rule
// tables, the page options, the remembered ticks, the scheme directories and
// the rules for writing and reading scheme files. The controls show the
// model and every event that changes a control pushes it into the model; the
// scheme reader fills the model, and the dialog then shows it. A write the
// model wants confirmed first comes back as a status; the dialog asks. What
// a click on Process came to is a value (qm::RunOutcome, LastRun()).
//
// The class is defined over several files:
//   CQuillmarkDlg.cpp          construction, initialisation, sync, closing
//   QuillmarkDlgSelection.cpp  the analysis grids, All analyses, the layer list
//   QuillmarkDlgSchemeIo.cpp   scheme reading and writing, the run-parameters file
//   QuillmarkDlgRun.cpp        Process: validation, the engine run, the result
//   QuillmarkDlgSchemes.cpp    the scheme list: select, save, browse, delete
//
// Texts that several of these files use (the status-line messages, the
// location words and prefixes, the save question) are the kStrDlgRun... and
// kStrDlgScheme... texts of res/StringIds.h.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialog/CStatusLine.h"
#include "dialog/RunOutcome.h"
#include "env/JobLock.h"
#include "model/DialogSettings.h"
#include "model/PageOptions.h"
#include "model/RuleTable.h"
#include "platform/grid/HVXGridCtrl.h"
#include "platform/toolkit/CButton.h"
#include "platform/toolkit/CComboBox.h"
#include "platform/toolkit/HVXDialog.h"
#include "platform/toolkit/HVXListCtrl.h"
#include "kit/EngineProgress.h"
#include "scheme/SchemeJob.h"
#include "scheme/SchemeReader.h"

class CRulesSheetDlg;

class CQuillmarkDlg : public HVXDialog {
public:
    static constexpr UINT IDD = 103;

    // Control ids of template 103.
    enum eCtrlId : int {
        kIdProcess = 1,  // IDOK, the default button
        kIdClose = 2,    // IDCANCEL
        kIdDeleteScheme = 148,
        kIdSaveScheme = 147,
        kIdBrowseScheme = 149,
        kIdEntireDesign = 1002,  // first radio of the proximity group
        kIdUseDrcWindow = 1004,
        kIdSchemeCombo = 1011,
        kIdGroupGrid = 1012,
        kIdAllAnalyses = 1020,
        kIdRulesSheet = 1021,  // "&DFF Rules and Clearances..."
        kIdLayerList = 1022,
        kIdAnalysisGrid = 1023,
        kIdIncludeRuleAreas = 1058,
        kIdE2eLimit = 1059,
        kIdSameNetLimit = 1060,
        kIdStatusE2eLabel = 1064,  // also the line of validation messages
        kIdStatusSameNetLabel = 1065,
        kIdStatusSameNetResult = 1066,
        kIdStatusE2eResult = 1067,
        kIdRunProgress = 1068,  // the bar of a run that takes more than a second
        kIdHelp = 57670,
    };

    // Icons of the four icon buttons, 21 x 21.
    static constexpr UINT kHelpIcon = 190;
    static constexpr UINT kSaveSchemeIcon = 133;
    static constexpr UINT kBrowseIcon = 198;
    static constexpr UINT kDeleteSchemeIcon = 136;
    static constexpr int kIconSize = 21;

    static constexpr const char* kRunParametersFile = qm::kRunParametersFile;
    static constexpr const char* kSchemeExtension = qm::kSchemeExtension;

    // What the host tells the dialog about the design.
    struct DesignState {
        int drcWindows = 0;  // non-zero when the design has at least one DRC window
    };
    // The host's callbacks: the pre-OK one may veto a run by returning 0.
    using PreOKFn = int (*)();
    using OKFn = void (*)();
    using CloseFn = void (*)();

    CQuillmarkDlg(const std::string& productSwitch, eBaseUnits baseUnits, CWnd* parent = nullptr);
    ~CQuillmarkDlg() override;

    // --- set by the opener (CQuillmarkApp) before the window is made ---
    void SetJobPath(const std::string& path) { job.jobPath = path; }
    // Applied during the initialisation as Sync would; not kept afterwards.
    void SetCreationSync(std::optional<DesignState> state) { creationSync = state; }
    void SetModeless(bool on) { modeless = on; }
    void SetPreOKFunc(PreOKFn f) { preOKFunc = f; }
    void SetOKFunc(OKFn f) { okFunc = f; }
    void SetCloseFunc(CloseFn f) { closeFunc = f; }
    PreOKFn PreOKFunc() const { return preOKFunc; }
    OKFn OKFunc() const { return okFunc; }
    CloseFn CloseFunc() const { return closeFunc; }
    // The product whose engine later runs look up; what the product holds
    // (the "-TELMO" analyses) stays that of the switch the dialog was made with.
    void SetProductSwitch(const ProductSwitch& product) { job.product = product; }
    // How long the opening waits for another program to close the job (0:
    // it looks once).
    void SetLockWait(double seconds) { lockWaitSeconds = seconds; }

    // Whether `dialog` is a main dialog whose object still exists.
    static bool IsLive(const HVXDialog* dialog);

    // --- initialisation and host synchronisation ---
    // Design units and the layer stack from the job settings database into
    // the model; false when they cannot be read (the user was told).
    bool LoadJobLayers();
    // The host's design state: DRC windows, and the layer stack read again.
    void Sync(const DesignState& state);
    // Shows the host's same-net result text; false, and "None selected!"
    // instead, when no same-net analysis is ticked.
    bool ShowSameNetText(const std::string& text);
    // Runs the rules sheet modally on the current layers and units.
    void OpenRulesSheet();

    // --- closing ---
    void OnCancel() override;
    bool DestroyWindow() override;

    // --- analyses and layers ---
    void SetUpSelectionControls();
    // Pushes the group state and the remembered ticks into the analyses grid.
    void ApplyGroups();
    // Derives the group state from the analyses grid and shows it.
    void CollectGroups();
    void OnAllAnalyses();
    void OnLayerChanged();

    // Grid callbacks; each finds its dialog as the grid window's parent.
    static int OnGroupMouseDown(HVXGridCtrl* grid, int row, int col, unsigned keyFlags, CPoint point);
    static int OnGroupDoubleClick(HVXGridCtrl* grid, int row, int col, unsigned keyFlags, CPoint point);
    static void OnGroupSelectionChanged(HVXGridCtrl* grid, int row1, int col1, int row2, int col2,
                                        int currentRow, int currentCol);
    static int OnAnalysisMouseDown(HVXGridCtrl* grid, int row, int col, unsigned keyFlags, CPoint point);
    static void OnAnalysisTicked(HVXGridCtrl* grid, int state, int row, int col);

    // --- scheme files ---
    // Writes `fileName` into the directory of `location` from the controls,
    // by the model's rules, asking first where the model wants it. Ok when
    // written; else what went wrong (the user was told) or the refusal.
    qm::Status WriteScheme(const std::string& fileName, const std::string& schemeName,
                           SchemeLocation location);
    // Reads a scheme into the model and shows it; Ok when the whole file
    // read without error, else the first problem (the user was told).
    qm::Status ReadScheme(const std::string& fileName, SchemeLocation location);
    // Reads the scheme name and location and the few run settings of the
    // run-parameters file; false when it is missing or could not be read.
    bool ReadRunParameters(const std::string& path);

    // --- Process ---
    void OnOK() override;
    bool ValidateRun();

    // --- scheme management ---
    void FillSchemeList();
    void SelectScheme();
    void SaveScheme();
    // How a save through the Save Scheme dialog ended.
    enum class eSaveOutcome { Saved, Cancelled, Failed };
    // Runs the Save Scheme dialog and writes the chosen files; returns the
    // name saved, empty when nothing was saved: the user cancelled (the
    // dialog or the overwrite question) or a file could not be written
    // (told in `outcome`, when given).
    std::string SaveSchemeAs(std::string* nameOut = nullptr, SchemeLocation* locationOut = nullptr,
                             eSaveOutcome* outcome = nullptr);
    void BrowseScheme();
    void DeleteScheme();

    // --- state the parts of the dialog share ---
    // The model the dialog shows: the job, the record, the rule tables, the
    // page options, the remembered ticks, the scheme directories.
    qm::SchemeJob& Model() { return job; }
    const qm::SchemeJob& Model() const { return job; }
    DialogSettings& Settings() { return job.settings; }
    const DialogSettings& Settings() const { return job.settings; }
    CRulesSheetDlg& RulesSheet() { return *rulesSheet; }
    const qm::SchemeDirectories& Directories() const { return job.directories; }
    const std::string& JobPath() const { return job.jobPath; }
    const ProductSwitch& Product() const { return job.product; }
    const std::vector<qm::JobStackLayer>& JobLayers() const { return job.jobLayers; }
    const std::vector<std::string>& LayerRowTexts() const { return layerRowTexts; }
    std::string UnitsName() const { return job.UnitsName(); }
    bool FromWorkCopy() const { return job.fromWorkCopy; }
    bool IsTelmo() const { return job.IsTelmo(); }
    int LayerCount() const { return job.settings.LayerCount(); }
    bool IsModelessDialog() const { return modeless; }
    // Whether the analysis is ticked in the analyses grid (1 to 24).
    bool IsAnalysisTicked(int analysis) const;
    bool AnySameNetAnalysisTicked() const;
    bool AnyElementToElementAnalysisTicked() const;
    // The analysis ticks, the layer selection and Include Rule Areas from
    // their controls into the record.
    void CollectControls();
    // The layer list's selection into the record.
    void CollectLayers();
    // The scheme file of the current name and location: its name as the
    // reader and writer take it (a User scheme may be named by full path),
    // and its full path.
    std::string SchemeFileName() const { return job.SchemeFileName(); }
    std::string SchemeFilePath() const { return job.SchemeFilePath(); }
    // "Local", "System" or "User".
    static std::string LocationWord(SchemeLocation location);
    // "Local: ", "System: " or "User: ".
    static std::string LocationPrefix(SchemeLocation location);
    // Enables Delete Scheme unless the current scheme is "(Final DFF)".
    void UpdateDeleteButton();
    // Ends the dialog: a modal one returns `code`, a modeless one is hidden.
    void EndWith(int code) { EndDialog(code); }

    // The proximity radios and the hazard limit texts show the record, and
    // what they hold goes into it.
    void ShowSettings() { UpdateData(false); }
    void PushSettings() { UpdateData(true); }
    // Check box 1058 "Include Rule Areas", in the control and the record.
    void SetIncludeRuleAreas(bool ticked);

    std::string GetToolTipText(int ctrlId) const override;
    // F1 anywhere in the dialog asks for help as the Help button does.
    bool PreTranslateMessage(MSG* msg) override;

    // Whether this dialog is closing: set by a modeless dialog's OnCancel
    // before it posts itself the window-close message.
    bool IsClosing() const { return closing; }

    // The title with the mark of unsaved scheme changes (" *"), as it is
    // now; brought up to date after every event the dialog handles.
    void ShowChangedMark();

    // The analysis grid's row selection: rows (from 1) taken by the last
    // clicks, and the row of the last plain click.
    int SelectedRowCount() const { return rowSelectedCount; }
    int AnchorRow() const { return anchorRow; }

protected:
    int OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnChildNotify(qm::CtrlEvent& event) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;
    void OnClose() override;

private:
    // --- members, in the order of the design ---
    CComboBox schemeCombo;  // 1011
    CButton deleteSchemeButton;
    CButton saveSchemeButton;
    CButton browseButton;
    CButton helpButton;
    // Index of the checked proximity radio (1002 = 0, 1004 = 1), -1 for none;
    // traded with settings.proximityArea in the data exchange.
    int proximityIndex = -1;
    // The model: the job (path, product, layer stack), the record (hazard
    // limit texts and numbers, proximity area, analysis ticks and groups,
    // layer selection, scheme name and location, design and base units,
    // schemeChanged), the rule tables (made at the initialisation, released
    // when the window is destroyed), the page options, the remembered ticks
    // and the scheme directories.
    qm::SchemeJob job;
    CButton includeRuleAreasCheck;  // 1058
    std::optional<DesignState> creationSync;
    CStatusLine statusE2eLabel{CStatusLine::kRed};         // 1064
    CStatusLine statusE2eResult{CStatusLine::kRed};        // 1067
    CStatusLine statusSameNetLabel{CStatusLine::kNormal};  // 1065
    CStatusLine statusSameNetResult{CStatusLine::kRed};    // 1066

    // Selection state of the analysis grids (entries from 1; entry 0 unused).
    int rowSelectedCount = 0;  // set entries of rowSelected
    int anchorRow = 0;         // row of the last plain click in grid 1023
    int lastColumn = 0;        // column of the last click in grid 1023
    // Rows of grid 1023 in the row selection.
    std::array<int, qm::kAnalysisNum + 1> rowSelected{};
    // The clicked group row was selected before the click.
    std::array<int, qm::kAnalysisGroupNum + 1> groupWasOn{};
    bool selectionReady = false;  // the grids are set up

    std::vector<std::string> layerRowTexts;  // "Layer 1", "Layer 2 Plane", ...
    CButton allAnalysesCheck;                // 1020
    HVXGridCtrl groupGrid;                   // 1012
    HVXListCtrl layerList;                   // 1022
    HVXGridCtrl analysisGrid;                // 1023
    std::unique_ptr<CRulesSheetDlg> rulesSheet;
    PreOKFn preOKFunc = nullptr;
    OKFn okFunc = nullptr;
    CloseFn closeFunc = nullptr;
    bool modeless = false;
    std::string messageCaption;  // never set: the caption of the engine-not-found box

public:
    // What the last Process came to.
    const qm::RunOutcome& LastRun() const { return lastRun; }
    // The status area as it is shown now.
    qm::StatusArea StatusTexts() const;
    // Whether the user ticked the analysis: the five that "-TELMO" holds
    // ticked behind hidden rows do not count, as no scheme file carries them.
    bool IsUserAnalysisTicked(int analysis) const;

    // The file of a scheme: a User scheme's name is its full path; the other
    // locations keep a name that becomes "<directory>/<name>.dfm".
    std::string SchemeFileOf(const std::string& name, SchemeLocation location) const {
        return job.SchemeFileOf(name, location);
    }
    // Writes the scheme as the file `path` (any directory), with the given name
    // and location written into it, as WriteScheme does.
    qm::Status WriteSchemeAs(const std::string& path, const std::string& name, SchemeLocation location);
    // Reads scheme `name` of `location` (a User name is the full path), as
    // ReadScheme does.
    qm::Status ReadNamedScheme(const std::string& name, SchemeLocation location);
    // Selects the combo entry of a scheme, adding it when it is missing.
    void SelectSchemeEntry(const std::string& name, SchemeLocation location);

private:
    qm::RunOutcome lastRun;

    // The job's lock, held from the initialisation until the window is
    // destroyed; a second dialog on the job does not open.
    std::unique_ptr<qm::CJobLock> jobLock;
    double lockWaitSeconds = 0;

    std::string plainTitle;  // the title without the mark
    class SheetOwner;
    std::unique_ptr<SheetOwner> sheetOwner;

    // Event handlers of the message map.
    void OnProximityClicked();
    void OnIncludeRuleAreasClicked();
    void OnE2eLimitKillFocus();
    void OnSameNetLimitKillFocus();
    // A hazard limit box checked as leaving it does: the refusal, when its
    // text is refused, is the result (the user was told).
    qm::Status ValidateLimitBox(qm::Status (DialogSettings::*validate)());
    qm::Status ValidateE2eBox() { return ValidateLimitBox(&DialogSettings::ValidateE2eLimit); }
    qm::Status ValidateSameNetBox() { return ValidateLimitBox(&DialogSettings::ValidateSameNetLimit); }
    void OnSchemeSelChange() { SelectScheme(); }

    // Instance side of the grid callbacks.
    int GroupMouseDown(int row);
    void GroupSelectionChanged();
    int AnalysisMouseDown(int row, int col, unsigned keyFlags);
    void AnalysisTicked(int state, int row);
    // Whether the row is one "-TELMO" holds ticked and hidden.
    bool IsHeldRow(int row) const;
    // Keeps the user's own tick of the row (held rows stay ticked).
    void Remember(int row, int tick);
    // Clears line 1064 when it shows the text of `messageId`.
    void ClearStatusMessage(unsigned messageId);
    // The steps of OnInitDialog after the layers are known.
    bool InitialiseFromJob();
    void RestoreLastScheme();
    // Unticks "All analyses performed" when the scheme just read does not
    // tick every analysis the user can see.
    void FollowSchemeAnalyses();
    // Shows the model after the reader filled it: the ticks, the layer
    // selection and Include Rule Areas it sets as it goes, the record and the
    // groups when it read to the end, then what it had to report. Ok when
    // the whole file was read, else the first problem reported.
    qm::Status ShowSchemeRead(qm::eSchemeReadResult result);
    // A write by the model's rules: asks when the model wants it confirmed,
    // and tells the user what went wrong.
    qm::Status FinishWrite(const std::function<qm::SchemeWrite(bool replaceUnreadable)>& write);

    // Ends the dialog as Close does, without the save question: a modeless
    // dialog destroys itself on its posted close.
    void CloseWithoutSaving(int code);
    // Stops a run whose file `path` could not be written: the result line
    // says so and nothing is handed to the engine.
    void StopRunOnFailedSave(const std::string& path);
    // The steps of Process up to the engine's result; false when the run
    // stopped before the engine ran to its end (told in lastRun).
    bool RunEngine();
    // The progress bar while the engine runs, from the lines it wrote.
    void ShowRunProgress(long long elapsedMs, const std::vector<std::string>& lines,
                         std::optional<qm::EngineProgress>& last);

    bool closing = false;
    bool initialised = false;
    // The system's reason of the last write that failed.
    std::string lastWriteError;
    // The box of the last write that failed in the writer, empty otherwise.
    std::string lastWriteFailure;
};
