#include "rectangle/sidecar.hpp"

#include "rectangle/instance_builder.hpp"
#include "rectangle/optimize.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace packing::rectangle {
namespace {

using nlohmann::json;

constexpr std::size_t kReadChunkBytes = 1 << 16;

// Reads to the end of the input but keeps no more than one byte beyond the limit: enough to
// tell that the limit was passed, however long the input goes on.
std::string read_input(std::istream& input)
{
    std::string text;
    const auto chunk = std::make_unique_for_overwrite<char[]>(kReadChunkBytes);
    while (input) {
        input.read(chunk.get(), static_cast<std::streamsize>(kReadChunkBytes));
        const auto count = static_cast<std::size_t>(input.gcount());
        if (count == 0)
            break;
        const std::size_t room = kMaxRequestBytes + 1 - std::min(text.size(), kMaxRequestBytes + 1);
        text.append(chunk.get(), std::min(count, room));
    }
    return text;
}

// Error texts may quote the request's bytes (the JSON library's parse errors do): bytes that
// are not UTF-8 become replacement characters, so that the line stays valid JSON.
std::string answer_line(const json& answer)
{
    return answer.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

json parse_request(const std::string& text)
{
    return json::parse(text, [](int depth, json::parse_event_t, json&) {
        if (depth > kMaxRequestDepth)
            throw std::invalid_argument("Input nesting limit");
        return true;
    });
}

Instance build_instance(const json& instance_document)
{
    std::istringstream instance_text(instance_document.dump());
    InstanceBuilder builder;
    builder.read(instance_text);
    return builder.build();
}

RectangleSidecarAnswer solve(std::istream& input, const AlgorithmWrappers& algorithms)
{
    std::string text = read_input(input);
    if (text.size() > kMaxRequestBytes)
        throw std::invalid_argument("Input limit");
    const json request = parse_request(text);
    text = std::string();

    const double seconds = request.at("seconds").get<double>();
    check_time_limit(seconds);
    const Instance instance = build_instance(request.at("instance"));

    const OptimizeParameters parameters = engine_parameters(seconds);
    const Output output = optimize(instance, parameters, algorithms);

    std::ostringstream certificate;
    output.solution_pool.best().write(certificate);
    const json answer = {{"certificate", certificate.str()}, {"output", output.to_json()}};
    return {answer_line(answer), 0};
}

}  // namespace

OptimizeParameters engine_parameters(double seconds)
{
    OptimizeParameters parameters;
    parameters.verbosity_level = 0;
    std::istringstream mode("anytime");
    mode >> parameters.optimization_mode;
    parameters.linear_programming_solver_name = columngeneration::SolverName::Highs;
    parameters.timer.time_limit = seconds;
    // Reading and building the instance do not count against the time limit.
    parameters.timer.start = std::chrono::steady_clock::now();
    return parameters;
}

void check_time_limit(double seconds)
{
    if (!std::isfinite(seconds) || seconds < kMinTimeLimitSeconds || seconds > kMaxTimeLimitSeconds)
        throw std::invalid_argument("Time limit");
}

RectangleSidecarAnswer answer_rectangle_request(std::istream& input)
{
    return answer_rectangle_request(input, engine_algorithm_wrappers());
}

RectangleSidecarAnswer answer_rectangle_request(std::istream& input, const AlgorithmWrappers& algorithms)
{
    try {
        return solve(input, algorithms);
    } catch (const std::exception& error) {
        return {answer_line(json{{"error", error.what()}}), 1};
    }
}

}  // namespace packing::rectangle
