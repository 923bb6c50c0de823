// Makes the job folder the test host opens: the design file and a job
// settings database with three conductive layers (signal, plane, signal).
//
//   quillmark-test-host-job DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/jobdb/WorvelWriter.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/Config");
    std::filesystem::create_directories(dir + "/Layout");
    std::filesystem::create_directories(dir + "/LogFiles");
    std::ofstream(dir + "/job.pcb") << "design\n";
    qm::WorvelJobData data;
    data.designUnits = 3;
    data.layers = {
        {1, kWorvelLayerSignal, "Top"}, {2, kWorvelLayerPlane, "GND"}, {3, kWorvelLayerSignal, "Bottom"}};
    std::string error;
    if (qm::WriteWorvelDatabase(dir + "/Layout/Worvel.wvl", data, &error) != kWorvelOk) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
