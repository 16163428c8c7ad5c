// Times the ASF check or repair of one file, as the program runs them (a worker, the caller waiting).
//   asf_check_bench check FILE          prints the seconds of the check
//   asf_check_bench repair FILE OUT     prints the seconds of the repair into OUT
#include "media/CASFFileRepairier.h"
#include "media/IProgressCB.h"

#include <QString>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// Without a sink the repair marks its progress on the standard output, where the time goes.
class Quiet : public IProgressCB
{
public:
    int Progress(int) override { return 0; }
};

} // namespace

int main(int argc, char **argv)
{
    const bool check = argc == 3 && std::strcmp(argv[1], "check") == 0;
    const bool repair = argc == 4 && std::strcmp(argv[1], "repair") == 0;
    if (!check && !repair) {
        std::fprintf(stderr, "usage: %s check FILE | repair FILE OUT\n", argv[0]);
        return 2;
    }
    CASFFileRepairier repairier;
    Quiet quiet;
    const auto start = std::chrono::steady_clock::now();
    if (!repairier.Open(QString::fromLocal8Bit(argv[2]), &quiet)) {
        std::fprintf(stderr, "cannot open %s\n", argv[2]);
        return 1;
    }
    if (check) {
        repairier.Check(false);
        if (repairier.GetCheckCode() != 0)
            std::fprintf(stderr, "check code 0x%x\n", repairier.GetCheckCode());
    } else if (!repairier.Repair(QString::fromLocal8Bit(argv[3]), false)) {
        std::fprintf(stderr, "repair failed: 0x%x\n", repairier.GetRepairResult());
        return 1;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", took.count());
    return 0;
}
