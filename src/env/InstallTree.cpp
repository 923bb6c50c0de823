#include "env/InstallTree.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "env/PathUtil.h"
#include "platform/registry/Registry.h"

namespace {

// The directory names of the installation (docs/installation-tree.md shows
// the tree they make). Products that the component does not name itself get
// a neutral "productNN" directory.

// KVR_HOME categories: executables, configuration, forms, help, standard
// files, second executables directory.
constexpr const char* kKvrCategoryNames[6] = {"bin", "etc", "forms", "help", "standard", "tools"};

// KVR_HOME layout variants.
constexpr const char* kVariantNames[5] = {"common", "route", "layout", "fab", "sim"};

constexpr const char* kPlatformName = "linux64";

// Configuration subdirectory of each product, below KVR_HOME/etc/config, the
// package's configuration directory or TELMO_PATH/config.
constexpr const char* kProductConfigNames[qm::kProductCodeCount] = {
    "telmo",     "product01", "product02", "korlan",    "gristovan", "vantrix",   "product06", "product07",
    "product08", "product09", "product10", "product11", "product12", "telmo",     "product14", "product15",
    "product16", "product17", "product18", "product19", "product20", "product21",
};

// Help subdirectory of each product, below the variant's help directory.
constexpr const char* kProductHelpNames[qm::kProductCodeCount] = {
    "telmo",     "product01", "product02", "korlan",    "gristovan", "vantrix",   "product06", "product07",
    "product08", "product09", "product10", "product11", "product12", "telmo",     "product14", "product15",
    "product16", "product17", "product18", "product19", "product20", "product21",
};

// Package directories of products 0, 20 and 21 below HVX_HOME/pkgs.
constexpr const char* kPackageNames[3] = {"telmo", "product20", "product21"};

// HVX_HOME package categories: executables, configuration, help.
constexpr const char* kHvxCategoryNames[3] = {"bin", "config", "help"};

// TELMO_PATH categories: executables, configuration.
constexpr const char* kTelmoCategoryNames[2] = {"bin", "config"};

// Directories of a job folder by kind, and the subdirectories of kinds 5, 6,
// 8 and 9 (nullptr: no such index).
struct JobDirKind {
    const char* directory;
    const char* subdirectories[3];
};
constexpr JobDirKind kJobDirKinds[kJobDirKindNum] = {
    {"Config", {nullptr, nullptr, nullptr}},
    {"Layout", {nullptr, nullptr, nullptr}},
    {"Work/Layout_Temp", {nullptr, nullptr, nullptr}},
    {"LogFiles", {nullptr, nullptr, nullptr}},
    {"Logic", {nullptr, nullptr, nullptr}},
    {"Output", {"Gerber", "NCDrill", "Korlan"}},
    {"SI", {"cbx", "wdf_tsim", "wdf_user"}},
    {"Korlan", {nullptr, nullptr, nullptr}},
    {"Korlan", {"Output", "Work", nullptr}},
    {"Work", {"Layout_Temp", "Korlan", nullptr}},
};

// Products found outside the KVR_HOME and HVX_HOME trees.
constexpr int kVantrixProduct = 5;     // through the registry
constexpr int kTelmoPathProduct = 13;  // below TELMO_PATH

constexpr const char* kVantrixKey = "SOFTWARE\\Vantrix\\Simulation Software";
constexpr const char* kVantrixValue = "Install Location";

// One install root from the environment. A root is kept once found; while
// the variable is unset (or empty, which would put the tree at the file
// system root) it is asked for again on every lookup.
class InstallRoot {
public:
    explicit InstallRoot(const char* variable) : variable_(variable) {}

    const std::string* Get() {
        if (!found_) {
            const char* value = std::getenv(variable_);
            if (value && *value) {
                value_ = value;
                found_ = true;
            }
        }
        return found_ ? &value_ : nullptr;
    }

