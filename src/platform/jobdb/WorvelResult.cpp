/*
 * Turns a result code into text from the string table, with a fallback for codes it has no case
 * for. A new eWorvelResult needs its own case here, or it shows as an unknown error with its bare
 * number.
 */
#include "platform/jobdb/WorvelResult.h"

#include "res/Strings.h"

namespace qm {

std::string WorvelResultText(int result) {
    switch (result) {
        case kWorvelServerFailed:
            return LoadString(kStrWorvelServerFailed);
        // Not a member of eWorvelResult: as an int it is -2147221164, far from the enum's -1 to
        // -15.
        case kWorvelClassNotRegistered:
            return LoadString(kStrWorvelNotRegistered);
        case kWorvelServerNotOpen:
            return LoadString(kStrWorvelServerNotOpen);
        case kWorvelCannotOpen:
            return LoadString(kStrWorvelCannotOpen);
        case kWorvelEmpty:
            return LoadString(kStrWorvelEmpty);
        case kWorvelNotDatabase:
            return LoadString(kStrWorvelNotDatabase);
        case kWorvelDamaged:
            return LoadString(kStrWorvelDamaged);
        case kWorvelForeign:
            return LoadString(kStrWorvelForeign);
        case kWorvelNewerVersion:
            return LoadString(kStrWorvelNewerVersion);
        case kWorvelNotLoaded:
            return LoadString(kStrWorvelNotLoaded);
        case kWorvelNoValue:
            return LoadString(kStrWorvelNoValue);
        case kWorvelNoSuchLayer:
            return LoadString(kStrWorvelNoSuchLayer);
        case kWorvelReadFailed:
            return LoadString(kStrWorvelReadFailed);
        case kWorvelWriteFailed:
            return LoadString(kStrWorvelWriteFailed);
        case kWorvelExists:
            return LoadString(kStrWorvelExists);
        case kWorvelLocked:
            return LoadString(kStrWorvelLocked);
        // Also reached by kWorvelOk, which has no case: 0 gives the unknown-error text with 0 in
        // it.
        default:
            return FormatString(kStrWorvelUnknownError, {result});
    }
}

}  // namespace qm
