// Ids of the string-table texts that have no id of their own in the design.
// One enumeration; each subsystem keeps to its range so ids never collide with
// the design's own (which are all below 10000).
#pragma once

// The design's own ids of the texts the code names (the tables of the
// catalogue and of the rule pages keep theirs in their rows).
enum eQmDesignStringId : unsigned {
    kStrGroupAnalysesHeading = 130,  // "Group Analyses": heading of the group grid
    kStrDrcWindowsGone = 132,        // "\"Use DRC windows\" was checked, but no DRC windows are defined. ..."
    kStrWorvelUnitsFailed = 137,     // "Error retrieving Design Units from the Worvel database!"
    kStrWorvelLayerCountFailed = 138,      // "Error retrieving the number of conductive layers ..."
    kStrWorvelLayerTypeFailed = 139,       // "Error retrieving Layer type information ..."
    kStrWorvelUserLayerCountFailed = 140,  // "Error retrieving the number of user layers ..."
    kStrWorvelUserLayerNameFailed = 141,   // "Error retrieving the user layer name ..."
    kStrErrorLogTitle = 144,               // title line of the error log header
    kStrDrillInvalidValue = 171,           // "The entered value in \"Drill\" tab is invalid ..."
    kStrIndividualAnalysesHeading = 210,   // "Individual Analyses": heading of the analyses grid
    kStrRuleOrderError = 4567,             // "An incorrect value sequence exists in the '%s' tab. ..."
    kStrRuleInvalidPaste = 5379,           // "This operation is invalid"
};

enum eQmStringId : unsigned {
    // 40000: settings model (model/)
    kStrModelFirst = 40000,
    kStrHazardLimitInvalid = 40001,  // "Enter a valid positive integer between 1 and 1000000"
    kStrHazardLimitInvalidIn,        // the same, naming the box

    // 40500: analysis catalogue (model/Catalogue): tab titles of the rule pages
    kStrCatalogueFirst = 40500,
    kStrTabSignal = kStrCatalogueFirst,
    kStrTabPlane,
    kStrTabDrill,
    kStrTabSoldermask,
    kStrTabSilkscreen,
    kStrTabSolderpaste,

    // 41000: scheme files (scheme/)
    kStrSchemeFirst = 41000,
    kStrSchemeReadOpenFailed = 41002,    // "Failed to open Quillmark File '%s' for reading."
    kStrSchemeParserOpenFailed = 41003,  // "Error initializing Tessic Parser on '%s'!"
    kStrSchemeReadFailed = 41004,        // "Could not read all dialog settings ..."
    kStrSchemeBadVersion = 41005,        // "Incorrect version."
    kStrSchemeBadUnits = 41006,          // "Expected .UNITS to contain IN, MM, TH or UM."
    kStrSchemeWideEncoding = 41007,      // "Quillmark File '%s' is saved as %s text ..."
    kStrSchemeNotRegularFile = 41008,    // "Quillmark File '%s' is not a regular file ..."
    kStrSchemeReadFailedNoLog = 41009,   // kStrSchemeReadFailed when no log could be kept
    kStrSchemeNameUnusable = 41010,  // "Quillmark File '%s' has a name that a scheme file cannot hold ..."
    kStrSchemeUnreadableOverwrite = 41011,  // the question before a file that could not be read is replaced
    kStrSchemeWriteFailedReason =
        41012,  // "Failed to open Quillmark File '%s' for writing." and the system's reason
    kStrSchemeTieLegsHeld = 41013,      // a tie-leg count the page cannot offer
    kStrSchemeWriteDataFailed = 41014,  // the content could not be written (or the close lost it)
    kStrSchemeSyncFailed = 41015,       // the written content could not be flushed to the disk
    kStrSchemeRenameFailed = 41016,     // the new content could not take the file's place
    kStrSchemeCliFirst = 41100,         // quillmark-cli new and convert: 41100-41199
    kStrCliNewHelp = 41101,
    kStrCliConvertHelp = 41102,
    kStrCliBadUnits = 41103,
    kStrCliBadLocation = 41104,
    kStrCliBadAnalysis = 41105,
    kStrCliBadLayerPosition = 41106,
    kStrCliBadSchemeName = 41107,
    kStrCliStdoutFailed = 41108,
    kStrCliBadLayerCount = 41109,
    kStrCliOutputNoReader = 41110,
    kStrCliOutputNotFile = 41111,
    kStrCliTooManyLayers = 41112,
    kStrCliLayersHelp = 41120,
    kStrCliUnitsHelp = 41121,
    kStrCliBaseUnitsHelp = 41122,
    kStrCliProductHelp = 41123,
    kStrCliNameHelp = 41124,
    kStrCliLocationHelp = 41125,
    kStrCliOutputHelp = 41126,
    kStrCliAnalysesHelp = 41127,
    kStrCliSelectHelp = 41128,
    kStrCliConvertFileHelp = 41129,
    kStrCliConvertLayersHelp = 41130,
    kStrCliConvertUnitsHelp = 41131,

