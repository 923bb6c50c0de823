#include "entry/LibraryStartup.h"

#include <cstdio>

#include "dialog/CQuillmarkDlg.h"
#include "res/DialogTemplate.h"
#include "res/ResourceSwitch.h"
#include "res/Strings.h"

namespace qm {

namespace {

bool g_registered = false;

// Runs when the library is loaded into a process and when it leaves it.
__attribute__((constructor)) void OnLibraryLoad() {
    if (!RegisterExtensionModule())
        std::fprintf(stderr, "%s\n",
                     QmFindString(kStrEntryNotStarted) ? QmFindString(kStrEntryNotStarted)
                                                       : "Quillmark: the library did not start");
}

__attribute__((destructor)) void OnLibraryUnload() {
    UnregisterExtensionModule();
}

}  // namespace

bool RegisterExtensionModule() {
    // The component's own templates are looked up with its resources current,
    // whatever the host has set.
    CResourceGuard guard;
    const DialogTemplate* main = FindDialogTemplate(CQuillmarkDlg::IDD);
    g_registered = main != nullptr && QmFindString(kStrDlgLayerText) != nullptr;
    return g_registered;
}

void UnregisterExtensionModule() {
    g_registered = false;
}

bool IsExtensionModuleRegistered() {
    return g_registered;
}

}  // namespace qm
