#include "platform/jobdb/JobDatabaseRead.h"

#include "platform/jobdb/CWorvel.h"
#include "platform/jobdb/JobDatabasePath.h"

namespace qm {

JobDatabaseContents ReadJobDatabase(const std::string& jobPath) {
    JobDatabaseContents c;
    c.path = FindJobDatabase(jobPath, c.fromWorkCopy);
    CWorvel db;
    auto step = [&](eJobDbStep at, int rc) {
        if (rc == kWorvelOk) return true;
        c.failedAt = at;
        c.result = rc;
        c.error = db.GetLastError();
        return false;
    };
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

}  // namespace qm
