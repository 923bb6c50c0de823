// Library start-up: when the library is loaded it registers itself as an
// extension of the host's dialog framework, so that its dialog templates,
// strings and images are found; when it is unloaded it withdraws. Loading
// and unloading for threads do nothing (there is no per-thread state).
#pragma once

namespace qm {

// Registers the component's resources; false when they are not usable (the
// main dialog's template or its texts are missing), and the component then
// refuses to open dialogs.
bool RegisterExtensionModule();
void UnregisterExtensionModule();
bool IsExtensionModuleRegistered();

}  // namespace qm