    // 42000: install tree, paths and logs (env/)
    kStrEnvFirst = 42000,
    kStrEnvLogJobName = 42001,     // "Job Name: " in the error log header
    kStrEnvLogLinePrefix = 42002,  // "Line %d : " before an error log entry
    kStrEnvLockHolder = 42003,     // "%s (process %d of %s on %s)": who holds a job's lock
    kStrEnvLockUnknownHolder = 42004,
    kStrEnvLockNotRegular = 42005,
    kStrEnvLockIsLink = 42006,

    // 43000: platform stand-ins (platform/)
    kStrPlatformFirst = 43000,

    // toolkit/headless: 43000-43499
    kStrToolkitEnterInteger = 43001,
    kStrToolkitEnterNumber,
    kStrQtHelpNoBrowser,  // Help found no browser for the guide
    kStrQtHelpNoGuide,    // Help found no guide

    // jobdb/exec: 43500-43999
    kStrExecNoProgram = 43500,
    kStrExecCannotRun,
    kStrExecNotExecutable,
    kStrExecWaitFailed,

    kStrWorvelServerFailed = 43520,
    kStrWorvelNotRegistered,
    kStrWorvelServerNotOpen,
    kStrWorvelCannotOpen,
    kStrWorvelEmpty,
    kStrWorvelNotDatabase,
    kStrWorvelDamaged,
    kStrWorvelForeign,
    kStrWorvelNewerVersion,
    kStrWorvelNotLoaded,
    kStrWorvelNoValue,
    kStrWorvelNoSuchLayer,
    kStrWorvelReadFailed,
    kStrWorvelWriteFailed,
    kStrWorvelExists,
    kStrWorvelUnknownError,
    kStrWorvelFileProblem,
    kStrWorvelDetail,
    kStrWorvelSchemaDetail,
    kStrWorvelLocked,
    kStrWorvelNotRegular,

    kStrJobCmdHelp = 43600,
    kStrJobCmdCreateHelp,
    kStrJobCmdShowHelp,
    kStrJobDirHelp,
    kStrJobUnitsHelp,
    kStrJobLayersHelp,
    kStrJobUserLayerHelp,
    kStrJobPathHelp,
    kStrJobBadUnits,
    kStrJobBadLayer,
    kStrJobNoLayers,
    kStrJobBadUserLayer,
    kStrJobAlreadyThere,
    kStrJobCannotCreate,
    kStrJobCreated,
    kStrJobNoJobPath,
    kStrJobPathIsFolder,
    kStrJobCannotStart,
    kStrJobCannotLoad,
    kStrJobCannotRead,
    kStrJobWhatUnits,
    kStrJobWhatLayerCount,
    kStrJobWhatLayer,
    kStrJobWhatLayerType,
    kStrJobWhatUserLayerCount,
    kStrJobWhatUserLayer,
    kStrJobWhatUserLayerName,
    kStrJobSkippedNoNumber,
    kStrJobSkippedType,
    kStrJobSkippedUserLayer,
    kStrJobShowDatabase,
    kStrJobShowDatabaseWork,
    kStrJobShowUnits,
    kStrJobShowLayers,
    kStrJobShowLayer,
    kStrJobShowUserLayers,
    kStrJobShowUserLayer,
    kStrJobSignal,
    kStrJobPlane,
    kStrJobUnknownUnits,
    kStrJobDirBackslash = 43690,  // a job folder whose path holds a backslash

