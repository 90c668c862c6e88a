/*
 * Sends whole requests as text through answer_rectangle_request and checks the answer line and
 * exit code that come back. answer_to runs a request, parsed turns its line into JSON, error_of
 * takes the error text out of a failed answer and expect_refusal compares that text exactly.
 * Requests run with default-constructed algorithm wrappers unless a test passes the engine's own
 * or sets wrappers that throw or sleep. The last test also hands in a late answer callback, which
 * starts the watchdog thread.
 */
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

// The shortest time limit allowed and an instance without bins or items. Its length of 52 bytes
// matters to the parse error column expected in RefusedRequests.
const std::string kEmptyBinPacking = R"({"seconds":1,"instance":{"objective":"bin-packing"}})";
// A certificate equal to this line alone has no rows, which is how the tests recognise the empty
// packing.
const std::string kHeader = "TYPE,ID,COPIES,BIN,X,Y,LX,LY,GROUP_ID\n";

// Goes through the overload without a late answer, so no watchdog runs and the call waits for the
// optimiser however long it takes.
RectangleSidecarAnswer answer_to(const std::string& request, const AlgorithmWrappers& algorithms = {})
{
    std::istringstream input(request);
    return answer_rectangle_request(input, algorithms);
}

// The answer line parsed back; the line must be one JSON document followed by one newline.
json parsed(const RectangleSidecarAnswer& answer)
{
    // Needed beside the next check: for an empty line find gives npos, which equals size() - 1
    // after unsigned wraparound, so that check alone would pass.
    EXPECT_FALSE(answer.line.empty());
    // The first newline must also be the last byte, which rules out both a missing newline and a
    // second line.
    EXPECT_EQ(answer.line.find('\n'), answer.line.size() - 1) << answer.line;
    return json::parse(answer.line);
}

std::string error_of(const RectangleSidecarAnswer& answer)
{
    EXPECT_EQ(answer.exit_code, 1) << answer.line;
    const json line = parsed(answer);
    // An error answer holds the error alone, with no certificate or output next to it.
    EXPECT_EQ(line.size(), 1U) << answer.line;
    // The fallback makes a missing key show up as a readable mismatch in the caller's comparison
    // instead of an exception.
    return line.value("error", std::string("<no error>"));
}

TEST(RectangleSidecar, AnEmptyBinPackingInstanceAnswersTheHeaderAndTheOutput)
{
    const RectangleSidecarAnswer answer = answer_to(kEmptyBinPacking);
    EXPECT_EQ(answer.exit_code, 0);
    const json line = parsed(answer);
    // Compares the raw bytes, so that the newline inside the certificate is seen to be escaped.
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(answer.line.rfind(R"({"certificate":"TYPE,ID,COPIES,BIN,X,Y,LX,LY,GROUP_ID\n","output":{)", 0), 0U)
        << answer.line;
    EXPECT_EQ(line["certificate"], kHeader);

    const json& output = line["output"];
    std::vector<std::string> keys;
    for (const auto& [key, value] : output.items())
        keys.push_back(key);
    // The library keeps object keys sorted, so this list is alphabetical whatever order the output
    // was filled in. It is also complete: a key added to the output must be added here.
    EXPECT_EQ(keys, (std::vector<std::string>{"BinPackingBound", "IsProvenInfeasible", "KnapsackBound",
                                               "OpenDimensionXBound", "OpenDimensionYBound", "Solution", "Time",
                                               "VariableSizedBinPackingBound"}));
    EXPECT_EQ(output["BinPackingBound"], 0);
    EXPECT_EQ(output["IsProvenInfeasible"], false);
    EXPECT_TRUE(output["KnapsackBound"].is_null());
    // Only the type is checked, because the measured time differs from run to run.
    EXPECT_TRUE(output["Time"].is_number());
    EXPECT_EQ(output["Solution"]["NumberOfItems"], 0);
    EXPECT_EQ(output["Solution"]["NumberOfBins"], 0);
}

// Every refusal names the key and its position in the request; none carries a function
// signature or the JSON library's exception prefix.
void expect_refusal(const std::string& request, const std::string& expected)
{
    const std::string error = error_of(answer_to(request));
    EXPECT_EQ(error, expected) << request;
    EXPECT_EQ(error.find("json.exception"), std::string::npos) << error;
    EXPECT_EQ(error.find("::"), std::string::npos) << error;
}

