/*
 * Runs the instance code over the benchmark files found beside the checkout, and skips when there
 * are none. One test reads each file, compares the totals with sums taken straight from the JSON,
 * counts the report's lines, and checks that writing and rereading the instance, or transposing it
 * twice, changes nothing that is compared. The other packs each instance with a simple shelf
 * method, writes the solution to a temporary file and expects a separate Python program to agree
 * with the engine on whether it is feasible.
 */
#include "rectangle/solution/solution_builder.hpp"
#include "rectangle/instance/transposed_instance.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. It stands outside the namespaces so that it names
// the C library's variable.
extern char** environ;

namespace packing::rectangle {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The environment variable lets the tests run from any folder; without it they have to be started
// in the source folder.
fs::path source_folder()
{
    const char* source = std::getenv("BRENNHOLT_SOURCE_DIR");
    return source != nullptr ? fs::path(source) : fs::current_path();
}

// The public instances beside the checkout, converted to the engine's instance format.
std::vector<fs::path> bench_instances()
{
    // A missing folder gives an empty list, which the tests take as the sign to skip.
    std::vector<fs::path> paths;
    const fs::path folder = source_folder() / ".." / "shared" / "bench-data" / "rect";
    if (fs::is_directory(folder))
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".json")
                paths.push_back(entry.path());
    // Directory iteration has no fixed order; sorting makes runs and their failure messages
    // repeatable.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// A file that cannot be opened gives empty text rather than an error here; the failure shows up
// when the text is parsed.
std::string text_of(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Goes through the stream output operator, so an enumeration is written as its word, which is the
// form the instance reader expects.
std::string printed(const auto& value)
{
    std::ostringstream os;
    os << value;
    return os.str();
}

// Every field the instance reader reads, written back in the instance format.
json instance_document(const Instance& instance)
{
    // Starting from json::array() keeps an empty list written as [] instead of null.
    json bin_types = json::array();
    for (const BinType& bin : instance.bin_types()) {
        json resources = json::array();
        for (const BinTypeResource& resource : bin.resources) {
            json consumptions = json::array();
            // Schedules are written in the list form even if the source file gave a single
            // "consumption"; the reader turns both into the same list.
            for (const ResourceConsumption& consumption : resource.consumptions)
                consumptions.push_back({{"item_type_id", consumption.item_type_id},
                                        {"consumption_schedule", consumption.schedule}});
            resources.push_back({{"capacity", resource.capacity},
                                 {"penalize", resource.penalize},
                                 {"penalty", resource.penalty},
                                 {"consumptions", consumptions}});
        }
        json defects = json::array();
        for (const Defect& defect : bin.defects)
            defects.push_back(
                {{"x", defect.pos.x}, {"y", defect.pos.y}, {"width", defect.rect.x}, {"height", defect.rect.y}});
        // The values come from a built instance, so keys that the source file left out are written
        // with the values the instance holds for them.
        bin_types.push_back({{"x", bin.rect.x},
                             {"y", bin.rect.y},
                             {"cost", bin.cost},
                             {"copies", bin.copies},
                             {"copies_min", bin.copies_min},
                             {"maximum_weight", bin.maximum_weight},  // infinity becomes null: no limit
                             {"eligibility_ids", bin.eligibility_ids},
                             {"defects", defects},
                             {"resources", resources}});
    }
    json item_types = json::array();
    for (const ItemType& item : instance.item_types())
        item_types.push_back({{"x", item.rect.x},
                              {"y", item.rect.y},
                              {"oriented", item.oriented},
                              {"profit", item.profit},
                              {"copies", item.copies},
                              {"copies_min", item.copies_min},
                              {"group_id", item.group_id},
                              {"weight", item.weight},
                              {"eligibility_id", item.eligibility_id}});
    return {{"objective", printed(instance.objective())},
            {"unloading_constraint", printed(instance.unloading_constraint())},
            {"leftover_mode", printed(instance.leftover_mode())},
            {"bin_types", bin_types},
            {"item_types", item_types}};
}

// Counts use ASSERT, which leaves this function at once, because the loops index both instances by
// the same position. Fields use EXPECT, so that one run shows all the differences. The name says
// which file a failure belongs to.
void expect_same_instance(const Instance& a, const Instance& b, const std::string& name)
{
    EXPECT_EQ(a.objective(), b.objective()) << name;
    EXPECT_EQ(a.unloading_constraint(), b.unloading_constraint()) << name;
    EXPECT_EQ(a.leftover_mode(), b.leftover_mode()) << name;
    EXPECT_EQ(a.weight_tolerance(), b.weight_tolerance()) << name;
    ASSERT_EQ(a.number_of_bin_types(), b.number_of_bin_types()) << name;
    for (BinTypeId id = 0; id < a.number_of_bin_types(); ++id) {
        const BinType& x = a.bin_type(id);
        const BinType& y = b.bin_type(id);
        EXPECT_EQ(x.rect, y.rect) << name;
        EXPECT_EQ(x.cost, y.cost) << name;
        EXPECT_EQ(x.copies, y.copies) << name;
        EXPECT_EQ(x.copies_min, y.copies_min) << name;
        EXPECT_EQ(x.maximum_weight, y.maximum_weight) << name;
        EXPECT_EQ(x.eligibility_ids, y.eligibility_ids) << name;
        EXPECT_EQ(x.item_type_ids, y.item_type_ids) << name;
        ASSERT_EQ(x.defects.size(), y.defects.size()) << name;
        for (std::size_t k = 0; k < x.defects.size(); ++k) {
            EXPECT_EQ(x.defects[k].pos, y.defects[k].pos) << name;
            EXPECT_EQ(x.defects[k].rect, y.defects[k].rect) << name;
        }
        ASSERT_EQ(x.resources.size(), y.resources.size()) << name;
    }
    ASSERT_EQ(a.number_of_item_types(), b.number_of_item_types()) << name;
    for (ItemTypeId id = 0; id < a.number_of_item_types(); ++id) {
        const ItemType& x = a.item_type(id);
        const ItemType& y = b.item_type(id);
        EXPECT_EQ(x.rect, y.rect) << name;
        EXPECT_EQ(x.oriented, y.oriented) << name;
        EXPECT_EQ(x.profit, y.profit) << name;
        EXPECT_EQ(x.copies, y.copies) << name;
        EXPECT_EQ(x.copies_min, y.copies_min) << name;
        EXPECT_EQ(x.group_id, y.group_id) << name;
        EXPECT_EQ(x.weight, y.weight) << name;
        EXPECT_EQ(x.eligibility_id, y.eligibility_id) << name;
    }
    // The instance-wide lists and totals are compared as well, so a difference that arises in
    // building the instance shows even if the types agree.
    EXPECT_EQ(a.bin_type_ids(), b.bin_type_ids()) << name;
    EXPECT_EQ(a.previous_bins_area(), b.previous_bins_area()) << name;
    EXPECT_EQ(a.total_bin_area(), b.total_bin_area()) << name;
    EXPECT_EQ(a.number_of_items(), b.number_of_items()) << name;
    EXPECT_EQ(a.total_item_area(), b.total_item_area()) << name;
    EXPECT_EQ(a.total_item_profit(), b.total_item_profit()) << name;
    EXPECT_EQ(a.number_of_groups(), b.number_of_groups()) << name;
}

TEST(RectangleBenchInstances, ReadReportAndRoundTrip)
{
    const std::vector<fs::path> paths = bench_instances();
    if (paths.empty())
        GTEST_SKIP() << "no benchmark instances beside the checkout";
    for (const fs::path& path : paths) {
        const std::string name = path.filename().string();
        const std::string text = text_of(path);
        const Instance instance = testing::read_instance(text);

        // Totals against the document itself, computed here without the engine.
        const json document = json::parse(text);
        // The sums are kept in 64 bits, as areas are multiplied by copies: an item type of 3 by 4
        // with 5 copies adds 5 items and an area of 60.
        std::int64_t items = 0;
        std::int64_t item_area = 0;
        std::int64_t bins = 0;
        std::int64_t bin_area = 0;
        for (const json& item : document["item_types"]) {
            // A missing key counts as one copy, matching the default in ItemType. The 64-bit
            // default value also fixes the type that value() returns. The sums need finite copy
            // counts; -1 for unlimited would subtract.
            const std::int64_t copies = item.value("copies", std::int64_t{1});
            items += copies;
            item_area += copies * item["x"].get<std::int64_t>() * item["y"].get<std::int64_t>();
        }
        for (const json& bin : document["bin_types"]) {
            const std::int64_t copies = bin.value("copies", std::int64_t{1});
            bins += copies;
            bin_area += copies * bin["x"].get<std::int64_t>() * bin["y"].get<std::int64_t>();
        }
        EXPECT_EQ(instance.number_of_item_types(), static_cast<ItemTypeId>(document["item_types"].size())) << name;
        EXPECT_EQ(instance.number_of_items(), items) << name;
        EXPECT_EQ(instance.total_item_area(), item_area) << name;
        EXPECT_EQ(instance.number_of_bins(), bins) << name;
        EXPECT_EQ(instance.total_bin_area(), bin_area) << name;

        std::ostringstream report;
        instance.format(report, 2);
        const std::string lines = report.str();
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix.
        EXPECT_EQ(lines.rfind("Objective:             " + printed(instance.objective()) + "\n", 0), 0u) << name;
        // With 2 bin types and 5 item types this is 20 + 5 + 3 + 8 = 36 lines. The formula holds
        // for instances without defects, eligibility ids or the leftover objective, which would
        // each add lines.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'),
                  // totals, then bin types, eligibility (none) and item types, each with three head lines
                  20 + (3 + instance.number_of_bin_types()) + 3 + (3 + instance.number_of_item_types()))
            << name;

        // Exact comparison of profits and costs works after the trip through text because the
        // library writes doubles with enough digits to read the same value back.
        const Instance again = testing::read_instance(instance_document(instance).dump());
        expect_same_instance(instance, again, name);
        // Transposing swaps the two axes, so doing it twice has to give back the original sizes
        // and defect positions.
        expect_same_instance(instance, build_transposed_instance(build_transposed_instance(instance)),
                             name + " transposed twice");
    }
}

// Next-fit shelves, tallest first, rotatable items lying on their long side: a simple packing
// that is valid by construction, independent of the engine's algorithms.
Solution shelf_packing(const Instance& instance)
{
    // One copy of an item type, with its width and height as placed, that is, after any turn.
    struct Piece {
        ItemTypeId item_type_id;
        Length width;
        Length height;
        bool rotate;
    };
    // Each copy becomes a piece of its own. A turnable item of 3 by 7 gets width 7, height 3 and
    // rotate set; an oriented one keeps 3 by 7. Only sizes are compared from here on, so the
    // packing's validity relies on instances without such things as defects or weight limits.
    std::vector<Piece> pieces;
    for (ItemTypeId item_type_id = 0; item_type_id < instance.number_of_item_types(); ++item_type_id) {
        const ItemType& item = instance.item_type(item_type_id);
        const bool rotate = !item.oriented && item.rect.y > item.rect.x;
        for (ItemCount copy = 0; copy < item.copies; ++copy)
            pieces.push_back({item_type_id, rotate ? item.rect.y : item.rect.x, rotate ? item.rect.x : item.rect.y,
                              rotate});
    }
    // With falling heights, the first piece on a shelf sets its height and later ones cannot stick
    // out above it. The stable sort keeps equal heights in item type order, so the packing is
    // repeatable.
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.height > b.height; });

    SolutionBuilder builder(instance);
    // -1 means that no bin is open yet. The tests below check it first, so the bin rectangle is
    // not read before it has been assigned.
    BinPos open = -1;
    BinPos next_bin = 0;
    Rectangle bin;
    Length shelf_y = 0;
    Length shelf_height = 0;
    Length cursor = 0;
    for (const Piece& piece : pieces) {
        // A piece tries the current shelf, then a new shelf in the same bin, then the next bin. In
        // a bin of 10 by 8, pieces of 6x4, 5x3 and 4x3 go to (0,0), (0,4) and (5,4): the second
        // would reach 11 on the first shelf, and the shelf above it ends at 4 + 3 = 7.
        while (true) {
            if (open != -1 && cursor + piece.width <= bin.x && shelf_y + piece.height <= bin.y) {
                builder.add_item(open, piece.item_type_id, {cursor, shelf_y}, piece.rotate);
                cursor += piece.width;
                shelf_height = std::max(shelf_height, piece.height);
                break;
            }
            // These checks are the placing test above with the cursor back at 0, so the next pass
            // is sure to place the piece. An empty shelf is not closed, since that would gain no
            // room.
            if (open != -1 && piece.width <= bin.x && shelf_y + shelf_height + piece.height <= bin.y && cursor > 0) {
                shelf_y += shelf_height;
                shelf_height = 0;
                cursor = 0;
                continue;
            }
            // Only the next unused bin is considered. A piece too large for it is left out, and
            // the bin stays available for the following pieces.
            const bool fits_an_empty_bin = next_bin < instance.number_of_bins()
                                           && piece.width <= instance.bin_type(instance.bin_type_id(next_bin)).rect.x
                                           && piece.height <= instance.bin_type(instance.bin_type_id(next_bin)).rect.y;
            if (!fits_an_empty_bin)
                break;  // left out
            const BinTypeId bin_type_id = instance.bin_type_id(next_bin++);
            // The position returned is what add_item needs. The bin open until now gets no more
            // pieces, even if it has room left.
            open = builder.add_bin(bin_type_id, 1);
            bin = instance.bin_type(bin_type_id).rect;
            shelf_y = shelf_height = cursor = 0;
        }
    }
    return builder.build();
}

