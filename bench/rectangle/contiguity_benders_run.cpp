// Runs the optimiser on one instance file with only the Benders decomposition with contiguity
// switched on (the engine's request cannot switch it on) and prints the engine's answer line:
// {"certificate", "output"}. The decomposition's own progress lines ("BDC it ...") go to
// standard error; nothing else reaches standard output.
//
// Usage: contiguity_benders_run INSTANCE.json SECONDS

#include "bench/rectangle/logged_engine_run.hpp"
#include "rectangle/optimizer/benders_jobs.hpp"

namespace {

using namespace packing::rectangle;

void run_logged(const Instance& instance, const OptimizeParameters& parameters, AlgorithmFormatter& formatter)
{
    BendersDecompositionContiguityParameters benders =
        benders_decomposition_contiguity_job_parameters(parameters, formatter);
    log_to_standard_error(benders);
    benders_decomposition_contiguity(instance, benders);
}

}  // namespace

int main(int argc, char** argv)
{
    return logged_engine_run(argc, argv, "contiguity_benders_run INSTANCE.json SECONDS",
                             [](OptimizeParameters& parameters, AlgorithmWrappers& algorithms) {
                                 parameters.use_benders_decomposition_contiguity = true;
                                 algorithms.benders_decomposition_contiguity = run_logged;
                             });
}
