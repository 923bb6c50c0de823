// A job's stack as every front end takes it: the database read once, the
// design units judged, the layers in stack order with their names and kinds,
// and what stopped the read as one fault. The dialog, `job show` and the
// engines each put the fault in their own words; none of them reads the
// database's lists itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/jobdb/JobDatabaseRead.h"
#include "units/UConvert.h"

namespace qm {

// What stopped the read, in the order the read meets it; None when nothing
// did. Only the first fault is kept: nothing after it was read or arranged.
enum class eJobStackFault {
    None,
    Server,          // the database reader cannot start
    Load,            // the database file cannot be loaded
    Units,           // the design units cannot be read
    LayerCount,      // the number of conductive layers cannot be read
    Layers,          // the list of conductive layers cannot be read
    LayerType,       // a conductive layer's type cannot be read
    UserLayerCount,  // the number of user layers cannot be read
    UserLayers,      // the list of user layers cannot be read
    UserLayerName,   // a user layer's name cannot be read
};

enum class eStackLayerKind { Signal, Plane, User };

struct JobStackLayer {
    int number = 0;
    eStackLayerKind kind = eStackLayerKind::Signal;
    std::string name;  // as the database gives it; may be empty

    bool IsConductive() const { return kind != eStackLayerKind::User; }
    bool IsPlane() const { return kind == eStackLayerKind::Plane; }
};

struct JobStack {
    std::string path;  // the database file that was read
    bool fromWorkCopy = false;

    eJobStackFault fault = eJobStackFault::None;
    // For a fault of the database read (not LayerType or UserLayerName): the
    // result of the operation that failed and the reader's words for it.
    int result = kWorvelOk;
    std::string error;

    // The design units when they were read and are one of the four a scheme
    // can carry. Units out of range are no fault of the read: a front end
    // that cannot work without them says so itself.
    std::optional<eDesignUnits> units;
    // Ordered by layer number; a user layer goes before a conductive layer of
    // its number, and of two layers of one kind and number the one stored
    // later comes first. The layers read before a fault are listed.
    std::vector<JobStackLayer> layers;
    // Stored layers left out of `layers`, in the order they were met.
    std::vector<SkippedLayer> skipped;

    bool Ok() const { return fault == eJobStackFault::None; }
    // Whether the read got past `step` (nothing failed there or before).
    bool Passed(eJobStackFault step) const { return fault == eJobStackFault::None || fault > step; }
    int ConductiveCount() const;
};

// Reads the stack of the job whose design file is `jobPath`.
JobStack ReadJobStack(const std::string& jobPath);
// The stack of a database read before (`ReadJobDatabase`).
JobStack MakeJobStack(const JobDatabaseContents& contents);

}  // namespace qm
