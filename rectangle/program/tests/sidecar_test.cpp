#include "rectangle/program/sidecar.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace packing::rectangle {
namespace {

using nlohmann::json;
using testing::text_after_signature;

const std::string kEmptyBinPacking = R"({"seconds":1,"instance":{"objective":"bin-packing"}})";
const std::string kHeader = "TYPE,ID,COPIES,BIN,X,Y,LX,LY,GROUP_ID\n";

RectangleSidecarAnswer answer_to(const std::string& request, const AlgorithmWrappers& algorithms = {})
{
    std::istringstream input(request);
    return answer_rectangle_request(input, algorithms);
}

// The answer line parsed back; the line must be one JSON document followed by one newline.
json parsed(const RectangleSidecarAnswer& answer)
{
    EXPECT_FALSE(answer.line.empty());
    EXPECT_EQ(answer.line.find('\n'), answer.line.size() - 1) << answer.line;
    return json::parse(answer.line);
}

std::string error_of(const RectangleSidecarAnswer& answer)
{
    EXPECT_EQ(answer.exit_code, 1) << answer.line;
    const json line = parsed(answer);
    EXPECT_EQ(line.size(), 1U) << answer.line;
    return line.value("error", std::string("<no error>"));
}

TEST(RectangleSidecar, AnEmptyBinPackingInstanceAnswersTheHeaderAndTheOutput)
{
    const RectangleSidecarAnswer answer = answer_to(kEmptyBinPacking);
    EXPECT_EQ(answer.exit_code, 0);
    const json line = parsed(answer);
    EXPECT_EQ(answer.line.rfind(R"({"certificate":"TYPE,ID,COPIES,BIN,X,Y,LX,LY,GROUP_ID\n","output":{)", 0), 0U)
        << answer.line;
    EXPECT_EQ(line["certificate"], kHeader);

    const json& output = line["output"];
    std::vector<std::string> keys;
    for (const auto& [key, value] : output.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"BinPackingBound", "IsProvenInfeasible", "KnapsackBound",
                                               "OpenDimensionXBound", "OpenDimensionYBound", "Solution", "Time",
                                               "VariableSizedBinPackingBound"}));
    EXPECT_EQ(output["BinPackingBound"], 0);
    EXPECT_EQ(output["IsProvenInfeasible"], false);
    EXPECT_TRUE(output["KnapsackBound"].is_null());
    EXPECT_TRUE(output["Time"].is_number());
    EXPECT_EQ(output["Solution"]["NumberOfItems"], 0);
    EXPECT_EQ(output["Solution"]["NumberOfBins"], 0);
}

