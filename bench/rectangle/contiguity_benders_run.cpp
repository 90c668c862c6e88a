// Runs the optimiser on one instance file with only the Benders decomposition with contiguity
// switched on (the engine's request cannot switch it on) and prints the engine's answer line:
// {"certificate", "output"}. The decomposition's own progress lines ("BDC it ...") go to
// standard error; nothing else reaches standard output.
//
// Usage: contiguity_benders_run INSTANCE.json SECONDS

#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/optimizer/benders_contiguity_job.hpp"
#include "rectangle/optimizer/optimize.hpp"
#include "rectangle/program/sidecar.hpp"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

using namespace packing::rectangle;

void run_logged(const Instance& instance, const OptimizeParameters& parameters, AlgorithmFormatter& formatter)
{
    BendersDecompositionContiguityParameters benders =
        benders_decomposition_contiguity_job_parameters(parameters, formatter);
    benders.verbosity_level = 1;
    benders.messages_to_stdout = false;
    benders.messages_streams = {&std::cerr};
    benders_decomposition_contiguity(instance, benders);
}

}  // namespace

int main(int argc, char** argv)
{
    // Only the answer goes to the real standard output; anything else printed there by a
    // library lands on standard error.
    const int answer_descriptor = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (answer_descriptor < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 1;
    std::string line;
    int exit_code = 0;
    try {
        if (argc != 3)
            throw std::invalid_argument("usage: contiguity_benders_run INSTANCE.json SECONDS");
        const double seconds = std::stod(argv[2]);
        check_time_limit(seconds);
        std::ifstream file(argv[1]);
        if (!file)
            throw std::runtime_error(std::string("cannot open ") + argv[1]);
        InstanceBuilder builder;
        builder.read(file);
        const Instance instance = builder.build();

        OptimizeParameters parameters = engine_parameters(seconds);
        parameters.use_benders_decomposition_contiguity = true;
        AlgorithmWrappers algorithms = engine_algorithm_wrappers();
        algorithms.benders_decomposition_contiguity = run_logged;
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
