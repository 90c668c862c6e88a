/*
 * Turns a parsed JSON document into calls on an InstanceBuilder. The stream entry point parses the
 * text and hands the document to a short-lived reader, which applies the general settings first,
 * then the bin types with their defects and resources, then the item types. The ids returned by
 * the builder tie later calls to the element just added, so adding comes before setting optional
 * values. A path such as "bin_types[0].defects[1]" travels along with the JSON values; the helpers
 * extend it by a key or an index and put it in front of a refusal.
 */
#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/instance/instance_document.hpp"
#include "rectangle/packing/signed_error.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace packing::rectangle {
namespace {

using nlohmann::json;

// Applies one instance document to a builder. Every refusal names the key and its position
// in the document ("item_types[0].x must be a number"); a builder's refusal of a value read
// is given with the position of the element that carried it, without the builder's signature.
class InstanceDocumentReader {
public:
    // Keeps a reference, so the builder has to outlive the reader.
    explicit InstanceDocumentReader(InstanceBuilder& builder) : builder_(builder) {}

    // Bin types go in before item types, so the consumptions of a resource name item types by id
    // before this document has added them. Keys that are not asked for here or in the element
    // readers are ignored.
    void read(const json& document)
    {
        // An array, a number or null as the whole document gets the same refusal as an object
        // without the key.
        if (!document.is_object() || !document.contains("objective"))
            throw std::invalid_argument("missing key objective");
        const auto objective_text = value<std::string>(document.at("objective"), "objective", "a string");
        std::istringstream objective_stream(objective_text);
        Objective objective{};
        objective_stream >> objective;
        // An unknown word shows only in the stream's fail bit, so it is tested before the
        // objective is handed on.
        if (objective_stream.fail())
            throw std::invalid_argument("unrecognized \"objective\" value \"" + objective_text + "\".");
        builder_.set_objective(objective);

        // An absent key leaves the builder's setting as it is. Null does not count as absent here:
        // it is refused as not being a string.
        if (document.contains("unloading_constraint"))
            builder_.set_unloading_constraint(read_unloading_constraint(
                value<std::string>(document.at("unloading_constraint"), "unloading_constraint", "a string"),
                "unloading_constraint"));
        if (document.contains("leftover_mode"))
            builder_.set_leftover_mode(read_leftover_mode(
                value<std::string>(document.at("leftover_mode"), "leftover_mode", "a string"), "leftover_mode"));

        // Just the top-level elements are wrapped in placed(). A defect that the builder refuses
        // is therefore reported under its bin type, as "bin_types[2]: ...", while a value of the
        // wrong type inside it is named by its full path.
        for_each_element(document, "bin_types", "", [this](const json& element, const std::string& path) {
            placed(path, [&] { read_bin_type(element, path); });
        });
        for_each_element(document, "item_types", "", [this](const json& element, const std::string& path) {
            placed(path, [&] { read_item_type(element, path); });
        });
    }

private:
    // The size is required and read before add_bin_type, so a bin type with a bad size is not
    // added. The other keys are optional and passed on when present, which leaves the builder's
    // defaults in force otherwise.
    void read_bin_type(const json& element, const std::string& path)
    {
        const json& object = as_object(element, path);
        const auto x = integer<Length>(member(object, "x", path), path, "x");
        const auto y = integer<Length>(member(object, "y", path), path, "y");
        const BinTypeId bin_type_id = builder_.add_bin_type(x, y);
        if (object.contains("cost"))
            builder_.set_bin_type_cost(bin_type_id, number(object.at("cost"), path, "cost"));
        if (object.contains("copies"))
            builder_.set_bin_type_copies(bin_type_id, integer<BinCount>(object.at("copies"), path, "copies"));
        if (object.contains("copies_min"))
            builder_.set_bin_type_copies_min(bin_type_id,
                                             integer<BinCount>(object.at("copies_min"), path, "copies_min"));
        // Null stands for no limit and is skipped, since number() would refuse it. JSON has no
        // infinity and the library writes one as null, so an unlimited bin type written out can be
        // read again.
        if (object.contains("maximum_weight") && !object.at("maximum_weight").is_null())
            builder_.set_bin_type_maximum_weight(bin_type_id,
                                                 number(object.at("maximum_weight"), path, "maximum_weight"));
        // The ids are bare numbers without a key of their own, hence the empty key: a refusal
        // names "bin_types[0].eligibility_ids[1]".
        for_each_element(object, "eligibility_ids", path, [&](const json& id, const std::string& id_path) {
            builder_.add_bin_type_eligibility(bin_type_id, integer<EligibilityId>(id, id_path, ""));
        });
        // The defects have to be in a list. A lone defect object would be walked over its values,
        // and the first number found would be refused as "defects[0] must be an object".
        for_each_element(object, "defects", path, [&](const json& defect, const std::string& defect_path) {
            read_defect(bin_type_id, defect, defect_path);
        });
        for_each_element(object, "resources", path, [&](const json& resource, const std::string& resource_path) {
            read_resource(bin_type_id, resource, resource_path);
        });
    }

