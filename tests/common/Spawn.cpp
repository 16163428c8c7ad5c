/*
 * Starts a program, collects its output through a pipe when asked, and reaps it. The constructor
 * leaves m_running false when the start fails, finish() reads the pipe to its end before it asks
 * for the exit status, and the destructor clears up what finish() left. m_running stands for a
 * child not yet reaped and guards the kills and waits, because the system may give a reaped id to
 * another process.
 */
#include "Spawn.h"

#include "Wait.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace clipwright::test {

Spawn::Spawn(const char *program, const QStringList &arguments, Output output) : m_program(program)
{
    std::vector<QByteArray> texts{m_program};
    for (const QString &argument : arguments)
        texts.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    // Taken by reference, since argv points into these arrays; `texts` must outlive the spawn
    // call.
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    // Close-on-exec keeps stray copies of the writing end out of started programs, where they
    // would hold back the end of file. The duplicate made on standard output below doesn't carry
    // the flag, so the child keeps that one.
    if (output == Output::Capture && ::pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (output == Output::Capture)
        ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    pid_t id = 0;
    const int spawned = ::posix_spawnp(&id, m_program.constData(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own writing end, or read() would never report the end of the
    // output.
    if (output == Output::Capture) {
        ::close(pipeFds[1]);
        if (spawned == 0)
            m_pipe = pipeFds[0];
        else
            ::close(pipeFds[0]);
    }
    if (spawned != 0)
        return;
    m_id = id;
    m_running = true;
}

Spawn::~Spawn()
{
    if (m_running)
        kill();
    if (m_pipe >= 0)
        ::close(m_pipe);
}

void Spawn::kill()
{
    ::kill(m_id, SIGKILL);
    // A signal can interrupt the wait; without another try the child would stay a zombie.
    while (::waitpid(m_id, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_running = false;
}

::testing::AssertionResult Spawn::finish(std::chrono::milliseconds bound, std::string_view what)
{
    const std::string name = std::string(what) + " (" + m_program.toStdString() + ")";
    if (!m_running)
        return ::testing::AssertionFailure() << name << " was not started or has finished already";
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    bool ended = false;
    while (!ended) {
        // Its output until the program closes it, then its end; in slices, to keep the bound.
        if (m_pipe >= 0) {
            pollfd ready{m_pipe, POLLIN, 0};
            // Waits at most 50 ms, so that a silent program can't keep the loop from its deadline.
            if (::poll(&ready, 1, 50) > 0) {
                char buffer[65536];
                const ssize_t n = ::read(m_pipe, buffer, sizeof buffer);
                if (n > 0) {
                    m_output.append(buffer, n);
                } else if (n == 0 || errno != EINTR) {
                    ::close(m_pipe);
                    // End of file or a real read error: from the next round on, the loop asks for
                    // the exit instead.
                    m_pipe = -1;
                }
            }
        } else {
            const pid_t r = ::waitpid(m_id, &status, WNOHANG);
            if (r < 0 && errno != EINTR) {
                m_running = false;
                return ::testing::AssertionFailure() << name << " can't be waited for: " << std::strerror(errno);
            }
            ended = r == m_id;
            if (!ended)
                ::poll(nullptr, 0, 10);
        }
        // An end already seen wins over a deadline that passed in the same round.
        if (!ended && std::chrono::steady_clock::now() >= deadline) {
            kill();
            return ::testing::AssertionFailure() << name << " still ran after " << bound.count() << " ms";
        }
    }
    m_running = false;
    // The message shows the raw wait status: on Linux an exit code of 3 reads 768, a kill by
    // signal 9 reads 9.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return ::testing::AssertionFailure() << name << " ended with status " << status;
    return ::testing::AssertionSuccess();
}

std::uint32_t endedProcessId()
{
    Spawn ended("sleep", {QStringLiteral("0")});
    EXPECT_TRUE(ended.finish(kWaitBound, "a program that ends at once"));
    // finish() leaves the id in place, so it can still be read after the process was reaped.
    return static_cast<std::uint32_t>(ended.id());
}

} // namespace clipwright::test
