// SPDX-License-Identifier: MIT
// A private D-Bus session bus for a test or a benchmark, as a desktop gives
// its programs one.
#pragma once

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace common {

// The address a daemon listens on for a socket in dir, with the path escaped
// as D-Bus addresses ask: every byte but [-0-9A-Za-z_/.*] as %XX, so that a
// space, a + or a letter beyond ASCII in TMPDIR still makes an address the
// daemon takes.
inline std::string busListenAddress(const std::filesystem::path& dir)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string address = "unix:dir=";
    for (const unsigned char c : dir.string()) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-'
            || c == '_' || c == '/' || c == '.' || c == '*';
        if (plain) {
            address += char(c);
        } else {
            address += '%';
            address += Hex[c >> 4];
            address += Hex[c & 0xF];
        }
    }
    return address;
}

// A daemon with its socket in dir, its address read from its own standard
// output; it ends with this object, or with the process that made it.
class SessionBus {
public:
    explicit SessionBus(const std::filesystem::path& dir)
    {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("a pipe for dbus-daemon");
        const std::string listen = "--address=" + busListenAddress(dir);
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(out[1], STDOUT_FILENO);
            // It warns that it may not raise its limit of open files; it needs none here.
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDERR_FILENO);
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", listen.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        char c = 0;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            m_address += c;
        close(out[0]);
        if (m_pid < 0 || m_address.empty())
            throw std::runtime_error("dbus-daemon did not start");
    }
    ~SessionBus()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    const std::string& address() const { return m_address; }

private:
    pid_t m_pid = -1;
    std::string m_address;
};

} // namespace common
