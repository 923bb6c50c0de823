// The one place where the unit modules report a failed precondition.
#pragma once

namespace qm {

// Reports `expression` through the installed unit assertion handler.
void ReportUnitAssert(const char* expression, const char* module, int line);

}  // namespace qm

// Checks a precondition and reports it when it fails; evaluates to whether it
// held, so the caller can go on to its fallback result.
#define QM_UNIT_CHECK(module, text, condition) \
    ((condition) ? true : (::qm::ReportUnitAssert(text, module, __LINE__), false))
