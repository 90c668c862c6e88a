// Runs the optimiser on one instance file as the engine runs it and prints the engine's answer
// line: {"certificate", "output"}. Every Benders decomposition of the run, those that the
// column generation's dual pricing starts on its pricing knapsacks included, writes its own log
// on standard error: its packings ("BD it ..."), then its statistics and the knapsack bound
// that the pricing takes. Nothing else reaches standard output.
//
// Usage: column_generation_benders_run INSTANCE.json SECONDS

#include "bench/rectangle/logged_engine_run.hpp"
#include "rectangle/optimizer/benders_jobs.hpp"

namespace {

using namespace packing::rectangle;

void run_logged(const Instance& instance, const OptimizeParameters& parameters, AlgorithmFormatter& formatter)
{
    BendersDecompositionParameters benders = benders_decomposition_job_parameters(parameters, formatter);
    log_to_standard_error(benders);
    benders_decomposition(instance, benders);
}

}  // namespace

int main(int argc, char** argv)
{
    return logged_engine_run(argc, argv, "column_generation_benders_run INSTANCE.json SECONDS",
                             [](OptimizeParameters&, AlgorithmWrappers& algorithms) {
                                 algorithms.benders_decomposition = run_logged;
                             });
}
