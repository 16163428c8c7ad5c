#pragma once

#include <QByteArray>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string_view>

#include <sys/types.h>

namespace clipwright::test {

// A program a test starts, found on the path. Started with posix_spawnp, not the toolkit's process
// launcher: that clones the process sharing its memory, and the thread sanitizer then keeps the
// child's bookkeeping in the parent's own thread state, after which it no longer sees that thread's
// locks.
class Spawn
{
public:
    enum class Output {
        Inherit, // the test's own
        Capture, // read through a pipe by finish()
    };

    Spawn(const char *program, const QStringList &arguments, Output output = Output::Inherit);
    // A program still running is killed and waited for.
    ~Spawn();
    Spawn(const Spawn &) = delete;
    Spawn &operator=(const Spawn &) = delete;

    // Its process id; 0 when it could not be started.
    pid_t id() const { return m_id; }
    // Waits for it to end within `bound`, reading its captured output meanwhile. Fails, naming
    // `what`, when it could not be started, ran past the bound (it is then killed) or did not exit
    // with 0.
    ::testing::AssertionResult finish(std::chrono::milliseconds bound, std::string_view what);
    // What it wrote to its standard output, when captured.
    const QByteArray &output() const { return m_output; }

private:
    void kill();

    QByteArray m_program;
    pid_t m_id = 0;
    int m_pipe = -1; // the reading end of its standard output, while open
    bool m_running = false;
    QByteArray m_output;
};

// The id of a program that was started and has ended, as a crashed run's; 0 when none could be
// started (the test then fails).
std::uint32_t endedProcessId();

} // namespace clipwright::test
