// The process-wide current-resources switch. The host and the component each
// have their own resources (dialog templates, string table, bitmaps); the
// ones that are current are the ones resource lookups use. Every call from
// the host and every event of a modeless dialog makes the component's
// resources current for its duration and restores the host's afterwards,
// through a CResourceGuard.
#pragma once

namespace qm {

// A set of resources: the component's, or a host's.
struct ResourceModule {
    const char* name;
};

// The component's own resources.
const ResourceModule* ComponentResources();

// The resources in effect; nullptr when nobody has set any (a process without
// a host, such as a test or the command-line tool), in which case lookups
// find the component's.
const ResourceModule* GetCurrentResources();
// Makes `module` current; returns the one it replaces.
const ResourceModule* SetCurrentResources(const ResourceModule* module);

// Whether lookups of the component's resources succeed now: the component's
// resources, or no resources set at all, are current.
bool ComponentResourcesCurrent();

// Makes the component's resources current for its lifetime, and puts back
// on every exit path what was current before, but only when that differed.
class CResourceGuard {
public:
    CResourceGuard();
    ~CResourceGuard();
    CResourceGuard(const CResourceGuard&) = delete;
    CResourceGuard& operator=(const CResourceGuard&) = delete;

    // Whether the guard switched (the saved resources differed).
    bool Switched() const { return switched_; }

private:
    const ResourceModule* saved_;
    bool switched_;
};

}  // namespace qm
