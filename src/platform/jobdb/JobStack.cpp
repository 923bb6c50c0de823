#include "platform/jobdb/JobStack.h"

#include <algorithm>
#include <iterator>

namespace qm {

namespace {

// The fault of a failed step of the read, in the order of eJobDbStep.
constexpr eJobStackFault kFaultOfStep[] = {
    eJobStackFault::Server,          // Server
    eJobStackFault::Load,            // Load
    eJobStackFault::Units,           // Units
    eJobStackFault::LayerCount,      // LayerCount
    eJobStackFault::Layers,          // Layers
    eJobStackFault::UserLayerCount,  // UserLayerCount
    eJobStackFault::UserLayers,      // UserLayers
    eJobStackFault::None,            // Done
};
static_assert(std::size(kFaultOfStep) == static_cast<size_t>(eJobDbStep::Done) + 1);

eJobStackFault FaultOfRead(eJobDbStep step) {
    return kFaultOfStep[static_cast<size_t>(step)];
}

// A record the arranging could not judge stops it at the same step of the
// read; the fault is the record's, not the list's.
eJobStackFault FaultOfArranging(eJobDbStep step) {
    if (step == eJobDbStep::Layers) return eJobStackFault::LayerType;
    if (step == eJobDbStep::UserLayers) return eJobStackFault::UserLayerName;
    return eJobStackFault::None;
}

bool Earlier(eJobStackFault a, eJobStackFault b) {
    return a != eJobStackFault::None && (b == eJobStackFault::None || a < b);
}

}  // namespace

int JobStack::ConductiveCount() const {
    return static_cast<int>(
        std::count_if(layers.begin(), layers.end(), [](const JobStackLayer& l) { return l.IsConductive(); }));
}

JobStack MakeJobStack(const JobDatabaseContents& contents) {
    JobStack stack;
    stack.path = contents.path;
    stack.fromWorkCopy = contents.fromWorkCopy;
    stack.units = contents.DesignUnits();

    const JobLayerStack arranged = ArrangeLayerStack(contents);
    stack.fault = FaultOfRead(contents.failedAt);
    if (stack.fault != eJobStackFault::None) {
        stack.result = contents.result;
        stack.error = contents.error;
    }
    const eJobStackFault arranging = FaultOfArranging(arranged.failedAt);
    if (Earlier(arranging, stack.fault)) {
        stack.fault = arranging;
        stack.result = kWorvelOk;
        stack.error.clear();
    }
    stack.skipped = arranged.skipped;

    // Both lists are in number order: merge them, a user layer first on a tie.
    auto layer = arranged.layers.begin();
    auto user = arranged.userLayers.begin();
    while (layer != arranged.layers.end() || user != arranged.userLayers.end()) {
        if (user != arranged.userLayers.end() &&
            (layer == arranged.layers.end() || user->number <= layer->number)) {
            stack.layers.push_back({user->number, eStackLayerKind::User, user->name});
            ++user;
        } else {
            stack.layers.push_back({layer->number,
                                    layer->plane ? eStackLayerKind::Plane : eStackLayerKind::Signal,
                                    layer->name});
            ++layer;
        }
    }
    return stack;
}

JobStack ReadJobStack(const std::string& jobPath) {
    return MakeJobStack(ReadJobDatabase(jobPath));
}

}  // namespace qm
