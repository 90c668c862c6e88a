#pragma once

// The optimiser run as the engine runs it (engine parameters, the engine's algorithms) on one
// instance file, with some settings or algorithms replaced by the caller so that their own
// progress lines go to standard error. Only the engine's answer line, {"certificate",
// "output"} or {"error"}, reaches standard output.

#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/optimizer/optimize.hpp"
#include "rectangle/program/sidecar.hpp"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace packing::rectangle {

// Makes an algorithm write its own log on standard error.
template <typename AlgorithmParameters>
void log_to_standard_error(AlgorithmParameters& algorithm)
{
    algorithm.verbosity_level = 1;
    algorithm.messages_to_stdout = false;
    algorithm.messages_streams = {&std::cerr};
}

// argv: INSTANCE.json SECONDS. `configure` changes the parameters and the algorithms before the
// run. Returns the process exit code.
inline int logged_engine_run(int argc, char** argv, const std::string& usage,
                             const std::function<void(OptimizeParameters&, AlgorithmWrappers&)>& configure)
{
    // Anything a library prints on standard output lands on standard error instead.
    const int answer_descriptor = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (answer_descriptor < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 1;
    std::string line;
    int exit_code = 0;
    try {
        if (argc != 3)
            throw std::invalid_argument("usage: " + usage);
        const double seconds = std::stod(argv[2]);
        check_time_limit(seconds);
        std::ifstream file(argv[1]);
        if (!file)
            throw std::runtime_error(std::string("cannot open ") + argv[1]);
        InstanceBuilder builder;
        builder.read(file);
        const Instance instance = builder.build();

        OptimizeParameters parameters = engine_parameters(seconds);
        AlgorithmWrappers algorithms = engine_algorithm_wrappers();
        configure(parameters, algorithms);
        const Output output = optimize(instance, parameters, algorithms);

        std::ostringstream certificate;
        output.solution_pool.best().write(certificate);
        line = nlohmann::json{{"certificate", certificate.str()}, {"output", output.to_json()}}.dump() + "\n";
    } catch (const std::exception& error) {
        line = nlohmann::json{{"error", error.what()}}.dump() + "\n";
        exit_code = 1;
    }
    std::cout.flush();
    const ssize_t written = ::write(answer_descriptor, line.data(), line.size());
    return written == static_cast<ssize_t>(line.size()) ? exit_code : 1;
}

}  // namespace packing::rectangle
