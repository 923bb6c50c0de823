/*
 * Reads a job's settings database in a fixed chain of steps that stops at the first failure, then
 * sorts the records into a layer stack. ReadJobDatabase keeps what the steps before a failure
 * delivered. ArrangeLayerStack works on those contents alone, without the file, so it can also run
 * on a partial read.
 */
#include "platform/jobdb/JobDatabaseRead.h"

#include <algorithm>

#include "platform/jobdb/CWorvel.h"
#include "platform/jobdb/JobDatabasePath.h"

namespace qm {

JobDatabaseContents ReadJobDatabase(const std::string& jobPath) {
    JobDatabaseContents c;
    c.path = FindJobDatabase(jobPath, c.fromWorkCopy);
    CWorvel db;
    // Copies the reader's message at the moment of failure, before Close or another call on db can
    // touch it.
    auto step = [&](eJobDbStep at, int rc) {
        if (rc == kWorvelOk) return true;
        c.failedAt = at;
        c.result = rc;
        c.error = db.GetLastError();
        return false;
    };
    // Run at once as a lambda so that a return leaves the chain of steps but still reaches
    // db.Close below.
    [&] {
        if (!step(eJobDbStep::Server, db.OpenServer()) || !step(eJobDbStep::Load, db.Load(c.path)) ||
            !step(eJobDbStep::Units, db.GetDesignUnits(c.units)) ||
            !step(eJobDbStep::LayerCount, db.GetLayerCount(c.layerCount)))
            return;
        // A list is walked only when its count says it holds something.
        if (c.layerCount > 0 && !step(eJobDbStep::Layers, db.GetLayers(c.layers))) return;
        if (!step(eJobDbStep::UserLayerCount, db.GetUserLayerCount(c.userLayerCount))) return;
        if (c.userLayerCount > 0) step(eJobDbStep::UserLayers, db.GetUserLayers(c.userLayers));
    }();
    db.Close();
    return c;
}

namespace {

// lower_bound: a layer goes before the ones of its number already listed.
template <typename Layer>
void InsertByNumber(std::vector<Layer>& list, Layer layer) {
    // With 1, 3, 5 listed, a new 3 finds index 1 and lands before the old 3.
    auto at = std::lower_bound(list.begin(), list.end(), layer.number,
                               [](const Layer& l, int n) { return l.number < n; });
    list.insert(at, std::move(layer));
}

}  // namespace

JobLayerStack ArrangeLayerStack(const JobDatabaseContents& contents) {
    JobLayerStack stack;
    using Why = SkippedLayer::eWhy;
    int position = 0;
    for (const CWorvelLayer& layer : contents.layers) {
        // Counts skipped records too, so a position names the record's place in the stored list.
        ++position;
        int number = 0, type = 0;
        if (layer.GetNumber(number) != kWorvelOk) {
            stack.skipped.push_back({Why::NoNumber, position, 0, 0, std::string()});
            continue;
        }
        if (layer.GetType(type) != kWorvelOk) {
            stack.failedAt = eJobDbStep::Layers;
            return stack;
        }
        if (type != kWorvelLayerPlane && type != kWorvelLayerSignal) {
            stack.skipped.push_back({Why::OtherType, position, number, type, std::string()});
            continue;
        }
        std::string name;
        layer.GetName(name);
        InsertByNumber(stack.layers, StackLayer{number, type == kWorvelLayerPlane, name});
    }
    position = 0;
    for (const CWorvelUserLayer& layer : contents.userLayers) {
        ++position;
        int number = 0;
        std::string name;
        // The name is checked before the number: a record that lacks both ends the arranging
        // instead of being listed as skipped.
        if (layer.GetName(name) != kWorvelOk) {
            stack.failedAt = eJobDbStep::UserLayers;
            return stack;
        }
        if (layer.GetNumber(number) != kWorvelOk) {
            stack.skipped.push_back({Why::UserNoNumber, position, 0, 0, name});
            continue;
        }
        InsertByNumber(stack.userLayers, StackUserLayer{number, name});
    }
    return stack;
}

}  // namespace qm