TEST(RectangleSidecar, RefusedRequests)
{
    struct Case {
        std::string request;
        std::string error;
    };
    const std::vector<Case> cases = {
        {R"({"seconds":0.999,"instance":{"objective":"bin-packing"}})", "Time limit"},
        {R"({"seconds":60.001,"instance":{"objective":"bin-packing"}})", "Time limit"},
        {R"({"seconds":-5,"instance":{"objective":"bin-packing"}})", "Time limit"},
        {R"({"seconds":0})", "Time limit"},  // tested before the instance is looked up
        {R"({"seconds":"30","instance":{"objective":"bin-packing"}})",
         "[json.exception.type_error.302] type must be number, but is string"},
        {R"({"seconds":true,"instance":{"objective":"bin-packing"}})",
         "[json.exception.type_error.302] type must be number, but is boolean"},
        {R"({"seconds":null,"instance":{"objective":"bin-packing"}})",
         "[json.exception.type_error.302] type must be number, but is null"},
        {R"([1, 2])", "[json.exception.type_error.304] cannot use at() with array"},
        {R"("text")", "[json.exception.type_error.304] cannot use at() with string"},
        {R"({})", "[json.exception.out_of_range.403] key 'seconds' not found"},
        {R"({"instance":{"objective":"bin-packing"}})", "[json.exception.out_of_range.403] key 'seconds' not found"},
        {R"({"seconds":1})", "[json.exception.out_of_range.403] key 'instance' not found"},
        {"", "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while parsing value - "
             "unexpected end of input; expected '[', '{', or a literal"},
        {kEmptyBinPacking + " x",
         "[json.exception.parse_error.101] parse error at line 1, column 54: syntax error while parsing value - "
         "invalid literal; last read: '\"bin-packing\"}} x'; expected end of input"},
        {R"({"seconds":1, /* a comment */ "instance":{"objective":"bin-packing"}})",
         "[json.exception.parse_error.101] parse error at line 1, column 15: syntax error while parsing object key - "
         "invalid literal; last read: '1, /'; expected string literal"},
        {R"({"seconds":1e999,"instance":{}})",
         "[json.exception.out_of_range.406] number overflow parsing '1e999'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(error_of(answer_to(c.request)), c.error) << c.request;
}

TEST(RectangleSidecar, TimeLimitBounds)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (const double refused : {std::nan(""), inf, -inf, 0.999, 60.001, 0.0})
        EXPECT_THROW(check_time_limit(refused), std::invalid_argument) << refused;
    for (const double accepted : {1.0, 30.0, 60.0})
        EXPECT_NO_THROW(check_time_limit(accepted)) << accepted;
    for (const std::string seconds : {"1", "60", "30", "30.0", "1.5e1"})
        EXPECT_EQ(answer_to(R"({"seconds":)" + seconds + R"(,"instance":{"objective":"bin-packing"}})").exit_code, 0)
            << seconds;
}

TEST(RectangleSidecar, InstancesThatTheReaderRefuses)
{
    for (const std::string instance : {"[1]", R"("bin-packing")", "{}"})
        EXPECT_EQ(text_after_signature(error_of(answer_to(R"({"seconds":1,"instance":)" + instance + "}"))),
                  ": missing \"objective\" field.")
            << instance;
    // Non-ASCII characters of an error text are written as they are.
    const std::string error = error_of(answer_to(R"({"seconds":1,"instance":{"objective":"übel"}})"));
    EXPECT_EQ(text_after_signature(error), ": unrecognized \"objective\" value \"übel\".");
    const RectangleSidecarAnswer answer = answer_to(R"({"seconds":1,"instance":{"objective":"übel"}})");
    EXPECT_NE(answer.line.find("übel"), std::string::npos) << answer.line;
}

// The JSON library's parse error quotes the bytes it read; the answer stays valid UTF-8 JSON.
TEST(RectangleSidecar, AnErrorTextThatIsNotUtf8StillGivesOneJsonLine)
{
    const std::string error = error_of(answer_to("{\"seconds\":1,\"instance\":\"\xff\xfe\"}"));
    EXPECT_EQ(error.rfind("[json.exception.parse_error.101] parse error at line 1, column 26: syntax error while "
                          "parsing value - invalid string: ill-formed UTF-8 byte; last read: '\"",
                          0),
              0U)
        << error;
    EXPECT_NE(error.find("\xef\xbf\xbd"), std::string::npos) << error;  // the replacement character
}

TEST(RectangleSidecar, OtherKeysAreIgnored)
{
    const RectangleSidecarAnswer answer =
        answer_to(R"({"version":3,"seconds":1,"instance":{"objective":"bin-packing","comment":"x"},"z":[1]})");
    EXPECT_EQ(answer.exit_code, 0) << answer.line;
}

TEST(RectangleSidecar, AnItemLargerThanEveryBinIsProvenInfeasible)
{
    const RectangleSidecarAnswer answer = answer_to(R"({"seconds":1,"instance":{"objective":"bin-packing",
        "bin_types":[{"x":30000,"y":20000,"copies":2}],
        "item_types":[{"x":1000,"y":1000,"copies":3},{"x":30001,"y":100,"copies":1,"oriented":true}]}})");
    EXPECT_EQ(answer.exit_code, 0) << answer.line;
    const json line = parsed(answer);
    EXPECT_EQ(line["certificate"], kHeader);
    EXPECT_EQ(line["output"]["IsProvenInfeasible"], true);
}

