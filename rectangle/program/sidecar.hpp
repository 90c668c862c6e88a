#pragma once

#include "rectangle/optimizer/algorithm_wrappers.hpp"
#include "rectangle/optimizer/optimize_parameters.hpp"

#include <cstddef>
#include <functional>
#include <istream>
#include <string>

namespace packing::rectangle {

// The request is one JSON document {"seconds": ..., "instance": ...} of at most this size.
inline constexpr std::size_t kMaxRequestBytes = 67'108'864;
// Values of the request lie inside at most this many arrays and objects. An instance needs
// six; writing a deeper document back to text would recurse once per level and could exhaust
// the stack.
inline constexpr int kMaxRequestDepth = 64;
// Bounds of the request's time limit, in seconds.
inline constexpr double kMinTimeLimitSeconds = 1;
inline constexpr double kMaxTimeLimitSeconds = 60;

// The engine's one answer line (newline included) and its exit code: {"certificate",
// "output"} and 0, or {"error"} and 1. Always valid JSON, whatever bytes an error text holds.
struct RectangleSidecarAnswer {
    std::string line;
    int exit_code = 0;
};

// The request as the engine reads it: the time limit, checked, and the instance, built.
// Throws the refusal that the error answer carries.
struct RectangleRequest {
    double seconds = 0;
    Instance instance;
};
RectangleRequest read_rectangle_request(std::string text);

// The optimiser's settings of one engine run under a time limit of `seconds`, its timer
// started now.
OptimizeParameters engine_parameters(double seconds);

// Refuses (invalid argument "Time limit") a time limit that is not finite or lies outside the
// bounds.
void check_time_limit(double seconds);

// The whole life of one engine run: reads the request to the end of `input`, builds the
// instance, optimises under the time limit and writes the certificate of the best solution
// with the output statistics. Every failure becomes the error answer.
RectangleSidecarAnswer answer_rectangle_request(std::istream& input);
RectangleSidecarAnswer answer_rectangle_request(std::istream& input, const AlgorithmWrappers& algorithms);

// The answer given when the optimiser has not returned by the time limit plus this margin.
inline constexpr double kLateAnswerMarginSeconds = 0.5;
// Receives that answer line (the best packing and bounds known at that moment, exit code 0)
// on a watchdog thread while the optimiser still runs; it must deliver the line and end the
// process. Without it a run waits for the optimiser, however long it takes.
using LateAnswer = std::function<void(const std::string& line)>;
RectangleSidecarAnswer answer_rectangle_request(std::istream& input, const AlgorithmWrappers& algorithms,
                                                const LateAnswer& late_answer);

}  // namespace packing::rectangle
