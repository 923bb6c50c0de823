// A stand-in for the check engine "DrcDff.exe", for tests that run a real
// process. It records the arguments it was given and exits with the status
// the test asked for; it checks nothing.
//
// Beside the program (its path as started, argv[0]):
//   <program>.status  the exit status to give (a decimal 0 to 255; absent: 0)
//   <program>.args    written by the engine: every argument after argv[0],
//                     each followed by a NUL byte, so blanks, quotes and line
//                     feeds inside an argument survive
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 1 || !argv[0]) return 2;
    const std::string self = argv[0];

    {
        std::ofstream record(self + ".args", std::ios::binary | std::ios::trunc);
        if (!record) return 3;
        for (int i = 1; i < argc; ++i) {
            record << argv[i];
            record.put('\0');
        }
        if (!record.flush()) return 3;
    }

    int status = 0;
    std::ifstream statusFile(self + ".status");
    if (statusFile && !(statusFile >> status)) return 4;
    return status & 0xFF;
}
