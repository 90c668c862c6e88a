#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/packing/signed_error.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>

namespace packing::rectangle {
namespace {

using nlohmann::json;

// Applies one instance document to a builder. Values of the wrong JSON type are refused by
// the JSON library with its own messages; the reader's own refusals carry `signature`.
class InstanceDocumentReader {
public:
    InstanceDocumentReader(InstanceBuilder& builder, std::string_view signature)
        : builder_(builder), signature_(signature)
    {
    }

    void read_bin_type(const json& element)
    {
        const json& object = as_object(element);
        const auto x = integer<Length>(object.at("x"), "x");
        const auto y = integer<Length>(object.at("y"), "y");
        const BinTypeId bin_type_id = builder_.add_bin_type(x, y);
        if (object.contains("cost"))
            builder_.set_bin_type_cost(bin_type_id, object.at("cost").get<double>());
        if (object.contains("copies"))
            builder_.set_bin_type_copies(bin_type_id, integer<BinCount>(object.at("copies"), "copies"));
        if (object.contains("copies_min"))
            builder_.set_bin_type_copies_min(bin_type_id, integer<BinCount>(object.at("copies_min"), "copies_min"));
        if (object.contains("maximum_weight") && !object.at("maximum_weight").is_null())
            builder_.set_bin_type_maximum_weight(bin_type_id, object.at("maximum_weight").get<double>());
        if (object.contains("eligibility_ids"))
            for (const json& eligibility_id : object.at("eligibility_ids"))
                builder_.add_bin_type_eligibility(bin_type_id, integer<EligibilityId>(eligibility_id, "eligibility_ids"));
        if (object.contains("defects"))
            for (const json& defect : object.at("defects"))
                read_defect(bin_type_id, defect);
        if (object.contains("resources"))
            for (const json& resource : object.at("resources"))
                read_resource(bin_type_id, resource);
    }

    void read_item_type(const json& element)
    {
        const json& object = as_object(element);
        const auto x = integer<Length>(object.at("x"), "x");
        const auto y = integer<Length>(object.at("y"), "y");
        const bool oriented = object.contains("oriented") ? object.at("oriented").get<bool>() : false;
        const ItemTypeId item_type_id = builder_.add_item_type(x, y, oriented);
        if (object.contains("profit"))
            builder_.set_item_type_profit(item_type_id, object.at("profit").get<double>());
        if (object.contains("copies"))
            builder_.set_item_type_copies(item_type_id, integer<ItemCount>(object.at("copies"), "copies"));
        if (object.contains("copies_min"))
            builder_.set_item_type_copies_min(item_type_id, integer<ItemCount>(object.at("copies_min"), "copies_min"));
        if (object.contains("group_id"))
            builder_.set_item_type_group(item_type_id, integer<GroupId>(object.at("group_id"), "group_id"));
        if (object.contains("weight"))
            builder_.set_item_type_weight(item_type_id, object.at("weight").get<double>());
        if (object.contains("eligibility_id"))
            builder_.set_item_type_eligibility(item_type_id,
                                               integer<EligibilityId>(object.at("eligibility_id"), "eligibility_id"));
    }

private:
    void read_defect(BinTypeId bin_type_id, const json& element)
    {
        const json& object = as_object(element);
        builder_.add_defect(bin_type_id, integer<Length>(object.at("x"), "x"), integer<Length>(object.at("y"), "y"),
                            integer<Length>(object.at("width"), "width"),
                            integer<Length>(object.at("height"), "height"));
    }

    void read_resource(BinTypeId bin_type_id, const json& element)
    {
        const json& object = as_object(element);
        const double capacity = object.at("capacity").get<double>();
        const bool penalize = object.contains("penalize") ? object.at("penalize").get<bool>() : false;
        const double penalty = object.contains("penalty") ? object.at("penalty").get<double>() : 0.0;
        const ResourceId resource_id = builder_.add_bin_type_resource(bin_type_id, capacity, penalize, penalty);
        if (!object.contains("consumptions"))
            return;
        for (const json& consumption_element : object.at("consumptions")) {
            const json& consumption = as_object(consumption_element);
            const auto item_type_id = integer<ItemTypeId>(consumption.at("item_type_id"), "item_type_id");
            const std::vector<double> schedule = consumption.contains("consumption_schedule")
                                                     ? consumption.at("consumption_schedule").get<std::vector<double>>()
                                                     : std::vector<double>{consumption.at("consumption").get<double>()};
            builder_.add_resource_consumption(bin_type_id, resource_id, item_type_id, schedule);
        }
    }

    // An element whose keys are read must be an object; anything else is refused the way the
    // JSON library refuses a key lookup on it.
    static const json& as_object(const json& element)
    {
        if (!element.is_object())
            throw json::type_error::create(
                305, std::string("cannot use operator[] with a string argument with ") + element.type_name(), &element);
        return element;
    }

    // Integers follow the JSON library's conversion (floating-point values truncated toward
    // zero; the 32-bit keys also take true and false), but a value outside the target range
    // is refused instead of wrapping around.
    template <typename Integer>
    Integer integer(const json& value, std::string_view key) const
    {
        constexpr auto lowest = std::numeric_limits<Integer>::min();
        constexpr auto highest = std::numeric_limits<Integer>::max();
        bool in_range = true;
        if (value.is_number_float()) {
            const double truncated = std::trunc(value.get<double>());
            // -lowest is 2^31 or 2^63, exact in a double; NaN fails both tests.
            in_range = truncated >= static_cast<double>(lowest) && truncated < -static_cast<double>(lowest);
        } else if (value.is_number_unsigned()) {
            in_range = value.get<std::uint64_t>() <= static_cast<std::uint64_t>(highest);
        } else if (value.is_number_integer()) {
            const auto number = value.get<std::int64_t>();
            in_range = number >= lowest && number <= highest;
        }
        if (!in_range)
            throw_invalid_argument(signature_, fmt::format("'{}' must be an integer from {} to {}; {}: {}.", key,
                                                           lowest, highest, key, value.dump()));
        return value.get<Integer>();
    }

    InstanceBuilder& builder_;
    std::string_view signature_;
};

}  // namespace

void InstanceBuilder::read(std::istream& is)
{
    const json document = json::parse(is);
    if (!document.is_object() || !document.contains("objective"))
        throw_invalid_argument(__PRETTY_FUNCTION__, "missing \"objective\" field.");
    const auto objective_text = document.at("objective").get<std::string>();
    std::istringstream objective_stream(objective_text);
    Objective objective{};
    objective_stream >> objective;
    if (objective_stream.fail())
        throw_invalid_argument(__PRETTY_FUNCTION__, "unrecognized \"objective\" value \"" + objective_text + "\".");
    set_objective(objective);

    if (document.contains("unloading_constraint"))
        set_unloading_constraint(
            read_unloading_constraint(document.at("unloading_constraint").get<std::string>(), "unloading_constraint"));
    if (document.contains("leftover_mode"))
        set_leftover_mode(read_leftover_mode(document.at("leftover_mode").get<std::string>(), "leftover_mode"));

    InstanceDocumentReader reader(*this, __PRETTY_FUNCTION__);
    // A missing or null list holds nothing; an object is walked over its values in key order.
    if (document.contains("bin_types"))
        for (const json& element : document.at("bin_types"))
            reader.read_bin_type(element);
    if (document.contains("item_types"))
        for (const json& element : document.at("item_types"))
            reader.read_item_type(element);
}

}  // namespace packing::rectangle