    void read_item_type(const json& element, const std::string& path)
    {
        const json& object = as_object(element, path);
        const auto x = integer<Length>(member(object, "x", path), path, "x");
        const auto y = integer<Length>(member(object, "y", path), path, "y");
        // The orientation is an argument of add_item_type, so this optional key is read before the
        // call, unlike the optional keys below it.
        const bool oriented =
            object.contains("oriented") ? value<bool>(object.at("oriented"), key_path(path, "oriented"), "a boolean")
                                        : false;
        const ItemTypeId item_type_id = builder_.add_item_type(x, y, oriented);
        if (object.contains("profit"))
            builder_.set_item_type_profit(item_type_id, number(object.at("profit"), path, "profit"));
        if (object.contains("copies"))
            builder_.set_item_type_copies(item_type_id, integer<ItemCount>(object.at("copies"), path, "copies"));
        if (object.contains("copies_min"))
            builder_.set_item_type_copies_min(item_type_id,
                                              integer<ItemCount>(object.at("copies_min"), path, "copies_min"));
        if (object.contains("group_id"))
            builder_.set_item_type_group(item_type_id, integer<GroupId>(object.at("group_id"), path, "group_id"));
        if (object.contains("weight"))
            builder_.set_item_type_weight(item_type_id, number(object.at("weight"), path, "weight"));
        if (object.contains("eligibility_id"))
            builder_.set_item_type_eligibility(
                item_type_id, integer<EligibilityId>(object.at("eligibility_id"), path, "eligibility_id"));
    }

    // All four lengths are read before the builder is called, so a missing or mistyped one adds no
    // defect.
    void read_defect(BinTypeId bin_type_id, const json& element, const std::string& path)
    {
        const json& object = as_object(element, path);
        const auto x = integer<Length>(member(object, "x", path), path, "x");
        const auto y = integer<Length>(member(object, "y", path), path, "y");
        const auto width = integer<Length>(member(object, "width", path), path, "width");
        const auto height = integer<Length>(member(object, "height", path), path, "height");
        builder_.add_defect(bin_type_id, x, y, width, height);
    }

    void read_resource(BinTypeId bin_type_id, const json& element, const std::string& path)
    {
        const json& object = as_object(element, path);
        const double capacity = number(member(object, "capacity", path), path, "capacity");
        const bool penalize =
            object.contains("penalize") ? value<bool>(object.at("penalize"), key_path(path, "penalize"), "a boolean")
                                        : false;
        const double penalty = object.contains("penalty") ? number(object.at("penalty"), path, "penalty") : 0.0;
        // The consumptions are filed under the id returned here, so the resource is added before
        // they are read.
        const ResourceId resource_id = builder_.add_bin_type_resource(bin_type_id, capacity, penalize, penalty);
        for_each_element(object, "consumptions", path, [&](const json& entry, const std::string& entry_path) {
            const json& consumption = as_object(entry, entry_path);
            const auto item_type_id =
                integer<ItemTypeId>(member(consumption, "item_type_id", entry_path), entry_path, "item_type_id");
            std::vector<double> schedule;
            // A schedule wins over a plain "consumption", which is then not looked at. The array
            // test comes first because for_each_element would also take a single number, an object
            // or null; an empty array passes and gives an empty schedule.
            if (consumption.contains("consumption_schedule")) {
                if (!consumption.at("consumption_schedule").is_array())
                    throw std::invalid_argument(key_path(entry_path, "consumption_schedule") + " must be an array");
                for_each_element(consumption, "consumption_schedule", entry_path,
                                 [&](const json& step, const std::string& step_path) {
                                     // Uses value directly because number() would append a key,
                                     // and a step has none.
                                     schedule.push_back(value<double>(step, step_path, "a number"));
                                 });
            } else {
                // A plain consumption of 2.5 becomes the one-entry schedule [2.5], so the builder
                // gets the same form either way.
                schedule.push_back(number(member(consumption, "consumption", entry_path), entry_path, "consumption"));
            }
            builder_.add_resource_consumption(bin_type_id, resource_id, item_type_id, schedule);
        });
    }

    // An empty path means the document itself, so "bin_types" gets no leading dot, while
    // "bin_types[0]" and "cost" give "bin_types[0].cost".
    static std::string key_path(const std::string& path, std::string_view key)
    {
        return path.empty() ? std::string(key) : path + "." + std::string(key);
    }