    void Reset() {
        found_ = false;
        value_.clear();
    }

private:
    const char* variable_;
    bool found_ = false;
    std::string value_;
};

InstallRoot g_kvrHome("KVR_HOME");
InstallRoot g_hvxHome("HVX_HOME");
InstallRoot g_telmoPath("TELMO_PATH");

using qm::FileExists;

// Appends "/" and `name`; an empty name adds nothing, so no path ends in a
// doubled separator.
void Append(std::string& path, std::string_view name) {
    if (name.empty()) return;
    path += qm::kPathSeparator;
    path += name;
}

// While qm::GetProductDirectory runs: the last place a lookup tried.
std::string* g_lookedFor = nullptr;

// The candidate `path` (+ f), when it exists.
std::optional<std::string> Existing(std::string path, std::string_view file) {
    Append(path, file);
    if (g_lookedFor) *g_lookedFor = path;
    if (!FileExists(path)) return std::nullopt;
    return path;
}

std::optional<std::string> KvrForm(int product, int variant, int category, std::string_view file) {
    const std::string* root = g_kvrHome.Get();
    if (!root) return std::nullopt;
    std::string path = *root;
    if (category == kInstallConfiguration) {
        Append(path, kKvrCategoryNames[kInstallConfiguration]);
        Append(path, "config");
        Append(path, kProductConfigNames[product]);
        return Existing(path, file);
    }
    if (category == kInstallStandardFiles) {
        Append(path, kKvrCategoryNames[kInstallStandardFiles]);
        return Existing(path, file);
    }
    if (variant < 0 || variant > 4) return Existing(path, file);

    Append(path, kVariantNames[variant]);
    if (category == kInstallExecutables || category == kInstallForms || category == kInstallExecutables2)
        Append(path, kPlatformName);
    Append(path, kKvrCategoryNames[category]);
    if (category == kInstallHelp) {
        if (variant == 0) Append(path, "pcb");
        std::string withProduct = path;
        Append(withProduct, kProductHelpNames[product]);
        if (auto found = Existing(withProduct, file)) return found;
    }
    return Existing(path, file);
}

std::optional<std::string> PackageForm(int package, int category, int product, std::string_view file) {
    const std::string* root = g_hvxHome.Get();
    if (!root) return std::nullopt;
    std::string path = *root;
    Append(path, "pkgs");
    Append(path, kPackageNames[package]);
    Append(path, kHvxCategoryNames[category]);
    if (category == kInstallConfiguration) Append(path, kProductConfigNames[product]);
    return Existing(path, file);
}

std::optional<std::string> DocumentsForm(std::string_view file) {
    const std::string* root = g_hvxHome.Get();
    if (!root) return std::nullopt;
    std::string path = *root;
    Append(path, "..");
    Append(path, "docs");
    Append(path, "pdfdocs");
    return Existing(path, file);
}

std::optional<std::string> TelmoForm(int category, std::string_view file) {
    const std::string* root = g_telmoPath.Get();
    if (!root) return std::nullopt;
    std::string path = *root;
    Append(path, kTelmoCategoryNames[category]);
    if (category == kInstallConfiguration) Append(path, kProductConfigNames[kTelmoPathProduct]);
    return Existing(path, file);
}

// The install location of the newest Vantrix release: of the subkeys of the
// product's key the one whose name is greatest in byte order.
std::optional<std::string> VantrixForm(std::string_view file) {
    const qm::IRegistry& registry = qm::GetRegistry();
    std::vector<std::string> releases;
    if (!registry.EnumSubkeys(qm::eRegistryRoot::LocalMachine, kVantrixKey, releases) || releases.empty())
        return std::nullopt;
    const std::string& newest = *std::max_element(releases.begin(), releases.end());
    std::optional<std::string> location = registry.QueryString(
        qm::eRegistryRoot::LocalMachine, std::string(kVantrixKey) + "\\" + newest, kVantrixValue);
    // An empty location would put the search at the file system root.
    if (!location || location->empty()) return std::nullopt;
    return Existing(*location, file);
}

bool IsProduct(int product) {
    return product >= 0 && product < qm::kProductCodeCount;
}

int PackageOf(int product) {
    return product == 0 ? 0 : product == 20 ? 1 : 2;
}

}  // namespace

namespace qm {

void ResetInstallRoots() {
    g_kvrHome.Reset();
    g_hvxHome.Reset();
    g_telmoPath.Reset();
}

int DefaultLayoutVariant(int productCode) {
    switch (productCode) {
        case 4:
            return 3;
        case 10:
        case 16:
            return 1;
        case 1:
        case 3:
        case 6:
        case 7:
        case 8:
        case 9:
        case 11:
        case 12:
        case 14:
        case 15:
        case 17:
        case 18:
            return 2;
        case 19:
            return 4;
        default:
            return -1;
    }
}

const char* InstallRootVariable(int productCode) {
    if (!IsProduct(productCode) || productCode == kVantrixProduct) return "";
    if (productCode == 0 || productCode == 20 || productCode == 21) return "HVX_HOME";
    return productCode == kTelmoPathProduct ? "TELMO_PATH" : "KVR_HOME";
}

std::string JobFolderOf(const std::string& jobPath) {
    const std::string native = NativePath(jobPath);
    const size_t lastSeparator = native.rfind('/');
    if (lastSeparator == std::string::npos) {
        char* cwd = getcwd(nullptr, 0);
        const std::string folder = cwd ? cwd : ".";
        std::free(cwd);
        return folder;
    }
    // A job at the root lies in the root, not in a folder without a name.
    return lastSeparator == 0 ? std::string(1, kPathSeparator) : native.substr(0, lastSeparator);
}

}  // namespace qm

