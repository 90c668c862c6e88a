#include "rectangle/program/sidecar.hpp"

#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/instance/instance_document.hpp"
#include "rectangle/optimizer/optimize.hpp"
#include "rectangle/packing/signed_error.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <condition_variable>
#include <cmath>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace packing::rectangle {
namespace {

using nlohmann::json;

constexpr std::size_t kReadChunkBytes = 1 << 16;
constexpr std::int64_t kMemoryLimitMiB = 1536;
// The time kept for writing the answer, per second that reading and building the request took.
constexpr double kAnswerTimePerImportTime = 1.0;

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

// Builds the request's document and, in the same pass, refuses a value inside more than the
// limit of arrays and objects. (A separate counting pass would read the whole text twice, and
// the parser's own callback scans an array's elements at the end of each object in it,
// quadratic in large instances.)
class DepthLimitedParser : public nlohmann::detail::json_sax_dom_parser<json> {
    using Base = nlohmann::detail::json_sax_dom_parser<json>;

public:
    explicit DepthLimitedParser(json& result) : Base(result, true) {}

    bool null() { return value() && Base::null(); }
    bool boolean(bool b) { return value() && Base::boolean(b); }
    bool number_integer(json::number_integer_t n) { return value() && Base::number_integer(n); }
    bool number_unsigned(json::number_unsigned_t n) { return value() && Base::number_unsigned(n); }
    bool number_float(json::number_float_t n, const json::string_t& text)
    {
        return value() && Base::number_float(n, text);
    }
    bool string(json::string_t& text) { return value() && Base::string(text); }
    bool binary(json::binary_t& bytes) { return value() && Base::binary(bytes); }
    bool key(json::string_t& text) { return value() && Base::key(text); }
    bool start_object(std::size_t size)
    {
        value();
        ++depth_;
        return Base::start_object(size);
    }
    bool start_array(std::size_t size)
    {
        value();
        ++depth_;
        return Base::start_array(size);
    }
    bool end_object()
    {
        --depth_;
        return Base::end_object();
    }
    bool end_array()
    {
        --depth_;
        return Base::end_array();
    }

private:
    bool value() const
    {
        if (depth_ > kMaxRequestDepth)
            throw std::invalid_argument("Input nesting limit");
        return true;
    }

    int depth_ = 0;
};

json parse_request(const std::string& text)
{
    json document;
    DepthLimitedParser parser(document);
    json::sax_parse(text, &parser);
    return document;
}

// The builder names item and bin types by their ids, which are their positions in the
// request's lists: the answer names them as the request does ("item_types[0]").
std::string with_request_positions(std::string_view text)
{
    std::string named;
    while (!text.empty()) {
        const bool word_start = named.empty() || !std::isalnum(static_cast<unsigned char>(named.back()));
        std::size_t digits = 0;
        for (const std::string_view kind : {"item", "bin"}) {
            const std::string prefix = std::string(kind) + " type ";
            if (!word_start || !text.starts_with(prefix))
                continue;
            while (prefix.size() + digits < text.size()
                   && std::isdigit(static_cast<unsigned char>(text[prefix.size() + digits])))
                ++digits;
            if (digits > 0) {
                named += std::string(kind) + "_types[" + std::string(text.substr(prefix.size(), digits)) + "]";
                text.remove_prefix(prefix.size() + digits);
                break;
            }
        }
        if (digits == 0) {
            named += text.front();
            text.remove_prefix(1);
        }
    }
    return named;
}

Instance build_instance(const json& instance_document)
{
    InstanceBuilder builder;
    read_instance_document(builder, instance_document);
    try {
        return builder.build();
    } catch (const SignedError& error) {
        throw std::invalid_argument(with_request_positions(error.text()));
    }
}

// A request's member, refused by name when it is missing.
const json& request_member(const json& request, const char* key)
{
    if (!request.is_object())
        throw std::invalid_argument("the request must be an object");
    const auto found = request.find(key);
    if (found == request.end())
        throw std::invalid_argument(std::string("missing key ") + key);
    return *found;
}

// The error answer's text: the engine's own texts without the signature of the function that
// raised them, the JSON library's without its "[json.exception...] " prefix.
std::string error_text(const std::exception& error)
{
    if (const auto* signed_error = dynamic_cast<const SignedError*>(&error);
        signed_error != nullptr && !signed_error->text().empty())
        return std::string(signed_error->text());
    const std::string_view what = error.what();
    if (dynamic_cast<const json::exception*>(&error) != nullptr && what.starts_with("[json.exception."))
        if (const auto end = what.find("] "); end != std::string_view::npos)
            return std::string(what.substr(end + 2));
    return std::string(what);
}

std::string answer_of(const Output& output)
{
    std::ostringstream certificate;
    output.solution_pool.best().write(certificate);
    return answer_line(json{{"certificate", std::move(certificate).str()}, {"output", output.to_json()}});
}

// Keeps a copy of the optimiser's latest output and, when the optimiser has not returned by
// the deadline, hands the answer of that copy to the late answer.
class AnswerWatchdog {
public:
    AnswerWatchdog(const Instance& instance, const opttools::Timer& timer, const LateAnswer& late_answer)
        : latest_(instance), late_answer_(late_answer)
    {
        if (!late_answer_)
            return;
        const auto deadline = timer.start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                std::chrono::duration<double>(timer.time_limit + kLateAnswerMarginSeconds));
        thread_ = std::thread([this, deadline] {
            std::unique_lock lock(mutex_);
            if (wake_.wait_until(lock, deadline, [this] { return done_; }))
                return;
            late_answer_(answer_of(latest_));
        });
    }
    ~AnswerWatchdog() { stop(); }