    // 44000: main dialog and run control (dialog/, entry/)
    kStrDialogFirst = 44000,
    // Initialisation, selection, closing and the host entry: 44100-44499.
    kStrDlgWorvelNotRegistered = 44100,
    kStrDlgWorvelInitFailed,
    kStrDlgWorvelLoadFailed,
    kStrDlgUnitsInch,
    kStrDlgUnitsMM,
    kStrDlgUnitsMicron,
    kStrDlgUnitsTh,
    kStrDlgUnitsUnknown,
    kStrDlgLayerText,
    kStrDlgPlaneSuffix,
    kStrDlgLayersHeading,
    kStrDlgRunParametersFailed,
    kStrDlgBrowseToolTip,
    kStrEntryNotStarted,
    kStrDlgJobDirOutside,
    kStrDlgRestoredSchemeGone = 44150,  // the scheme of the previous run no longer exists
    kStrDlgNoJobConfig,
    kStrDlgNoSystemDir,
    kStrDlgJobPathBackslash,
    kStrDlgInstallRootUnset,
    kStrDlgNoInstallRoot,
    kStrDlgWriteLinkOutside,
    kStrDlgWriteDeclined,

    // 44500-44999: the run (Process) and scheme management
    kStrDlgRunFirst = 44500,
    kStrDlgRunNoLayer = kStrDlgRunFirst,  // "Please select at least 1 layer"
    kStrDlgRunNoAnalysis,                 // "Please select at least 1 analyses"
    kStrDlgRunOuterLayer,                 // "Please select either layer 1 or layer %d"
    kStrDlgRunSchemeExists,               // "%s scheme '%s' already exists, overwrite?"
    kStrDlgRunLocationLocal,              // "Local"
    kStrDlgRunLocationSystem,             // "System"
    kStrDlgRunLocationUser,               // "User"
    kStrDlgRunEngineNotFound,             // "Cannot find the Batch DRC engine executable."
    kStrDlgRunE2eLabel,                   // "Element to Element analyses:"
    kStrDlgRunSameNetLabel,               // "             Same Net analyses:"
    kStrDlgRunInProcess,                  // "In Process..."
    kStrDlgRunNoneSelected,               // "None selected!"
    kStrDlgRunEngineFailed,               // "Error executing the Quillmark engine."
    kStrDlgRunNoHazards,                  // "No hazards found!"
    kStrDlgRunHazardsFound,               // "%d hazards found!"
    kStrDlgRunHazardLimitExceeded,        // "Hazard limit exceeded!"
    kStrDlgRunCancelled,                  // "Cancelled!"
    kStrDlgRunFailed,                     // "failed!"
    kStrDlgRunSameNetDrcWindows,          // "Same net analyses do not recoginze a DRC Window!"
    kStrDlgRunAtLeastHazards,             // "At least 128 hazards found!"
    kStrDlgRunSaveFailed = 44560,         // "failed!" with the reason a file of the run was not written

    kStrDlgSchemeSaveChanges = 44600,  // "Do you wish to save the '%s' scheme changes?"
    kStrDlgSchemeAllExist,             // "System ,local and user"
    kStrDlgSchemeNameInvalid,          // "Scheme name '%s' is invalid."
    kStrDlgSchemeNameEmpty,            // "Scheme name field cannot be empty"
    kStrDlgSchemeNoOption,             // "At least one of the save options must be checked."
    kStrDlgSchemeNoUserDir,      // "A directory name must be specified for the user-defined scheme location"
    kStrDlgSchemeDirNotCreated,  // "The specified directory can not be created"
    kStrDlgSchemeUserReadOnly,   // "User scheme is not writable"
    kStrDlgSchemeSaveFilter,     // "DFF Scheme Files (*.dfm)|*.dfm|All Files (*.*)|*.*||"
    kStrDlgSchemeSaveTitle,      // "Save DFF Scheme File..."
    kStrDlgSchemeOpenFilter,     // "Setup File (*.dfm)|*.dfm|All Files (*.*)|*.*||"
    kStrDlgSchemeOpenTitle,      // "Select DFF Scheme Setup File..."
    kStrDlgSchemeDeleteAsk,      // "Delete %s scheme \"%s\", are you sure?"
    kStrDlgSchemeDeleteLocal,    // "local"
    kStrDlgSchemeDeleteSystem,   // "system"
    kStrDlgSchemeDeleteUser,     // "user"
    kStrDlgSchemeDeleteFailed,   // "Error deleting scheme '%s'!"
    kStrDlgSchemeEntryLocal,     // "Local: "
    kStrDlgSchemeEntrySystem,    // "System: "
    kStrDlgSchemeEntryUser,      // "User: "
    kStrDlgJobInUse,             // "The job '%s' is open in %s. ..."
    kStrDlgJobLockFailed,        // "The job's lock file '%s' cannot be used: %s."
    kStrDlgSchemeEntryUnusable,  // "%s%s  (unusable name)": a listed file the format cannot name