std::optional<std::string> FindProductFile(std::string_view fileName, int productCode, int installCategory) {
    const int p = productCode;
    const int c = installCategory;
    if (fileName.empty() || !IsProduct(p)) return std::nullopt;

    if (p == kVantrixProduct) return VantrixForm(fileName);
    if (p == 0) {
        if (c < 0 || c > 2) return std::nullopt;
        if (auto found = DocumentsForm(fileName)) return found;
        return PackageForm(0, c, p, fileName);
    }
    if (p == 20 || p == 21) {
        if (c < 0 || c > 2) return std::nullopt;
        return PackageForm(PackageOf(p), c, p, fileName);
    }
    if (p == kTelmoPathProduct) {
        if (c < 0 || c > 1) return std::nullopt;
        return TelmoForm(c, fileName);
    }
    if (c < 0 || c > 5) return std::nullopt;

    // (variant, category) pairs in the order they are tried.
    const int dv = qm::DefaultLayoutVariant(p);
    std::vector<std::pair<int, int>> tries;
    if (c == kInstallExecutables)
        tries = {{0, kInstallExecutables}, {0, kInstallExecutables2}, {dv, kInstallExecutables}};
    else if (c == kInstallExecutables2)
        tries = {{0, kInstallExecutables2}, {0, kInstallExecutables}, {dv, kInstallExecutables}};
    else if (c == kInstallHelp)
        tries = {{dv, kInstallHelp}, {0, kInstallHelp}};
    else
        tries = {{dv, c}};
    for (const auto& [variant, category] : tries)
        if (auto found = KvrForm(p, variant, category, fileName)) return found;
    return std::nullopt;
}

std::optional<std::string> GetProductDirectory(int productCode, int installCategory, int layoutVariant) {
    const int p = productCode;
    const int c = installCategory;
    if (!IsProduct(p)) return std::nullopt;
    if (p == 0 || p == 20 || p == 21) {
        if (c < 0 || c > 2) return std::nullopt;
        return PackageForm(PackageOf(p), c, p, {});
    }
    if (p == kTelmoPathProduct) {
        if (c < 0 || c > 1) return std::nullopt;
        return TelmoForm(c, {});
    }
    if (c < 0 || c > 5) return std::nullopt;
    const int variant =
        (layoutVariant >= 0 && layoutVariant <= 4) ? layoutVariant : qm::DefaultLayoutVariant(p);
    return KvrForm(p, variant, c, {});
}

std::optional<std::string> qm::GetProductDirectory(int productCode, int installCategory, int layoutVariant,
                                                   std::string& lookedFor) {
    lookedFor.clear();
    g_lookedFor = &lookedFor;
    std::optional<std::string> found = ::GetProductDirectory(productCode, installCategory, layoutVariant);
    g_lookedFor = nullptr;
    return found;
}

std::optional<std::string> GetJobDirectory(const std::string& jobPath, int kind, int subIndex) {
    if (jobPath.empty() || kind < 0 || kind >= kJobDirKindNum) return std::nullopt;
    const JobDirKind& entry = kJobDirKinds[kind];
    const bool hasSubdirectories = entry.subdirectories[0] != nullptr;
    const char* subdirectory = nullptr;
    if (hasSubdirectories && subIndex != -1) {
        if (subIndex < 0 || subIndex > 2 || !entry.subdirectories[subIndex]) return std::nullopt;
        subdirectory = entry.subdirectories[subIndex];
    }
    const std::string native = qm::NativePath(jobPath);
    if (!FileExists(native)) return std::nullopt;
    std::string path = qm::JobFolderOf(jobPath) + "/" + entry.directory;
    if (subdirectory) Append(path, subdirectory);
    if (!FileExists(path)) return std::nullopt;
    return path;
}
