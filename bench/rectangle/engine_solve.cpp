// One engine request solved as the engine solves it, answered with the engine's line plus
// "time_to_best": the seconds from the start of the optimisation to the last improvement of
// the best solution, and "found_by": the comment of the algorithm that found it. tree_search_bench.py runs it once per instance and time limit.
//
// Usage: rectangle_engine_solve < request.json

#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/optimizer/optimize.hpp"
#include "rectangle/program/sidecar.hpp"

#include <nlohmann/json.hpp>

#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <tuple>

namespace {

using namespace packing;
using namespace packing::rectangle;

// What the objectives compare: a change is an improvement of the best solution.
auto solution_key(const Solution& solution)
{
    return std::make_tuple(solution.number_of_items(), solution.number_of_bins(), solution.profit(),
                           solution.cost(), solution.x_max(), solution.y_max(), solution.leftover_value());
}

}  // namespace

int main()
{
    try {
        std::ostringstream text;
        text << std::cin.rdbuf();
        const nlohmann::json request = nlohmann::json::parse(text.str());
        const double seconds = request.at("seconds").get<double>();
        check_time_limit(seconds);
        std::istringstream instance_text(request.at("instance").dump());
        InstanceBuilder builder;
        builder.read(instance_text);
        const Instance instance = builder.build();

        OptimizeParameters parameters = engine_parameters(seconds);
        double time_to_best = 0;
        auto best_key = solution_key(Solution(instance));
        parameters.new_solution_callback = [&](const rectangle::Output& output) {
            const auto key = solution_key(output.solution_pool.best());
            if (key != best_key) {
                best_key = key;
                time_to_best = parameters.timer.elapsed_time();
            }
        };
        const rectangle::Output output = optimize(instance, parameters);

        std::ostringstream certificate;
        output.solution_pool.best().write(certificate);
        const nlohmann::json answer = {
            {"certificate", certificate.str()}, {"output", output.to_json()}, {"time_to_best", time_to_best},
            {"found_by", output.solution_pool.best_comment()}};
        std::cout << answer.dump() << std::endl;
        return 0;
    } catch (const std::exception& error) {
        std::cout << nlohmann::json{{"error", error.what()}}.dump() << std::endl;
        return 1;
    }
}
