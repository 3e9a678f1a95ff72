/*
 * Runs a program as a child process connected by two pipes: the test writes lines to its standard
 * input and reads lines from its standard output. The constructor spawns the child. send, readLine
 * and ask exchange lines, and readLine keeps any output past the first newline in m_buffer for
 * later calls. wait() or the destructor closes the input and reaps the child, with m_waited and
 * m_status keeping the result so that the child is reaped once. kill() sends SIGKILL and then
 * waits.
 */
#include "tests/support/childprocess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn needs the environment pointer to pass the test's environment on to the child.
extern char** environ;

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    int toChild[2], fromChild[2];
    // O_CLOEXEC keeps the pipe ends out of the child; the dup2 actions still give it descriptors 0
    // and 1, because a duplicated descriptor does not inherit close-on-exec.
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // posix_spawn does not search PATH, so program must be a path to the executable.
    const int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends so that closing m_in gives the child end-of-file, and the
    // child's exit gives readLine end-of-file.
    close(toChild[0]);
    close(fromChild[1]);
    if (rc != 0) {
        close(toChild[1]);
        close(fromChild[0]);
        throw std::runtime_error("cannot start " + program);
    }
    m_in = toChild[1];
    m_out = fromChild[0];
    // With SIGPIPE ignored for the whole process, a write to a child that has ended fails with
    // EPIPE, and send throws instead of the test process being killed.
    signal(SIGPIPE, SIG_IGN);
}

ChildProcess::~ChildProcess()
{
    if (!m_waited) {
        if (m_in >= 0) {
            // Closing the input first lets a child that reads until end-of-file finish by itself.
            close(m_in);
            m_in = -1;
        }
        // Give the child a moment to end on its own, then stop it.
        for (int i = 0; i < 100; ++i) {
            int status;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_waited = true;
                break;
            }
            // 100 tries of 20 ms give the child about two seconds before it is killed.
            usleep(20000);
        }
        if (!m_waited) {
            ::kill(m_pid, SIGKILL);
            // Waiting after SIGKILL reaps the child so it does not stay behind as a zombie.
            waitpid(m_pid, nullptr, 0);
        }
    }
    if (m_in >= 0)
        close(m_in);
    if (m_out >= 0)
        close(m_out);
}

void ChildProcess::send(const std::string& line)
{
    const std::string data = line + "\n";
    size_t done = 0;
    while (done < data.size()) {
        // write may take only part of the data, so the loop continues from the offset done until
        // every byte is sent.
        const ssize_t n = write(m_in, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 or an error other than EINTR (EPIPE included) throws.
        if (n <= 0)
            throw std::runtime_error("cannot write to the child process");
        done += static_cast<size_t>(n);
    }
}

std::string ChildProcess::readLine(int timeoutMs)
{
    for (;;) {
        // Lines already buffered are returned before reading more, so one read that brings several
        // lines serves several calls.
        const size_t nl = m_buffer.find('\n');
        if (nl != std::string::npos) {
            std::string line = m_buffer.substr(0, nl);
            m_buffer.erase(0, nl + 1);
            return line;
        }
        pollfd p{m_out, POLLIN, 0};
        // The timeout applies to each wait for more output, not to the whole line: every chunk
        // that arrives starts a new wait.
        const int r = poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            throw std::runtime_error("the child process did not answer in time");
        char buf[4096];
        const ssize_t n = read(m_out, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // At end-of-file or on a read error, the unfinished rest is returned, possibly empty,
        // which is how the end of the output shows as "".
        if (n <= 0) {
            std::string rest = m_buffer;
            m_buffer.clear();
            return rest;
        }
        m_buffer.append(buf, static_cast<size_t>(n));
    }
}

std::string ChildProcess::ask(const std::string& line, int timeoutMs)
{
    send(line);
    return readLine(timeoutMs);
}

int ChildProcess::wait()
{
    if (m_in >= 0) {
        close(m_in);
        m_in = -1;
    }
    if (!m_waited) {
        // waitpid is retried when a signal interrupts it; m_status then stays valid for later
        // calls of wait().
        while (waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {
        }
        m_waited = true;
    }
    // A child ended by a signal, such as kill()'s SIGKILL, gives -1.
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

void ChildProcess::kill()
{
    ::kill(m_pid, SIGKILL);
    wait();
}
