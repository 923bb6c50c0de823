// Lookup of places in the installation of the host product family (the check
// engine, the system scheme directory) and in the job's own folder.
//
// The installation is found through the environment variables KVR_HOME,
// HVX_HOME and TELMO_PATH and, for the Vantrix product, through the registry
// key "SOFTWARE\Vantrix\Simulation Software" (platform/registry). The
// directory names below each root are listed in docs/installation-tree.md.
//
// Each lookup returns the path of a place that exists, or nothing; nothing is
// reported, the callers show their own messages. Paths are built with "/".
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Kinds of directory of the installation. In the KVR_HOME tree 0 to 5 are
// valid, in the HVX_HOME tree 0 to 2 (executables, configuration, help), in
// the TELMO_PATH tree 0 and 1 (executables, configuration).
enum eInstallCategory : int {
    kInstallExecutables = 0,
    kInstallConfiguration = 1,
    kInstallForms = 2,
    kInstallHelp = 3,
    kInstallStandardFiles = 4,
    kInstallExecutables2 = 5,
};

// Directories of a job folder (GetJobDirectory).
enum eJobDirKind : int {
    kJobConfig = 0,     // "Config": the job's own schemes
    kJobLayout = 1,     // "Layout"
    kJobWorkCopy = 2,   // "Work/Layout_Temp"
    kJobLogFiles = 3,   // "LogFiles"
    kJobLogic = 4,      // "Logic"
    kJobOutput = 5,     // "Output"; subdirectories "Gerber", "NCDrill", "Korlan"
    kJobSI = 6,         // "SI"; subdirectories "cbx", "wdf_tsim", "wdf_user"
    kJobProduct = 7,    // "Korlan"
    kJobProductIO = 8,  // "Korlan"; subdirectories "Output", "Work"
    kJobWork = 9,       // "Work"; subdirectories "Layout_Temp", "Korlan"
    kJobDirKindNum = 10,
};

// The full path of the existing file `fileName` in the installation of
// product `productCode`, searched in the directories of `installCategory`;
// nothing when the name is empty, the product or category is not known, a
// root is not set, or no candidate exists. Executables (category 0) of the
// KVR_HOME tree are searched in variant 0, then in its second executables
// directory, then in the product's default variant.
std::optional<std::string> FindProductFile(std::string_view fileName, int productCode, int installCategory);

// The existing directory of `installCategory` in the installation of product
// `productCode`, in layout variant `layoutVariant` (0 to 4; any other value
// takes the product's default variant) where the KVR_HOME tree has variants.
// The system scheme directory is GetProductDirectory(productCode, 1, 3).
std::optional<std::string> GetProductDirectory(int productCode, int installCategory, int layoutVariant);

// The existing directory of `kind` (eJobDirKind) in the folder of the existing
// job path, with subdirectory `subIndex` (-1 for none; 0 to 2 for kinds 5 and
// 6, 0 or 1 for kinds 8 and 9; ignored for the other kinds). A bare file name
// is a job in the working directory (JobFolderOf). Nothing when the job path
// is empty or does not exist, when kind or sub-index is not valid, or when
// the directory does not exist.
//   /jobs/board/board.pcb, 0, -1 -> /jobs/board/Config
//   board.pcb, 0, -1             -> $PWD/Config
std::optional<std::string> GetJobDirectory(const std::string& jobPath, int kind, int subIndex);

namespace qm {

// The installation knows the product codes 0 to 21.
inline constexpr int kProductCodeCount = 22;

// Forgets the install roots read so far, so the next lookup reads the
// environment again. Roots are read once per process and kept once found.
void ResetInstallRoots();

// The default layout variant of a product, or -1 for none.
int DefaultLayoutVariant(int productCode);

// GetProductDirectory, which also gives the directory it looked for last, for
// a message when it found none (empty when no install root is set).
std::optional<std::string> GetProductDirectory(int productCode, int installCategory, int layoutVariant,
                                               std::string& lookedFor);

// The environment variable that names the installation of a product:
// "KVR_HOME", "HVX_HOME" or "TELMO_PATH"; empty for product 5, found through
// the registry, and for a code that is no product.
const char* InstallRootVariable(int productCode);

// The folder of a job path, without a trailing separator: a bare file name
// lies in the working directory.
std::string JobFolderOf(const std::string& jobPath);

}  // namespace qm
