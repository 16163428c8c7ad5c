// Runs a fuzz target without libFuzzer (gcc has none), for the tests under the sanitizers: over each
// seed file's first bytes, every truncation of them, mutations of them and random bytes, all drawn
// from a fixed seed so that a failure repeats. A crash or an abort is the failure.
//   <driver> SEED_FILE...
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

// The part of a seed that holds its headers.
constexpr std::size_t kSeedBytes = 64 << 10;
constexpr int kMutations = 20000;
constexpr int kRandomInputs = 5000;

void run(const std::vector<std::uint8_t> &input)
{
    // A copy of its own, so that the sanitizer sees a read past its end.
    const std::vector<std::uint8_t> copy(input);
    LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
}

} // namespace

int main(int argc, char **argv)
{
    std::mt19937 random(20240601u);
    std::size_t inputs = 0;
    for (int a = 1; a < argc; ++a) {
        std::ifstream file(argv[a], std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "Can't read the seed %s\n", argv[a]);
            return 2;
        }
        std::vector<std::uint8_t> seed;
        seed.resize(kSeedBytes);
        file.read(reinterpret_cast<char *>(seed.data()), static_cast<std::streamsize>(seed.size()));
        seed.resize(static_cast<std::size_t>(file.gcount()));
        if (seed.empty()) {
            std::fprintf(stderr, "The seed %s is empty\n", argv[a]);
            return 2;
        }
        run(seed);
        for (std::size_t n = 0; n < seed.size() && n < 4096; ++n, ++inputs)
            run(std::vector<std::uint8_t>(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(n)));
        for (int m = 0; m < kMutations; ++m, ++inputs) {
            std::vector<std::uint8_t> mutated(seed.begin(),
                                              seed.begin() + static_cast<std::ptrdiff_t>(random() % seed.size() + 1));
            const int edits = 1 + static_cast<int>(random() % 4);
            for (int e = 0; e < edits; ++e) {
                const std::size_t at = random() % mutated.size();
                switch (random() % 4) {
                case 0: // a bit flipped
                    mutated[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
                    break;
                case 1: // a byte replaced, often by a size marker's extremes
                    mutated[at] = static_cast<std::uint8_t>(random() % 3 == 0   ? 0xFF
                                                            : random() % 3 == 0 ? 0x01
                                                                                : random());
                    break;
                case 2: // a byte removed
                    if (mutated.size() > 1)
                        mutated.erase(mutated.begin() + static_cast<std::ptrdiff_t>(at));
                    break;
                default: // a byte inserted
                    mutated.insert(mutated.begin() + static_cast<std::ptrdiff_t>(at),
                                   static_cast<std::uint8_t>(random()));
                    break;
                }
            }
            run(mutated);
        }
    }
    for (int r = 0; r < kRandomInputs; ++r, ++inputs) {
        std::vector<std::uint8_t> bytes(random() % 600);
        for (std::uint8_t &b : bytes)
            b = static_cast<std::uint8_t>(random());
        run(bytes);
    }
    std::printf("%zu inputs\n", inputs);
    return 0;
}
