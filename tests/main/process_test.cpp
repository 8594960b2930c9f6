// Starting programs: what a child inherits from this process.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "vemra/app/process.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vemra::app;

// A descriptor opened the way some libraries do it: without close-on-exec.
class InheritableFd {
  public:
    InheritableFd() : fd_(open("/dev/null", O_RDONLY)) {}
    ~InheritableFd() {
        if (fd_ >= 0)
            close(fd_);
    }
    // A copy would close the same number twice, the second time perhaps a descriptor opened since.
    InheritableFd(const InheritableFd&) = delete;
    InheritableFd& operator=(const InheritableFd&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

// A shell line that exits 0 when the child has its standard streams and
// not `fd`.
std::string only_standard_streams(int fd) {
    // The tests are joined by &&, so the first that fails decides the exit code. For 5 the line
    // ends in "test ! -e /proc/self/fd/5", which fails if the child inherited descriptor 5.
    return "test -e /proc/self/fd/0 && test -e /proc/self/fd/1 && test -e /proc/self/fd/2 && "
           "test ! -e /proc/self/fd/" +
           std::to_string(fd);
}

TEST(Process, WaitedChildGetsOnlyTheStandardStreams) {
    InheritableFd open_fd;
    // With -1 from a failed open the last test of the shell line would hold by itself, and with 0
    // to 2 it would contradict the tests before it.
    ASSERT_GE(open_fd.fd(), 3);
    // Discarded output must still leave the child with open descriptors 1 and 2, so both modes
    // face the same check.
    for (proc::Output output : {proc::Output::Inherit, proc::Output::Discard}) {
        auto code = proc::run_and_wait({"sh", "-c", only_standard_streams(open_fd.fd())}, output);
        ASSERT_TRUE(code) << code.error();
        EXPECT_EQ(*code, 0);
    }
}

TEST(Process, DetachedChildGetsOnlyTheStandardStreams) {
    InheritableFd open_fd;
    ASSERT_GE(open_fd.fd(), 3);
    const fs::path result =
        fs::path(testing::TempDir()) / ("vemra-process-" + std::to_string(getpid()));
    // A leftover file of the same name would end the wait below at once, with an old word.
    fs::remove(result);
    // The word goes to a .part file that is then renamed. The rename is atomic, so the loop below
    // cannot find the result file while it is still empty.
    const std::string line = "if " + only_standard_streams(open_fd.fd()) +
                             "; then echo clean; else echo leaked; fi > " + result.string() +
                             ".part && mv " + result.string() + ".part " + result.string();
    ASSERT_TRUE(proc::start_detached({"sh", "-c", line}, proc::Output::Discard));
    // If the file does not appear in time, the read leaves `word` empty and the comparison fails,
    // so the test cannot hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!fs::exists(result) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(result);
    std::string word;
    in >> word;
    EXPECT_EQ(word, "clean");
    fs::remove(result);
}

TEST(Process, ExitCodeAndStartFailure) {
    auto code = proc::run_and_wait({"sh", "-c", "exit 7"}, proc::Output::Discard);
    ASSERT_TRUE(code);
    // A nonzero exit is a value, not an error; only a program that cannot be started gives an
    // error.
    EXPECT_EQ(*code, 7);
    auto missing =
        proc::run_and_wait({"/nonexistent/program"}, proc::Output::Discard, proc::Lookup::Exactly);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST(Process, CapturedOutput) {
    // More than a pipe holds, so the output is read while the child runs; the
    // child's standard input is empty and its standard error is not captured.
    auto out = proc::capture_output(
        {"sh", "-c", "head -c 300000 /dev/zero | tr '\\0' x; cat; echo err >&2; exit 3"});
    // The command exits with 3 and the capture still succeeds: the exit code does not turn the
    // output into an error.
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(*out, std::string(300000, 'x'));

    InheritableFd open_fd;
    ASSERT_GE(open_fd.fd(), 3);
    auto clean = proc::capture_output(
        {"sh", "-c", "if " + only_standard_streams(open_fd.fd()) + "; then echo clean; fi"});
    ASSERT_TRUE(clean) << clean.error();
    EXPECT_EQ(*clean, "clean\n");

    auto missing = proc::capture_output({"vemra-no-such-program"});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
}

}  // namespace
