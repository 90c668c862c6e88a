/*
 * Produces the JSON for drawing a search: instance_to_json gives a list of shapes, and
 * node_to_json gives one node with the items of its last bin, placed by reference to those shapes.
 * What ties the two together is the shape id, which is a position in that list. Either method may
 * be called first, since both have the ids assigned on demand and later calls reuse them.
 */
#include "rectangle/branching_scheme/branching_scheme.hpp"
#include "rectangle/packing/index_cast.hpp"

#include "rectangle/packing/shape.hpp"

namespace packing::rectangle {
namespace {

// One drawing object: a filled rectangle; only the shape's elements are kept.
nlohmann::json plot_rectangle(double x_min, double x_max, double y_min, double y_max, const char* fill_color)
{
    const nlohmann::json shape = to_json(build_rectangle_shape(x_min, x_max, y_min, y_max));
    return {{"FillColor", fill_color}, {"Shape", {{"elements", shape["elements"]}}}};
}

}  // namespace

// Bin type j draws as shape j; item type i as shapes b + 2i (as given) and b + 2i + 1 (turned).
void BranchingScheme::assign_shape_ids()
{
    // The id lists only grow, so a second pass would append another set of ids after the first.
    if (shape_ids_assigned_)
        return;
    std::int64_t next_id = 0;
    for (BinTypeId bin_type_id = 0; bin_type_id < instance_->number_of_bin_types(); ++bin_type_id)
        bin_type_shape_ids_.push_back(next_id++);
    // With two bin types and two item types, the bins take ids 0 and 1, item type 0 takes 2 and 3,
    // and item type 1 takes 4 and 5.
    for (ItemTypeId item_type_id = 0; item_type_id < instance_->number_of_item_types(); ++item_type_id)
        for (auto& ids : item_type_shape_ids_)
            ids.push_back(next_id++);
    shape_ids_assigned_ = true;
}

nlohmann::json BranchingScheme::instance_to_json()
{
    assign_shape_ids();
    nlohmann::json drawing = nlohmann::json::array();
    for (BinTypeId bin_type_id = 0; bin_type_id < instance_->number_of_bin_types(); ++bin_type_id) {
        const BinType& bin_type = instance_->bin_type(bin_type_id);
        // The ids come up here in the order they were handed out, so the index is one past the
        // end: the JSON array grows by a null entry, which the first push_back turns into an
        // array.
        nlohmann::json& objects = drawing[at(bin_type_shape_ids_[at(bin_type_id)])];
        objects.push_back(plot_rectangle(0, static_cast<double>(bin_type.rect.x), 0,
                                         static_cast<double>(bin_type.rect.y), ""));
        for (const Defect& defect : bin_type.defects)
            objects.push_back(plot_rectangle(static_cast<double>(defect.pos.x),
                                             static_cast<double>(defect.pos.x + defect.rect.x),
                                             static_cast<double>(defect.pos.y),
                                             static_cast<double>(defect.pos.y + defect.rect.y), "red"));
    }
    for (ItemTypeId item_type_id = 0; item_type_id < instance_->number_of_item_types(); ++item_type_id) {
        const Rectangle& rect = instance_->item_type(item_type_id).rect;
        const auto x = static_cast<double>(rect.x);
        const auto y = static_cast<double>(rect.y);
        drawing[at(item_type_shape_ids_[0][at(item_type_id)])].push_back(plot_rectangle(0, x, 0, y, "blue"));
        drawing[at(item_type_shape_ids_[1][at(item_type_id)])].push_back(plot_rectangle(0, y, 0, x, "blue"));
    }
    return drawing;
}

nlohmann::json BranchingScheme::node_to_json(const NodePtr& node)
{
    assign_shape_ids();
    // The root was made by no insertion, so it has no item to report and gets neither Data nor
    // Plot.
    if (node->parent == nullptr)
        return {{"Id", node->id}, {"ParentId", -1}};
    nlohmann::json json{
        {"Id", node->id},
        {"ParentId", node->parent->id},
        {"Data",
         {{"ItemTypeId", node->item_type_id},
          {"Rotate", node->rotate},
          {"NumberOfItems", node->number_of_items},
          {"NumberOfBins", node->number_of_bins},
          {"ItemArea", node->item_area},
          {"Waste", node->waste},
          {"Profit", node->profit}}},
    };
    // The last bin, then its items from the newest back, in the untransposed instance.
    nlohmann::json& plot = json["Plot"];
    plot.push_back({{"Id", bin_type_shape_ids_[at(bin_type_ids_[at(node->number_of_bins - 1)])]}, {"X", 0}, {"Y", 0}});
    // Stops at the first ancestor with another bin count: if the counts from the root's child down
    // are 1, 1, 2, 2, only the last two items are drawn.
    for (const Node* current = node.get(); current->parent != nullptr && current->number_of_bins == node->number_of_bins;
         current = current->parent.get()) {
        // Nodes filled along y hold their coordinates swapped: a stored (3, 7) is drawn at X 7, Y
        // 3.
        const bool along_y = current->last_bin_direction == Direction::Y;
        nlohmann::json item{{"Id", item_type_shape_ids_[current->rotate ? 1 : 0][at(current->item_type_id)]},
                            {"X", along_y ? current->y : current->x},
                            {"Y", along_y ? current->x : current->y}};
        if (current == node.get())
            item["FillColor"] = "green";
        plot.push_back(std::move(item));
    }
    return json;
}

}  // namespace packing::rectangle