    // The result refers into the document and stays valid as long as the document does; nothing is
    // copied.
    static const json& member(const json& object, const char* key, const std::string& path)
    {
        const auto found = object.find(key);
        if (found == object.end())
            throw std::invalid_argument("missing key " + key_path(path, key));
        return *found;
    }

    static const json& as_object(const json& element, const std::string& path)
    {
        if (!element.is_object())
            throw std::invalid_argument(path + " must be an object");
        return element;
    }

    // A list: an array, an object walked over its values in key order, or a single value that
    // counts as one element; null or a missing key holds nothing. Elements are named by their
    // position.
    template <typename Visit>
    static void for_each_element(const json& object, const char* key, const std::string& path, Visit&& visit)
    {
        const auto found = object.find(key);
        if (found == object.end())
            return;
        const std::string list_path = key_path(path, key);
        std::size_t position = 0;
        // The library's iteration makes no pass over null and one pass over a number or a string,
        // so "eligibility_ids": 3 reads like [3]. The index goes up after use, so the first
        // element is [0].
        for (const json& element : *found)
            visit(element, fmt::format("{}[{}]", list_path, position++));
    }

    // Runs the reading of one element; a builder's refusal gets the element's position.
    template <typename Read>
    static void placed(const std::string& path, Read&& read)
    {
        // Refusals raised by this reader are plain std::invalid_argument with the path already in
        // them; they pass through without a second prefix.
        try {
            read();
        } catch (const SignedError& error) {
            throw std::invalid_argument(path + ": " + std::string(error.text()));
        }
    }

    // The JSON library's conversion, whose type refusal is named here.
    template <typename T>
    static T value(const json& value, const std::string& path, std::string_view kind)
    {
        try {
            return value.get<T>();
        } catch (const json::type_error&) {
            throw std::invalid_argument(path + " must be " + std::string(kind));
        }
    }

    static double number(const json& element, const std::string& path, std::string_view key)
    {
        return value<double>(element, key_path(path, key), "a number");
    }

    // Integers follow the JSON library's conversion (floating-point values truncated toward
    // zero; the 32-bit keys also take true and false), but a value outside the target range
    // is refused instead of wrapping around. An empty key names the element itself.
    template <typename Integer>
    static Integer integer(const json& value, const std::string& path, std::string_view key)
    {
        // Works for signed types only: the upper bound for floating-point values below is taken as
        // the negated lowest value.
        const std::string where = key.empty() ? path : key_path(path, key);
        constexpr auto lowest = std::numeric_limits<Integer>::min();
        constexpr auto highest = std::numeric_limits<Integer>::max();
        bool in_range = true;
        if (value.is_number_float()) {
            // For a 32-bit key, 2147483647.9 truncates to 2147483647 and passes, while
            // 2147483648.0 is refused. Comparing with the highest value would not do for 64 bits,
            // as 2^63 - 1 rounds up to 2^63 in a double.
            const double truncated = std::trunc(value.get<double>());
            // -lowest is 2^31 or 2^63, exact in a double; NaN fails both tests.
            in_range = truncated >= static_cast<double>(lowest) && truncated < -static_cast<double>(lowest);
        } else if (value.is_number_unsigned()) {
            // This test comes before is_number_integer, which is true for unsigned values too. The
            // parser stores non-negative integers as unsigned, so 3000000000 for a 32-bit key is
            // caught here.
            in_range = value.get<std::uint64_t>() <= static_cast<std::uint64_t>(highest);
        } else if (value.is_number_integer()) {
            const auto number = value.get<std::int64_t>();
            in_range = number >= lowest && number <= highest;
        }
        // Values that are not numbers still count as in range at this point; the conversion below
        // accepts or refuses them.
        if (!in_range)
            throw std::invalid_argument(
                fmt::format("{} must be an integer from {} to {}; {}: {}.", where, lowest, highest, where, value.dump()));
        // The class name is needed because the parameter called value hides the member function.
        return InstanceDocumentReader::value<Integer>(value, where, "a number");
    }

    InstanceBuilder& builder_;
};

}  // namespace

void read_instance_document(InstanceBuilder& builder, const nlohmann::json& document)
{
    InstanceDocumentReader(builder).read(document);
}

void InstanceBuilder::read(std::istream& is)
{
    // The whole text is parsed before the first builder call, so a syntax error leaves the builder
    // untouched. It surfaces as the library's parse error, and so does further text after the
    // document.
    read_instance_document(*this, json::parse(is));
}

}  // namespace packing::rectangle
