/*
 * Getters of both layer classes: a missing value gives kWorvelNoValue and leaves the caller's
 * argument as it was.
 */
#include "platform/jobdb/CWorvelLayer.h"

#include "platform/jobdb/CWorvelUserLayer.h"
#include "platform/jobdb/WorvelResult.h"

int CWorvelLayer::GetNumber(int& number) const {
    if (!number_) return kWorvelNoValue;
    number = *number_;
    return kWorvelOk;
}

int CWorvelLayer::GetType(int& type) const {
    if (!type_) return kWorvelNoValue;
    type = *type_;
    return kWorvelOk;
}

// This name is a plain string, not an optional, so unlike the user layer's it cannot report
// kWorvelNoValue.
int CWorvelLayer::GetName(std::string& name) const {
    name = name_;
    return kWorvelOk;
}

int CWorvelUserLayer::GetNumber(int& number) const {
    if (!number_) return kWorvelNoValue;
    number = *number_;
    return kWorvelOk;
}

int CWorvelUserLayer::GetName(std::string& name) const {
    if (!name_) return kWorvelNoValue;
    name = *name_;
    return kWorvelOk;
}