TEST(RectangleSidecar, RefusedRequests)
{
    struct Case {
        std::string request;
        std::string error;
    };
    // The expected texts depend on the order of the checks: parsing, then seconds (present, a
    // number, within bounds), then instance (present, an object). So {} reports seconds, and 1e999
    // fails as a number overflow in the parser before the time limit is looked at. Parse error
    // columns count bytes from 1: after the 52 bytes of kEmptyBinPacking the space is column 53
    // and the x is column 54.
    const std::vector<Case> cases = {
        {R"({"seconds":0.999,"instance":{"objective":"bin-packing"}})", "Time limit"},
        {R"({"seconds":60.001,"instance":{"objective":"bin-packing"}})", "Time limit"},
        {R"({"seconds":-5,"instance":{"objective":"bin-packing"}})", "Time limit"},
        {R"({"seconds":0})", "Time limit"},  // tested before the instance is looked up
        {R"({"seconds":"30","instance":{"objective":"bin-packing"}})", "seconds must be a number"},
        {R"({"seconds":true,"instance":{"objective":"bin-packing"}})", "seconds must be a number"},
        {R"({"seconds":null,"instance":{"objective":"bin-packing"}})", "seconds must be a number"},
        {R"({"seconds":[30],"instance":{"objective":"bin-packing"}})", "seconds must be a number"},
        {R"([1, 2])", "the request must be an object"},
        {R"("text")", "the request must be an object"},
        {R"(null)", "the request must be an object"},
        {R"({})", "missing key seconds"},
        {R"({"instance":{"objective":"bin-packing"}})", "missing key seconds"},
        {R"({"seconds":1})", "missing key instance"},
        {R"({"seconds":1,"instance":null})", "instance must be an object"},
        {R"({"seconds":1,"instance":[{"objective":"bin-packing"}]})", "instance must be an object"},
        {R"({"seconds":1,"instance":"bin-packing"})", "instance must be an object"},
        {"", "parse error at line 1, column 1: syntax error while parsing value - "
             "unexpected end of input; expected '[', '{', or a literal"},
        {kEmptyBinPacking + " x", "parse error at line 1, column 54: syntax error while parsing value - "
                                  "invalid literal; last read: '\"bin-packing\"}} x'; expected end of input"},
        {R"({"seconds":1, /* a comment */ "instance":{"objective":"bin-packing"}})",
         "parse error at line 1, column 15: syntax error while parsing object key - "
         "invalid literal; last read: '1, /'; expected string literal"},
        {R"({"seconds":1e999,"instance":{}})", "number overflow parsing '1e999'"},
    };
    for (const Case& c : cases)
        expect_refusal(c.request, c.error);
}