    // 45000: rules sheet (rules/)
    kStrRulesFirst = 45000,
    kStrRulesCellNotLength = 45050,  // "'%s' is not a length in %s"
    kStrRulesCellNotNumber,          // "'%s' is not a number"
    kStrRulesPastePastLastRow,       // a paste that reaches past the last row
    kStrRulesPastePastLastColumn,    // ... past the last rule column
    kStrRulesPasteOnLabels,          // ... onto the row names
    kStrRulesOrderErrorAt,           // the rule and row of the first values out of order

    // 46000: programs (apps/)
    kStrAppsFirst = 46000,

    // quillmark-cli run and the demo engine: 46100-46299
    kStrDemoEngineFirst = 46100,
    kStrDemoUsage = kStrDemoEngineFirst,
    kStrDemoNoJob,
    kStrDemoTitle,
    kStrDemoJob,
    kStrDemoJobWorkCopy,
    kStrDemoJobLayout,
    kStrDemoScheme,
    kStrDemoUnits,
    kStrDemoAnalyses,
    kStrDemoAnalysis,
    kStrDemoLayers,
    kStrDemoLayersNone,
    kStrDemoRulesHeading,
    kStrDemoRulePage,
    kStrDemoDone,
    kStrDemoUnknownUnits,
    kStrDemoBadResult,
    kStrDemoReportsHazards,
    kStrDemoReportsUncounted,
    kStrDemoReportsCancelled,
    kStrDemoReportsFailed,
    kStrDemoReportsKilled,
    kStrDemoResultFileFailed,
    kStrDemoSettings,
    kStrDemoNoPrivateFolder,

    kStrRunFirst = 46200,
    kStrRunCmdHelp = kStrRunFirst,
    kStrRunJobHelp,
    kStrRunProductHelp,
    kStrRunSchemeHelp,
    kStrRunLocationHelp,
    kStrRunBaseUnitsHelp,
    kStrRunYesHelp,
    kStrRunOverwriteSystemHelp,
    kStrRunNoHelp,
    kStrRunAnalysesHelp,
    kStrRunSelectHelp,
    kStrRunE2eLimitHelp,
    kStrRunSameNetLimitHelp,
    kStrRunJsonHelp,
    kStrRunExitCodes,
    kStrRunBadProduct,
    kStrRunBadLocation,
    kStrRunLocationWithoutScheme,
    kStrRunBadAnalysis,
    kStrRunBadLayerPosition,
    kStrRunLayerOutOfRange,
    kStrRunNoJob,
    kStrRunJobIsFolder,
    kStrRunNoConfigDir,
    kStrRunNoSystemDir,
    kStrRunInitFailed,
    kStrRunNoUserScheme,
    kStrRunNoSuchScheme,
    kStrRunNoSchemesListed,
    kStrRunSchemeNotLoaded,
    kStrRunControlRefused,
    kStrRunAnalysisRefused,
    kStrRunSystemSchemeOverwrite,
    kStrRunQuestion,
    kStrRunUnexpected,
    kStrRunEngineLookupHint,
    kStrRunEngineKilled,
    kStrRunEngineWaiting,
    kStrRunNoResult,
    kStrRunShownMessage,
    kStrRunShownQuestion,
    kStrRunYes,
    kStrRunNo,
    kStrRunFailedLine,
    kStrRunWaitHelp,