// Returns the checker's exit code, or -1 if it could not be started or did not exit normally. The
// tests expect 0 or 1, so -1 always shows as a failure.
int run_checker(const fs::path& instance_path, const fs::path& certificate_path)
{
    // The strings are named locals because the argument list holds bare pointers into them, which
    // have to stay valid until the process has been started.
    const std::string checker = (source_folder() / "bench" / "rectangle" / "check_certificate.py").string();
    const std::string instance_argument = instance_path.string();
    const std::string certificate_argument = certificate_path.string();
    std::string python = "/usr/bin/python3";
    // posix_spawn takes pointers to non-const characters but does not write through them, hence
    // the casts. The list has to end with a null pointer. No shell is involved, so spaces in a
    // path need no quoting.
    std::vector<char*> arguments = {python.data(), const_cast<char*>(checker.c_str()),
                                    const_cast<char*>(instance_argument.c_str()),
                                    const_cast<char*>(certificate_argument.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, python.c_str(), nullptr, nullptr, arguments.data(), environ) != 0)
        return -1;
    int status = 0;
    // The exit code has a meaning only after a normal exit, so a process ended by a signal is
    // sorted out first.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(RectangleBenchInstances, CertificatesAgreeWithTheIndependentChecker)
{
    const std::vector<fs::path> paths = bench_instances();
    if (paths.empty())
        GTEST_SKIP() << "no benchmark instances beside the checkout";
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    const fs::path folder = fs::temp_directory_path() / ("rectangle_certificates_" + std::to_string(getpid()));
    fs::create_directories(folder);
    int complete_packings = 0;
    for (const fs::path& path : paths) {
        const std::string name = path.filename().string();
        const Instance instance = testing::read_instance(text_of(path));
        const Solution solution = shelf_packing(instance);
        const fs::path certificate_path = folder / (path.stem().string() + ".csv");
        {
            // The inner block closes the file, and so flushes it, before the checker opens it;
            // otherwise the checker could read a partial certificate.
            std::ofstream out(certificate_path);
            solution.write(out);
        }
        // The checker accepts exactly the solutions that the engine's own statistics call
        // feasible: every item of a bin-packing instance placed, any subset for a knapsack.
        EXPECT_EQ(run_checker(path, certificate_path), solution.feasible() ? 0 : 1) << name;
        // An empty solution would make the agreement above say little, so at least one item has to
        // be placed.
        EXPECT_GT(solution.number_of_items(), 0) << name;
        if (solution.feasible())
            ++complete_packings;
    }
    // At least one instance has to be feasible, so that the checker's accepting answer is tested
    // too and not just its refusals.
    EXPECT_GT(complete_packings, 0);
    // The expectations above do not end the test when they fail, so the folder is removed in that
    // case as well.
    fs::remove_all(folder);
}

}  // namespace
}  // namespace packing::rectangle
