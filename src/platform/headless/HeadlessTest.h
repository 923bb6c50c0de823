// For GoogleTest suites: a headless session whose failures (an unexpected
// question or file dialog, a modal dialog without a handler, a driver action
// on a missing control, an unused scripted answer) fail the running test.
#pragma once

#include <gtest/gtest.h>

#include "platform/headless/DialogDriver.h"
#include "platform/headless/HeadlessSession.h"

namespace qm {

class CHeadlessTestSession : public CHeadlessSession {
public:
    CHeadlessTestSession() {
        Backend().SetFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
    }
};

}  // namespace qm