TEST(RectangleSidecar, TheInputLimitCountsEveryByte)
{
    std::string request = kEmptyBinPacking;
    request.resize(kMaxRequestBytes, ' ');
    EXPECT_EQ(answer_to(request).exit_code, 0);
    request.push_back(' ');
    EXPECT_EQ(error_of(answer_to(request)), "Input limit");
    // Far beyond the limit, and not even JSON.
    request.append(3 * (1 << 20), 'x');
    EXPECT_EQ(error_of(answer_to(request)), "Input limit");
}

// Deep nesting would exhaust the stack when the instance is written back to text.
TEST(RectangleSidecar, TheNestingDepthIsLimited)
{
    const auto nested = [](int depth) {
        return R"({"seconds":1,"instance":{"objective":"bin-packing","deep":)" + std::string(depth, '[')
               + std::string(depth, ']') + "}}";
    };
    // The innermost array lies inside the request, the instance and the arrays around it.
    EXPECT_EQ(answer_to(nested(kMaxRequestDepth - 1)).exit_code, 0);
    EXPECT_EQ(error_of(answer_to(nested(kMaxRequestDepth))), "Input nesting limit");
    EXPECT_EQ(error_of(answer_to(nested(1'000'000))), "Input nesting limit");
    EXPECT_EQ(error_of(answer_to(R"({"seconds":1,"z":)" + std::string(100, '[') + std::string(100, ']') + "}")),
              "Input nesting limit");
}

TEST(RectangleSidecar, AFailingJobIsAnswered)
{
    AlgorithmWrappers algorithms;
    algorithms.sequential_value_correction = [](const Instance&, const OptimizeParameters&, AlgorithmFormatter&) {
        throw std::runtime_error("value correction failed");
    };
    algorithms.column_generation = [](const Instance&, const OptimizeParameters&, AlgorithmFormatter&, BinCount,
                                      const AlgorithmWrappers&) {
        throw std::runtime_error("column generation failed");
    };
    const std::string request = R"({"seconds":1,"instance":{"objective":"bin-packing",
        "bin_types":[{"x":100,"y":100,"copies":10}],"item_types":[{"x":50,"y":50,"copies":20}]}})";
    EXPECT_EQ(error_of(answer_to(request, algorithms)), "column generation failed");
}

TEST(RectangleSidecar, AnOptimiserPastItsTimeLimitIsAnsweredWithItsBestPackingSoFar)
{
    // Every search overruns the time limit without looking at the timer. The greedy packing of
    // the knapsack (one 60 × 60 item of three) is the best known when the limit has passed.
    std::atomic<bool> searches_done = false;
    const AlgorithmWrapper overrun = [&searches_done](const Instance&, const OptimizeParameters&, AlgorithmFormatter&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        searches_done = true;
    };
    AlgorithmWrappers algorithms;
    for (AlgorithmWrapper* wrapper : {&algorithms.tree_search, &algorithms.tree_search_maximal_spaces,
                                      &algorithms.sequential_single_knapsack, &algorithms.sequential_value_correction,
                                      &algorithms.benders_decomposition, &algorithms.dichotomic_search})
        *wrapper = overrun;
    const std::string request = R"({"seconds":1,"instance":{"objective":"knapsack",
        "bin_types":[{"x":100,"y":100}],"item_types":[{"x":60,"y":60,"profit":100,"copies":3}]}})";
    std::string late;
    bool late_before_the_searches = false;
    std::istringstream input(request);
    const RectangleSidecarAnswer answer =
        answer_rectangle_request(input, algorithms, [&](const std::string& line) {
            late = line;
            late_before_the_searches = !searches_done;
        });
    ASSERT_FALSE(late.empty());
    EXPECT_TRUE(late_before_the_searches);
    const json late_answer = parsed({late, 0});
    EXPECT_EQ(late_answer.at("output").at("Solution").at("ItemProfit"), 100);
    EXPECT_EQ(late_answer.at("certificate"), parsed(answer).at("certificate"));

    // A run that ends in time gives no late answer.
    bool called = false;
    std::istringstream quick(kEmptyBinPacking);
    answer_rectangle_request(quick, AlgorithmWrappers(), [&called](const std::string&) { called = true; });
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace packing::rectangle
