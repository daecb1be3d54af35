// The terminal password prompt on a pseudo-terminal: echo off before the prompt shows, nothing
// typed is echoed, and echo comes back however the prompt ends, signals included.
#include "settings/TerminalPassword.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <streambuf>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace dbupdate::settings {
namespace {

// Writes to standard error, and notes whether echo was on when the first text (the prompt) was
// shown.
class EchoNotingBuffer : public std::streambuf {
public:
    bool shownWithEchoOn = false;
    bool shownAnything = false;

protected:
    int overflow(int c) override {
        char byte = char(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* text, std::streamsize size) override {
        termios now{};
        if (!shownAnything)
            shownWithEchoOn = tcgetattr(STDIN_FILENO, &now) == 0 && (now.c_lflag & ECHO);
        shownAnything = true;
        return ::write(STDERR_FILENO, text, std::size_t(size));
    }
};

// The prompt run in a child on a new pseudo-terminal; the child reports on a pipe as
// "<echo when shown: 0|1>:<line or (none)>".
class PromptOnTerminal {
public:
    PromptOnTerminal() {
        int report[2];
        if (pipe(report) != 0)
            return;
        child_ = forkpty(&master_, nullptr, nullptr, nullptr);
        if (child_ == 0) {
            close(report[0]);
            EchoNotingBuffer buffer;
            std::ostream shown(&buffer);
            const auto line = readTerminalPassword("Secret: ", shown);
            const std::string text =
                std::string(buffer.shownWithEchoOn ? "1" : "0") + ":" + line.value_or("(none)");
            (void)!::write(report[1], text.data(), text.size());
            _exit(0);
        }
        close(report[1]);
        report_ = report[0];
    }
    ~PromptOnTerminal() {
        if (child_ > 0 && !waited_) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        close(master_);
        close(report_);
    }

    bool started() const { return child_ > 0; }

    // Everything the terminal showed until `text` appears (or five seconds pass).
    std::string readUntil(const std::string& text) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (shown_.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd ready{master_, POLLIN, 0};
            if (poll(&ready, 1, 100) > 0) {
                char chunk[256];
                const ssize_t got = read(master_, chunk, sizeof chunk);
                if (got <= 0)
                    break;
                shown_.append(chunk, std::size_t(got));
            }
        }
        return shown_;
    }

    void signal(int number) const { kill(child_, number); }

    void type(const std::string& keys) { (void)!::write(master_, keys.data(), keys.size()); }

    std::string report() {
        std::string text;
        char chunk[256];
        for (ssize_t got; (got = read(report_, chunk, sizeof chunk)) > 0;)
            text.append(chunk, std::size_t(got));
        return text;
    }

    // The child's wait status.
    int wait() {
        int status = 0;
        waitpid(child_, &status, 0);
        waited_ = true;
        return status;
    }

    bool echoOn() const {
        termios now{};
        return tcgetattr(master_, &now) == 0 && (now.c_lflag & ECHO);
    }

private:
    int master_ = -1;
    int report_ = -1;
    pid_t child_ = -1;
    bool waited_ = false;
    std::string shown_;
};

TEST(TerminalPassword, ShowsThePromptWithEchoOffAndEchoesNothingTyped) {
    PromptOnTerminal terminal;
    ASSERT_TRUE(terminal.started());
    terminal.readUntil("Secret: ");
    terminal.type("hunter2 x\n");
    EXPECT_EQ(terminal.report(), "0:hunter2 x");
    EXPECT_EQ(terminal.wait(), 0);
    EXPECT_EQ(terminal.readUntil("\n").find("hunter2"), std::string::npos);
    EXPECT_TRUE(terminal.echoOn());
}

TEST(TerminalPassword, EchoComesBackWhenInputEndsOrASignalEndsTheProgram) {
    struct Case {
        const char* intent;
        std::string keys;     // typed at the prompt
        int signalNumber;     // sent instead, when not 0
        int expectedSignal;   // that ended the child; 0 for a normal end
        std::string reported; // by the child, when it ended normally
    };
    const Case cases[] = {
        {"Ctrl-D at the prompt", "\x04", 0, 0, "0:(none)"},
        {"Ctrl-C at the prompt", "\x03", 0, SIGINT, ""},
        {"SIGTERM", "", SIGTERM, SIGTERM, ""},
        {"SIGINT", "", SIGINT, SIGINT, ""},
        {"SIGHUP", "", SIGHUP, SIGHUP, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intent);
        PromptOnTerminal terminal;
        ASSERT_TRUE(terminal.started());
        terminal.readUntil("Secret: ");
        ASSERT_FALSE(terminal.echoOn());
        if (c.signalNumber == 0)
            terminal.type(c.keys);
        else
            terminal.signal(c.signalNumber);
        const std::string reported = terminal.report();
        const int status = terminal.wait();
        if (c.expectedSignal == 0) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_EQ(reported, c.reported);
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.expectedSignal) << status;
        }
        EXPECT_TRUE(terminal.echoOn());
    }
}

} // namespace
} // namespace dbupdate::settings