// Malformed instances: wrong types (null, string, array, object), missing keys, values the
// builder refuses while reading, and whole-instance checks, at every level of nesting.
TEST(RectangleSidecar, MalformedInstancesNameTheKeyAndItsPosition)
{
    // Holds the instance alone; the loop below wraps it in a request with a valid time limit, so
    // that the refusal comes from the instance.
    struct Case {
        std::string instance;
        std::string error;
    };
    // A valid bin type, so that the cases using it are refused for their item types.
    const std::string bins = R"("bin_types":[{"x":100,"y":100,"copies":5}])";
    // Positions count from 0 and nest, as in bin_types[0].resources[0].consumptions[0]. A list
    // given as a string or a number is reported as its element 0 not being an object. Where
    // builder.build() raises a SignedError that says "item type 0", with_request_positions
    // rewrites it to "item_types[0]". The copies value 4294967297 is 2^32 + 1, which would turn
    // into 1 if it were cut to 32 bits instead of being refused.
    const std::vector<Case> cases = {
        {"{}", "missing key objective"},
        {R"({"objective":3})", "objective must be a string"},
        {R"({"objective":"übel"})", "unrecognized \"objective\" value \"übel\"."},
        {R"({"objective":"bin-packing","leftover_mode":[1]})", "leftover_mode must be a string"},
        {R"({"objective":"bin-packing","item_types":"many"})", "item_types[0] must be an object"},
        {R"({"objective":"bin-packing","bin_types":7})", "bin_types[0] must be an object"},
        {R"({"objective":"bin-packing","bin_types":[3]})", "bin_types[0] must be an object"},
        {R"({"objective":"bin-packing",)" + bins + R"(,"item_types":[{"x":1,"y":1},null]})",
         "item_types[1] must be an object"},
        {R"({"objective":"bin-packing",)" + bins + R"(,"item_types":[{"x":null,"y":1}]})",
         "item_types[0].x must be a number"},
        {R"({"objective":"bin-packing",)" + bins + R"(,"item_types":[{"x":1,"y":"2"}]})",
         "item_types[0].y must be a number"},
        {R"({"objective":"bin-packing",)" + bins + R"(,"item_types":[{"x":1,"y":[2]}]})",
         "item_types[0].y must be a number"},
        {R"({"objective":"bin-packing",)" + bins + R"(,"item_types":[{"x":1,"y":1},{"y":2}]})",
         "missing key item_types[1].x"},
        {R"({"objective":"bin-packing",)" + bins + R"(,"item_types":[{"x":1,"y":1,"oriented":"yes"}]})",
         "item_types[0].oriented must be a boolean"},
        {R"({"objective":"bin-packing",)" + bins + R"(,"item_types":[{"x":1,"y":1,"copies":{"n":2}}]})",
         "item_types[0].copies must be a number"},
        {R"({"objective":"bin-packing",)" + bins + R"(,"item_types":[{"x":1,"y":1,"copies":4294967297}]})",
         "item_types[0].copies must be an integer from -2147483648 to 2147483647; item_types[0].copies: 4294967297."},
        {R"({"objective":"bin-packing",)" + bins + R"(,"item_types":[{"x":0,"y":1}]})",
         "item_types[0]: item 'x' must be > 0; x: 0."},
        {R"({"objective":"bin-packing",)" + bins + R"(,"item_types":[{"x":1,"y":1},{"x":1,"y":1,"copies":-2}]})",
         "item_types[1]: item 'copies' must be > 0 (or == -1); copies: -2."},
        {R"({"objective":"bin-packing",)" + bins + R"(,"item_types":[{"x":1,"y":1,"copies":-1}]})",
         "item_types[0] has unlimited copies ('copies' == -1), which is only allowed with the 'Knapsack' "
         "objective."},
        {R"({"objective":"bin-packing","bin_types":[{"x":1,"y":1,"copies":2,"copies_min":3}]})",
         "bin_types[0]: bin 'copies_min' must be <= 'copies'; copies: 2; copies_min: 3."},
        {R"({"objective":"bin-packing","bin_types":[{"x":1,"y":1,"cost":null}]})", "bin_types[0].cost must be a number"},
        {R"({"objective":"bin-packing","bin_types":[{"x":1,"y":1,"defects":[{"x":0,"y":0,"width":1}]}]})",
         "missing key bin_types[0].defects[0].height"},
        {R"({"objective":"bin-packing","bin_types":[{"x":1,"y":1,"defects":[{"x":0,"y":"0","width":1,"height":1}]}]})",
         "bin_types[0].defects[0].y must be a number"},
        {R"({"objective":"bin-packing","bin_types":[{"x":1,"y":1,"eligibility_ids":[0,"a"]}]})",
         "bin_types[0].eligibility_ids[1] must be a number"},
        {R"({"objective":"bin-packing","bin_types":[{"x":1,"y":1,"resources":[{"penalty":1}]}]})",
         "missing key bin_types[0].resources[0].capacity"},
        {R"({"objective":"bin-packing","bin_types":[{"x":1,"y":1,"resources":[{"capacity":1,
            "consumptions":[{"item_type_id":0,"consumption_schedule":4}]}]}]})",
         "bin_types[0].resources[0].consumptions[0].consumption_schedule must be an array"},
        {R"({"objective":"bin-packing","bin_types":[{"x":1,"y":1,"resources":[{"capacity":1,
            "consumptions":[{"item_type_id":0,"consumption_schedule":[1,null]}]}]}]})",
         "bin_types[0].resources[0].consumptions[0].consumption_schedule[1] must be a number"},
        {R"({"objective":"bin-packing","bin_types":[{"x":1,"y":1,"resources":[{"capacity":1,
            "consumptions":[{"item_type_id":0}]}]}]})",
         "missing key bin_types[0].resources[0].consumptions[0].consumption"},
    };
    for (const Case& c : cases)
        expect_refusal(R"({"seconds":1,"instance":)" + c.instance + "}", c.error);
    // Non-ASCII characters of an error text are written as they are.
    const RectangleSidecarAnswer answer = answer_to(R"({"seconds":1,"instance":{"objective":"übel"}})");
    EXPECT_NE(answer.line.find("übel"), std::string::npos) << answer.line;
}

