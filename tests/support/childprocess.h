#pragma once
// A child process with its standard input and output connected to the test,
// for tests that need a second process (locks, shared tables, counters).

#include <string>
#include <sys/types.h>
#include <vector>

class ChildProcess
{
public:
    // Starts program with arguments; throws when it cannot be started.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
    ~ChildProcess(); // closes the pipes and waits (killing the child if needed)

    // Sends one line (a newline is added).
    void send(const std::string& line);
    // Reads one line of the child's output (without the newline); empty at
    // the end of its output. Waits at most timeoutMs.
    std::string readLine(int timeoutMs = 10000);
    // send() then readLine().
    std::string ask(const std::string& line, int timeoutMs = 10000);
    // Closes the child's input and waits for it to end; returns its exit
    // status, or -1 when it was killed by a signal.
    int wait();
    void kill();

    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_in = -1;   // child's standard input
    int m_out = -1;  // child's standard output
    std::string m_buffer;
    bool m_waited = false;
    int m_status = 0;
};