    // quillmark-cli diff and export: 46300-46399
    kStrReviewFirst = 46300,
    kStrReviewDiffHelp = kStrReviewFirst,
    kStrReviewDiffFilesHelp,
    kStrReviewDiffUnitsHelp,
    kStrReviewDiffLayersHelp,
    kStrReviewDiffJsonHelp,
    kStrReviewDiffExitCodes,
    kStrReviewExportHelp,
    kStrReviewExportFileHelp,
    kStrReviewExportFormatHelp,
    kStrReviewExportUnitsHelp,
    kStrReviewExportLayersHelp,
    kStrReviewExportExitCodes,
    kStrReviewHeader,
    kStrReviewDifference,
    kStrReviewCount,
    kStrReviewEqual,
    kStrReviewIncomplete,
    kStrReviewEmpty,
    kStrReviewNone,
    kStrReviewYes,
    kStrReviewNo,
    kStrReviewQuoted,
    kStrReviewLayer,
    kStrReviewSchemeName,
    kStrReviewSchemeLocation,
    kStrReviewDrcWindows,
    kStrReviewIncludeRuleAreas,
    kStrReviewE2eLimit,
    kStrReviewSameNetLimit,
    kStrReviewAnalysis,
    kStrReviewLayerToCheck,
    kStrReviewRuleSubject,
    kStrReviewOptionSubject,
    kStrReviewOptionRoleSubject,
    kStrReviewTextStrokeWidth,
    kStrReviewIgnoreTeardrops,
    kStrReviewTieLegs,
    kStrReviewMinimumHoleSize,
    kStrReviewRoleSevere,
    kStrReviewRoleModerate,
    kStrReviewRoleWarning,
    kStrReviewRoleMinimum,
    kStrReviewRoleMaximum,
    kStrReviewRoleTwoLegs,
    kStrReviewRoleFourLegs,

    // quillmark-cli help screens: where the user guide describes batch use: 46400-46419
    kStrCliGuideFirst = 46400,
    kStrCliGuideFooter = kStrCliGuideFirst,