TEST(RectangleSidecar, TimeLimitBounds)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // JSON text has no way to write NaN or infinity, so the check is called directly. NaN needs
    // the isfinite test: both comparisons with the bounds are false for it and would let it
    // through.
    for (const double refused : {std::nan(""), inf, -inf, 0.999, 60.001, 0.0})
        EXPECT_THROW(check_time_limit(refused), std::invalid_argument) << refused;
    // Both bounds are inclusive: exactly 1 and exactly 60 pass.
    for (const double accepted : {1.0, 30.0, 60.0})
        EXPECT_NO_THROW(check_time_limit(accepted)) << accepted;
    // Integer and floating-point spellings are both numbers to the request reader; 1.5e1 is 15
    // seconds. The loop variable is a std::string so that + can join it to the literals.
    for (const std::string seconds : {"1", "60", "30", "30.0", "1.5e1"})
        EXPECT_EQ(answer_to(R"({"seconds":)" + seconds + R"(,"instance":{"objective":"bin-packing"}})").exit_code, 0)
            << seconds;
}

// The JSON library's parse error quotes the bytes it read; the answer stays valid UTF-8 JSON.
TEST(RectangleSidecar, AnErrorTextThatIsNotUtf8StillGivesOneJsonLine)
{
    // The 25 bytes up to and including the opening quote are valid, so the error is at column 26,
    // the byte 0xff. The library's default dump throws on such bytes, and here that would happen
    // inside the handler that builds the error answer, where nothing catches it again; answer_line
    // therefore asks for replacement.
    const std::string error = error_of(answer_to("{\"seconds\":1,\"instance\":\"\xff\xfe\"}"));
    EXPECT_EQ(error.rfind("parse error at line 1, column 26: syntax error while "
                          "parsing value - invalid string: ill-formed UTF-8 byte; last read: '\"",
                          0),
              0U)
        << error;
    EXPECT_NE(error.find("\xef\xbf\xbd"), std::string::npos) << error;  // the replacement character
}

TEST(RectangleSidecar, OtherKeysAreIgnored)
{
    // Unknown keys stand at both levels, in the request and in the instance. They are still
    // parsed, so the nesting limit applies to them as well.
    const RectangleSidecarAnswer answer =
        answer_to(R"({"version":3,"seconds":1,"instance":{"objective":"bin-packing","comment":"x"},"z":[1]})");
    EXPECT_EQ(answer.exit_code, 0) << answer.line;
}

TEST(RectangleSidecar, AnItemLargerThanEveryBinIsProvenInfeasible)
{
    // 30001 is longer than both sides of the bin, so turning the item would not help either. One
    // impossible item settles the whole instance: the certificate stays empty although the three
    // small items would fit.
    const RectangleSidecarAnswer answer = answer_to(R"({"seconds":1,"instance":{"objective":"bin-packing",
        "bin_types":[{"x":30000,"y":20000,"copies":2}],
        "item_types":[{"x":1000,"y":1000,"copies":3},{"x":30001,"y":100,"copies":1,"oriented":true}]}})");
    // Infeasibility is a regular answer with exit code 0, not an error.
    EXPECT_EQ(answer.exit_code, 0) << answer.line;
    const json line = parsed(answer);
    EXPECT_EQ(line["certificate"], kHeader);
    EXPECT_EQ(line["output"]["IsProvenInfeasible"], true);
}

