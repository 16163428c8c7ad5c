#pragma once

#include <QString>

#include <cstdint>

namespace shell {

// How the main view names and sends its outputs. GUI thread.
struct OutputNaming
{
    // The last output's name, the number of the next numbered output and the title they share.
    QString fileName;
    int counter = 1;
    QString title;
    // The streams an output takes.
    std::int32_t streamMode = 0;
    // The next save goes to the batch list; the Save All commands' kept and cut parts.
    bool toBatch = false;
    bool saveAllKeep = false;
    bool saveAllCut = false;
};

} // namespace shell