    // KiCad boards: the s-expression reader, the board reader and job import: 46500-46599
    kStrKicadBoardFirst = 46500,
    kStrSExprEmpty = kStrKicadBoardFirst,
    kStrSExprNoList,
    kStrSExprTrailing,
    kStrSExprTooDeep,
    kStrSExprUnclosedList,
    kStrSExprUnclosedString,
    kStrSExprQuoteInAtom,
    kStrSExprNul,
    kStrKicadNotBoard,
    kStrKicadDuplicate,
    kStrKicadNoVersion,
    kStrKicadBadVersion,
    kStrKicadVersionNewer,
    kStrKicadNoLayers,
    kStrKicadBadLayerEntry,
    kStrKicadBadLayerNumber,
    kStrKicadLayerMismatch,
    kStrKicadBadLayerType,
    kStrKicadLayerTwice,
    kStrKicadNoOuterCopper,
    kStrKicadBadStackup,
    kStrKicadStackupUnknownLayer,
    kStrKicadStackupOrder,
    kStrKicadCannotOpen,
    kStrImportLayerText,
    kStrImportUnitsChanged,
    kStrImportLayerAdded,
    kStrImportLayerRemoved,
    kStrImportLayerChanged,
    kStrImportUserAdded,
    kStrImportUserRemoved,
    kStrImportUserChanged,
    kStrImportUserRenumbered,
    kStrImportBoardIsFolder,
    kStrImportRefused,
    kStrImportOldUnreadable,
    kStrImportWorkCopy,
    kStrImportCmdHelp,
    kStrImportBoardHelp,
    kStrImportUnitsHelp,
    kStrImportCreated,
    kStrImportUpdated,
    kStrImportUnchanged,
    kStrImportAsk,
    kStrImportAskCaption,
    kStrImportOtherBoard,
    kStrKicadOddCopper,
    kStrKicadInnerGap,
    kStrKicadVersionOlder,
    kStrKicadVersionNotKicads,
    kStrKicadNamelessLayer,
    kStrKicadNotRegular,
    kStrKicadTooLarge,
    kStrImportSourceUnreadable,
    kStrImportLinkedOutside,
    kStrImportJobInUse,
    kStrImportLockFailed,
    kStrImportNotYet,
    kStrImportWaitHelp,
    // the KiCad engine (engines/kicad/): 46600-46699
    kStrKicadEngineFirst = 46600,
    kStrKicadEngineUsage = kStrKicadEngineFirst,
    kStrKicadEngineNoBoard,
    kStrKicadEngineNotBoard,
    kStrKicadEngineNoJobDatabase,
    kStrKicadEngineBadJobDatabase,
    kStrKicadEngineNoSettings,
    kStrKicadEngineBadSettings,
    kStrKicadEngineNothingToCheck,
    kStrKicadEngineNoPrivateFolder,
    kStrKicadEngineCannotCopy,
    kStrKicadEngineCannotRun,
    kStrKicadEngineSignal,
    kStrKicadEngineExitStatus,
    kStrKicadEngineFailed,
    kStrKicadEngineNoSummary,
    kStrKicadEngineNoReport,
    kStrKicadEngineLayerMismatch,
    kStrKicadEngineCannotWriteReport,
    kStrKicadEngineLogFilesOutside,
    kStrKicadEngineDone,
    kStrKicadEngineNotMeasurable,
    kStrKicadEngineNoThresholds,
    kStrKicadEngineTextTitle,
    kStrHazardTextBoard,
    kStrHazardTextSettings,
    kStrKicadEngineTextKicad,
    kStrHazardTextFailed,
    kStrHazardTextChecked,
    kStrHazardTextAnalysis,
    kStrHazardTextNotChecked,
    kStrHazardTextNotCheckedLine,
    kStrHazardTextCount,
    kStrHazardTextHazard,
    kStrHazardTextMeasured,
    kStrHazardTextItem,
    kStrHazardTextLayer,
    kStrHazardTextTop,
    kStrHazardTextBottom,
    kStrHazardTextAllLayers,
    kStrKicadEngineBoardUnreadable,
    kStrKicadEngineStopped,
    kStrKicadEngineNoCli,
    kStrKicadEngineOldCli,
    kStrKicadEngineTimedOut,
    kStrKicadEngineIncomplete,
    kStrKicadEngineStackDiffers,
    kStrKicadEngineProjectLeftOut,
    kStrKicadEngineProjectNotFile,
    kStrKicadEngineProjectNotJson,
    kStrHazardTextNotes,
    kStrKicadEngineRulesNotMeasurable,
    kStrHazardTextPartly,
    kStrHazardTextRulesNotChecked,
    kStrHazardTextRulesLine,
    kStrHazardTextCountLine,
    kStrKicadEngineCannotRefill,
    kStrKicadEngineTextZonesRefilled,
    kStrKicadEngineTextZonesAsSaved,
    kStrKicadEngineCannotLoad,
    kStrKicadEngineNotPlaced,
    kStrKicadEngineProjectTooLarge,
    kStrKicadEngineWordPlane,
    kStrKicadEngineWordSignal,
    kStrHazardTextFault,
    kStrHazardTextMeasuredPlain,
    // the Excellon and Gerber job file readers and the job import from
    // fabrication data (readers/fabdata/): 47500-47799
    kStrFabJobFirst = 47500,
    kStrFabJobNotFabJob = kStrFabJobFirst,
    kStrFabCannotOpen,
    kStrFabNotRegular,
    kStrFabTooLarge,
    kStrExcNoNumber,
    kStrExcNumberTooLong,
    kStrExcBadNumber,
    kStrExcNoTool,
    kStrExcUndefinedTool,
    kStrExcTooManyItems,
    kStrExcArcRadius,
    kStrExcArcNoCentre,
    kStrExcUnknownCommand,
    kStrExcBadFormat,
    kStrExcBadUnits,
    kStrExcBadTool,
    kStrExcBadDiameter,
    kStrExcToolNoSize,
    kStrExcBadFmat,
    kStrExcUnknownHeader,
    kStrExcPlungeNotRouting,
    kStrExcRoutNotRouting,
    kStrExcUnsupported,
    kStrExcRepeatTooMany,
    kStrExcBinary,
    kStrExcHeaderNotClosed,
    kStrExcNoUnitsNote,
    kStrExcZeroDiameterNote,
    kStrJobFileWrongKind,
    kStrJobFileKindText,
    kStrJobFileKindNumber,
    kStrJobFileKindList,
    kStrJobFileKindObject,
    kStrJobFileKindCount,
    kStrJobFileTooDeep,
    kStrJobFileNotJson,
    kStrJobFileNotJobFile,
    kStrJobFileNoFiles,
    kStrJobFileNoPath,
    kStrFabJobNewerFormat,
    kStrFabJobFileOutside,
    kStrFabJobDamaged,
    kStrFabSideTop,
    kStrFabSideBottom,
    kStrFabZipCannotOpen,
    kStrFabZipTooManyEntries,
    kStrFabZipFolderExists,
    kStrFabZipBadEntry,
    kStrFabZipEntryOutside,
    kStrFabZipEntryNotFile,
    kStrFabCannotWrite,
    kStrFabZipTooLarge,
    kStrFabImportMissing,
    kStrFabImportSeveralJobFiles,
    kStrFabImportNotASet,
    kStrFabJobListsOutside,
    kStrFabJobListsMissing,
    kStrFabImportIgnored,
    kStrFabImportGerberRefused,
    kStrFabImportNoFunction,
    kStrFabImportNoCopper,
    kStrFabImportCopperUnordered,
    kStrFabImportCopperTwice,
    kStrFabOrderedByJobFile,
    kStrFabOrderedByFunction,
    kStrFabOrderedByName,
    kStrFabDrillLayerName,
    kStrFabImportLinkOut,
    kStrFabImportRefused,
    kStrFabImportLayerCount,
    kStrFabImportOtherJob,
    kStrFabImportLocked,
    kStrFabImportLockFailed,
    kStrFabImportFileChanged,
    kStrFabImportUnchanged,
    kStrFabImportUpdated,
    kStrFabImportOrderedFrom,
    kStrFabImportLayerLine,
    kStrFabImportUserLine,
    kStrFabImportBoardFolder,
    kStrExcTooManyTools,
    kStrExcLineTooLong,
    kStrFabImportSourceChanged,
    // quillmark-cli report and the hazard views: 48000-48099
    kStrReportFirst = 48000,
    kStrReportHelp = kStrReportFirst,
    kStrReportJobHelp,
    kStrReportOutputHelp,
    kStrReportNoBoardHelp,
    kStrReportNoReport,
    kStrReportUnreadable,
    kStrReportWriteFailed,
    kStrReportWritten,
    kStrReportNote,
    // the native engine (engines/native/): 48100-48399
    kStrNativeFirst = 48100,
    kStrNativeCannotRead = kStrNativeFirst,
    kStrNativeNoFiles,
    kStrNativeLayerNotUsed,
    kStrNativeNoFunctions,
    kStrNativeNoNets,
    kStrNativePlatingUnknown,
    kStrNativeErased,
    kStrNativeNegative,
    kStrNativeNegativeNoOutline,
    kStrNativeTooManyFeatures,
    kStrNativeNotGerber,
    kStrNativeNotDrill,
    kStrNativeUsage,
    kStrNativeNotJob,
    kStrNativeNothingTicked,
    kStrNativeNothingChecked,
    kStrNativeCopperMismatch,
    kStrNativeCopperNameDiffers,
    kStrNativeNoPrivateFolder,
    kStrNativeNoCli,
    kStrNativeOldCli,
    kStrNativeExportFailed,
    kStrNativeExportTimedOut,
    kStrNativeExportMissing,
    kStrNativeCannotLoad,
    kStrNativeDone,
    kStrNativeTextTitle,
    kStrNativeTextDataFiles,
    kStrNativeTextDataKicad,
    kStrNativeTextRead,
    kStrNativeNoCheckSaid,
    kStrNativeItemText,
    kStrNativeTextCounts,
    kStrNativeDoneSameNet,
    // the Local scheme "From the board" of a job import: 48600-48649
    kStrBoardSchemeFirst = 48600,
    kStrBoardSchemeWritten = kStrBoardSchemeFirst,
    kStrBoardSchemeReplaced,
    kStrBoardSchemeUnchanged,
    kStrBoardSchemeKept,
    kStrBoardSchemeFailed,
    kStrBoardSchemeNone,
    kStrBoardSchemeNoProject,
    kStrBoardSchemeProjectUnusable,
    kStrBoardSchemeNoneStated,
    kStrBoardSchemeNoJobFile,
    kStrBoardSchemeRule,
    kStrBoardSchemeRulePair,
    kStrBoardSchemeAllLayers,
    kStrBoardSchemeOuterLayers,
    kStrBoardSchemeInnerLayers,
    kStrBoardSchemeHoleSize,
    kStrBoardSchemeFrom,
    kStrBoardSchemeNetClass,
    // a run's progress and the time its result line gives: 48650-48699
    kStrRunProgressFirst = 48650,
    kStrRunProgressAnalysis = kStrRunProgressFirst,
    kStrRunProgressAnalysisText,
    kStrRunEndedAt,
    kStrRunProgressTerminal,
    kStrRunProgressTerminalUnknown,
    kStrDemoBadSeconds,
    kStrDemoProgressStep,
    kStrDemoProgressDone,
    kStrKicadProgressRefill,
    kStrKicadProgressChecks,
    kStrKicadProgressAgain,
    kStrKicadProgressPlace,
};