// 7 × 3 parts covering 1.05 and 2.1 times a 1000 × 1000 sheet, the sheet's copies written or
// left out: the engine with all its searches proves every run infeasible, with the empty
// packing and no bound beyond the proof.
TEST(RectangleSidecar, PartsCoveringMoreThanTheSheetsAreProvenInfeasibleInEveryRun)
{
    constexpr int kRuns = 3;
    // A part covers 21 units and the sheet 1,000,000: 100,000 parts need 2,100,000 and 50,000 need
    // 1,050,000. The second case is the closer one, only 5 percent too much.
    for (const int parts : {100'000, 50'000}) {
        for (const std::string sheet : {R"({"x": 1000, "y": 1000, "copies": 1})", R"({"x": 1000, "y": 1000})"}) {
            const std::string request = R"({"seconds": 10, "instance": {"objective": "bin-packing", "bin_types": [)"
                                        + sheet + R"(], "item_types": [{"x": 7, "y": 3, "copies": )"
                                        + std::to_string(parts) + "}]}}";
            // The outcome must not vary between runs, so each request is repeated: two part
            // counts, two sheets and three runs make twelve answers.
            for (int run = 0; run < kRuns; ++run) {
                // The engine's own wrappers have to be passed here, since answer_to would
                // otherwise use default-constructed ones.
                const RectangleSidecarAnswer answer = answer_to(request, engine_algorithm_wrappers());
                const std::string name = std::to_string(parts) + " parts in " + sheet + ", run " + std::to_string(run);
                // Stops the test on an error answer: the lookups below use operator[] on constant
                // JSON, which requires the key to exist.
                ASSERT_EQ(answer.exit_code, 0) << name << ": " << answer.line;
                const json line = parsed(answer);
                const json& output = line["output"];
                EXPECT_EQ(output["IsProvenInfeasible"], true) << name;
                EXPECT_EQ(line["certificate"], kHeader) << name;
                EXPECT_EQ(output["Solution"]["NumberOfBins"], 0) << name;
                EXPECT_EQ(output["Solution"]["NumberOfItems"], 0) << name;
                EXPECT_EQ(output["BinPackingBound"], 0) << name;
            }
        }
    }
}

TEST(RectangleSidecar, TheInputLimitCountsEveryByte)
{
    std::string request = kEmptyBinPacking;
    // Trailing spaces are legal after a JSON document, so the padded request stays valid at
    // exactly the limit of 67,108,864 bytes. The limit itself is still accepted.
    request.resize(kMaxRequestBytes, ' ');
    EXPECT_EQ(answer_to(request).exit_code, 0);
    // One space more is still valid JSON, so only the byte count can refuse it. This is also the
    // most that read_input keeps of any input.
    request.push_back(' ');
    EXPECT_EQ(error_of(answer_to(request)), "Input limit");
    // Far beyond the limit, and not even JSON.
    request.append(3 * (1 << 20), 'x');
    // read_input drops what lies beyond the limit plus one byte, and the size is checked before
    // parsing. The x characters therefore never cause a parse error.
    EXPECT_EQ(error_of(answer_to(request)), "Input limit");
}

// Deep nesting would exhaust the stack when the instance is written back to text.
TEST(RectangleSidecar, TheNestingDepthIsLimited)
{
    // The arrays sit inside two objects, so the innermost of `depth` arrays has depth + 1
    // containers around it.
    const auto nested = [](int depth) {
        return R"({"seconds":1,"instance":{"objective":"bin-packing","deep":)" + std::string(depth, '[')
               + std::string(depth, ']') + "}}";
    };
    // The innermost array lies inside the request, the instance and the arrays around it.
    EXPECT_EQ(answer_to(nested(kMaxRequestDepth - 1)).exit_code, 0);
    // With 63 arrays the innermost lies inside 64 containers, which the limit allows; with 64 it
    // lies inside 65 and is refused.
    EXPECT_EQ(error_of(answer_to(nested(kMaxRequestDepth))), "Input nesting limit");
    // The parser throws as soon as the limit is passed, so the rest of the million brackets is not
    // parsed and no deep document is built.
    EXPECT_EQ(error_of(answer_to(nested(1'000'000))), "Input nesting limit");
    // The limit covers the whole request, including a key that is otherwise ignored and lies
    // outside the instance.
    EXPECT_EQ(error_of(answer_to(R"({"seconds":1,"z":)" + std::string(100, '[') + std::string(100, ']') + "}")),
              "Input nesting limit");
}

