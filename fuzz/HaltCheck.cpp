// Shows that the fuzz build ends a run on undefined behaviour, as on any
// other finding: the input "overflow" adds one to the largest int.
// fuzz/run-short runs it once before the real targets.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static volatile int largest = INT_MAX;
    if (size == 8 && std::memcmp(data, "overflow", 8) == 0) {
        int value = largest;
        value += 1;
        largest = value;
    }
    return 0;
}