    void record(const Output& output)
    {
        std::lock_guard lock(mutex_);
        latest_ = output;
    }

    // The optimiser returned: no late answer any more.
    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    Output latest_;
    const LateAnswer& late_answer_;
    std::thread thread_;
};

RectangleSidecarAnswer solve(std::istream& input, const AlgorithmWrappers& algorithms, const LateAnswer& late_answer)
{
    std::string text = read_input(input);
    // The time limit counts from the whole request's arrival: parsing and building a large
    // instance are part of the time the caller waits.
    const auto arrived = std::chrono::steady_clock::now();
    const RectangleRequest request = read_rectangle_request(std::move(text));
    const Instance& instance = request.instance;
    const double import_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - arrived).count();

    OptimizeParameters parameters = engine_parameters(request.seconds);
    parameters.timer.start = arrived;
    // Writing the answer takes about as long as reading the request did: both grow with the
    // items, at the pace the machine has now. The optimiser ends that much earlier, so that a
    // large answer still arrives within the limit on a loaded machine.
    parameters.timer.time_limit = std::max(0.0, request.seconds - kAnswerTimePerImportTime * import_seconds);
    AnswerWatchdog watchdog(instance, parameters.timer, late_answer);
    if (late_answer)
        parameters.new_solution_callback = [&watchdog](const Output& latest) { watchdog.record(latest); };
    const Output output = optimize(instance, parameters, algorithms);
    watchdog.stop();
    return {answer_of(output), 0};
}

}  // namespace

RectangleRequest read_rectangle_request(std::string text)
{
    if (text.size() > kMaxRequestBytes)
        throw std::invalid_argument("Input limit");
    const json request = parse_request(text);
    text = std::string();

    const json& seconds_value = request_member(request, "seconds");
    if (!seconds_value.is_number())
        throw std::invalid_argument("seconds must be a number");
    const double seconds = seconds_value.get<double>();
    check_time_limit(seconds);
    const json& instance = request_member(request, "instance");
    if (!instance.is_object())
        throw std::invalid_argument("instance must be an object");
    return {seconds, build_instance(instance)};
}

OptimizeParameters engine_parameters(double seconds)
{
    OptimizeParameters parameters;
    parameters.verbosity_level = 0;
    std::istringstream mode("anytime");
    mode >> parameters.optimization_mode;
    parameters.linear_programming_solver_name = columngeneration::SolverName::Highs;
    parameters.greedy_packing_first = true;
    // The searches stop at this working set, well below the 2 GB a desktop can spare for a
    // run; the answer is the best packing found until then.
    parameters.memory_limit = kMemoryLimitMiB;
    parameters.timer.time_limit = seconds;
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
    return answer_rectangle_request(input, algorithms, LateAnswer());
}

RectangleSidecarAnswer answer_rectangle_request(std::istream& input, const AlgorithmWrappers& algorithms,
                                                const LateAnswer& late_answer)
{
    try {
        return solve(input, algorithms, late_answer);
    } catch (const std::exception& error) {
        return {answer_line(json{{"error", error_text(error)}}), 1};
    }
}

}  // namespace packing::rectangle