TEST(RectangleSidecar, AFailingJobIsAnswered)
{
    // Both searches set here throw, but the answer has room for one message; the test expects
    // column generation's.
    AlgorithmWrappers algorithms;
    algorithms.sequential_value_correction = [](const Instance&, const OptimizeParameters&, AlgorithmFormatter&) {
        throw std::runtime_error("value correction failed");
    };
    algorithms.column_generation = [](const Instance&, const OptimizeParameters&, AlgorithmFormatter&, BinCount,
                                      const AlgorithmWrappers&) {
        throw std::runtime_error("column generation failed");
    };
    // Feasible on purpose: four 50 × 50 items fill a bin, so the 20 copies need five of the ten
    // bins.
    const std::string request = R"({"seconds":1,"instance":{"objective":"bin-packing",
        "bin_types":[{"x":100,"y":100,"copies":10}],"item_types":[{"x":50,"y":50,"copies":20}]}})";
    // The exception has to travel from the search through optimize to the handler in
    // answer_rectangle_request. Being neither a SignedError nor a JSON exception, it keeps its
    // text unchanged.
    EXPECT_EQ(error_of(answer_to(request, algorithms)), "column generation failed");
}

TEST(RectangleSidecar, AnOptimiserPastItsTimeLimitIsAnsweredWithItsBestPackingSoFar)
{
    // Every search overruns the time limit without looking at the timer. The greedy packing of
    // the knapsack (one 60 × 60 item of three) is the best known when the limit has passed.
    std::atomic<bool> searches_done = false;
    // The flag is atomic because the searches set it while the watchdog thread may be reading it.
    const AlgorithmWrapper overrun = [&searches_done](const Instance&, const OptimizeParameters&, AlgorithmFormatter&) {
        // The late answer is due at most 1.5 seconds after the request arrived: the limit of 1
        // plus the margin of 0.5. Sleeping 2.5 seconds leaves about a second between it and the
        // end of a search.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        searches_done = true;
    };
    AlgorithmWrappers algorithms;
    // These six share one signature. column_generation takes two more parameters, so the same
    // function does not fit it and it keeps its default.
    for (AlgorithmWrapper* wrapper : {&algorithms.tree_search, &algorithms.tree_search_maximal_spaces,
                                      &algorithms.sequential_single_knapsack, &algorithms.sequential_value_correction,
                                      &algorithms.benders_decomposition, &algorithms.dichotomic_search})
        *wrapper = overrun;
    // Two items side by side would need 120 of the 100 units, so a single item, with profit 100,
    // is the best possible packing.
    const std::string request = R"({"seconds":1,"instance":{"objective":"knapsack",
        "bin_types":[{"x":100,"y":100}],"item_types":[{"x":60,"y":60,"profit":100,"copies":3}]}})";
    std::string late;
    bool late_before_the_searches = false;
    std::istringstream input(request);
    // Unlike the program's callback, this one returns instead of ending the process. The optimiser
    // therefore runs to its end, and the call also gives a regular answer to compare with.
    const RectangleSidecarAnswer answer =
        answer_rectangle_request(input, algorithms, [&](const std::string& line) {
            // Runs on the watchdog thread. The watchdog is stopped and its thread joined before
            // the call returns, so the test can read both variables afterwards without a lock.
            late = line;
            late_before_the_searches = !searches_done;
        });
    ASSERT_FALSE(late.empty());
    EXPECT_TRUE(late_before_the_searches);
    const json late_answer = parsed({late, 0});
    EXPECT_EQ(late_answer.at("output").at("Solution").at("ItemProfit"), 100);
    // The sleeping searches add no packing, so both answers carry the same certificate. The whole
    // lines are not compared, because the output also holds the time.
    EXPECT_EQ(late_answer.at("certificate"), parsed(answer).at("certificate"));

    // A run that ends in time gives no late answer.
    bool called = false;
    // The callback is set, so the watchdog does start; stop() then wakes it before its deadline,
    // and it leaves without calling.
    std::istringstream quick(kEmptyBinPacking);
    answer_rectangle_request(quick, AlgorithmWrappers(), [&called](const std::string&) { called = true; });
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace packing::rectangle
