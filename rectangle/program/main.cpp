// brennholt_rectangle: one JSON request on standard input, one JSON answer line on standard
// output, exit code 0 (answer) or 1 (error answer).

#include "rectangle/program/sidecar.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string_view>

namespace {

bool write_all(int descriptor, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(descriptor, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

int main()
{
    // The caller reads exactly one line from standard output. The answer gets a private copy of
    // the descriptor and everything else that would print there (a solver library, a
    // diagnostic dump) goes to standard error instead.
    const int answer_descriptor = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (answer_descriptor >= 0)
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
    // A caller that has gone away makes the write fail instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);

    const int descriptor = answer_descriptor >= 0 ? answer_descriptor : STDOUT_FILENO;
    // A run whose optimiser overruns its time limit answers its best packing on time and ends
    // there, without waiting for the optimiser.
    const auto late_answer = [descriptor](const std::string& line) {
        std::_Exit(write_all(descriptor, line) ? 0 : 1);
    };
    const packing::rectangle::RectangleSidecarAnswer answer = packing::rectangle::answer_rectangle_request(
        std::cin, packing::rectangle::engine_algorithm_wrappers(), late_answer);
    std::cout.flush();
    if (!write_all(descriptor, answer.line))
        return 1;
    return answer.exit_code;
}
