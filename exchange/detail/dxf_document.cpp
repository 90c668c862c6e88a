/*
 * Writes a drawing as a complete ASCII DXF text. Layers are collected first, then handles are
 * given to all tables, blocks and objects, and then the entities are rendered into a buffer of
 * their own, taking further handles as they go. Only after that is the header written, since it
 * states the next free handle; tables, blocks, the buffered entities and objects follow in file
 * order. Whether a release is newer than R13 decides about layouts and lineweights throughout.
 */
#include "exchange/detail/dxf_document.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <tuple>

namespace brennholt::exchange::detail {
namespace {

using Handle = std::uint64_t;

// Text buffer whose other writers all end in pair(), so the layout of lines is settled in one
// place.
class DxfOut {
 public:
  // The group code right-aligned in three columns, as DXF writers do.
  void pair(int code, std::string_view value) {
    char digits[12];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, code);
    const auto size = static_cast<std::size_t>(end - digits);
    if (size < 3) text_.append(3 - size, ' ');
    text_.append(digits, size);
    text_ += "\r\n";
    // The value goes out as it stands; a line break inside it would shift every code and value
    // after it.
    text_.append(value);
    text_ += "\r\n";
  }
  void number(int code, double value) {
    char buffer[32];
    // The shortest text that reads back as the same double: 0.1 gives "0.1" and 2.0 gives "2". It
    // does not depend on the locale, so the decimal sign is always a point.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    pair(code, std::string_view(buffer, error == std::errc{} ? end : buffer));
  }
  void integer(int code, long long value) {
    char buffer[24];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    pair(code, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
  }
  void handle(int code, Handle h) {
    char buffer[24];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, h, 16);
    // to_chars writes lower-case hex digits; handles go out in upper case, 0x2f as "2F".
    std::transform(buffer, end, buffer, [](char c) { return c >= 'a' ? static_cast<char>(c - 'a' + 'A') : c; });
    pair(code, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
  }
  // Groups code, code + 10 and (when `with_z`) code + 20.
  void point(int code, const DxfPoint& p, bool with_z = true) {
    // Code 11 gives 11, 21 and 31; code 210 gives 210, 220 and 230.
    number(code, p.x);
    number(code + 10, p.y);
    if (with_z) number(code + 20, p.z);
  }
  std::string& text() { return text_; }

 private:
  std::string text_;
};

// Handles of everything but the entities, given out before anything is written: the tables
// and the objects point at each other.
struct Skeleton {
  Handle vport_table, ltype_table, layer_table, style_table, view_table, ucs_table, appid_table, dimstyle_table,
      block_record_table;
  Handle vport_active, ltype_byblock, ltype_bylayer, ltype_continuous, style_standard, appid_acad, dimstyle_standard;
  Handle model_record, paper_record, model_block, model_endblk, paper_block, paper_endblk;
  Handle root_dictionary, group_dictionary, layout_dictionary, model_layout, paper_layout;
  std::vector<Handle> layers;  // "0" first, then the entities' layers
};

// Serves one call of write(): a second would add the layers and their handles again.
class Writer {
 public:
  explicit Writer(const DxfDocument& document) : doc_(document), modern_(document.release != DxfRelease::r13) {}

  std::string write() {
    collect_layers();
    allocate();
    // Entities take their handles while they are written, so they must be rendered before the
    // header states the next free one. They also need the model space record as owner, which is
    // why allocate() comes first.
    DxfOut entities;
    for (const DxfEntityRecord& entity : doc_.entities) write_entity(entities, entity);
    DxfOut out;
    write_header(out);
    section(out, "CLASSES");
    out.pair(0, "ENDSEC");
    write_tables(out);
    write_blocks(out);
    section(out, "ENTITIES");
    out.text() += entities.text();
    out.pair(0, "ENDSEC");
    write_objects(out);
    out.pair(0, "EOF");
    // text() answers a reference, so without the move the whole text would be copied.
    return std::move(out.text());
  }

 private:
  Handle take() { return next_++; }

  void collect_layers() {
    // Layer "0" is in the table even if no entity uses it, because the blocks are placed on it.
    // Entities on "0" add no second entry.
    layer_names_.push_back("0");
    for (const DxfEntityRecord& entity : doc_.entities)
      if (std::find(layer_names_.begin(), layer_names_.end(), entity.layer) == layer_names_.end())
        layer_names_.push_back(entity.layer);
  }

  void allocate() {
    // The commas run left to right, so the numbering is the same for every document of a release:
    // the nine tables get 20 to 28 in hex, their first records 29 to 2F and the model space record
    // 30.
    s_.vport_table = take(), s_.ltype_table = take(), s_.layer_table = take(), s_.style_table = take();
    s_.view_table = take(), s_.ucs_table = take(), s_.appid_table = take(), s_.dimstyle_table = take();
    s_.block_record_table = take();
    s_.vport_active = take(), s_.ltype_byblock = take(), s_.ltype_bylayer = take(), s_.ltype_continuous = take();
    s_.style_standard = take(), s_.appid_acad = take(), s_.dimstyle_standard = take();
    s_.model_record = take(), s_.paper_record = take();
    s_.model_block = take(), s_.model_endblk = take(), s_.paper_block = take(), s_.paper_endblk = take();
    s_.root_dictionary = take(), s_.group_dictionary = take();
    // The commas keep all three under the if. With layouts the layers start at handle 3B, without
    // them at 38.
    if (modern_) s_.layout_dictionary = take(), s_.model_layout = take(), s_.paper_layout = take();
    // One handle for each name in the same order; write_tables pairs the two lists by index.
    for (std::size_t i = 0; i < layer_names_.size(); ++i) s_.layers.push_back(take());
  }

  static void section(DxfOut& out, std::string_view name) {
    out.pair(0, "SECTION");
    out.pair(2, name);
  }

  const char* acadver() const {
    switch (doc_.release) {
      case DxfRelease::r13:
        return "AC1012";
      case DxfRelease::r2000:
        return "AC1015";
      default:
        // Any release besides the two above is written as R2018.
        return "AC1032";
    }
  }

  void variable(DxfOut& out, std::string_view name) { out.pair(9, name); }

  void write_header(DxfOut& out) {
    section(out, "HEADER");
    variable(out, "$ACADVER");
    out.pair(1, acadver());
    variable(out, "$DWGCODEPAGE");
    out.pair(3, "ANSI_1252");
    variable(out, "$INSBASE");
    out.point(10, {});
    variable(out, "$EXTMIN");
    out.point(10, doc_.extmin);
    variable(out, "$EXTMAX");
    out.point(10, doc_.extmax);
    variable(out, "$LIMMIN");
    // The limits are flat points, without a z group.
    out.point(10, doc_.extmin, false);
    variable(out, "$LIMMAX");
    out.point(10, doc_.extmax, false);
    variable(out, "$HANDSEED");
    // Must be above every handle in the file. That holds because the entities are already rendered
    // and nothing written from here on calls take().
    out.handle(5, next_);
    // Without a value the variable is left out altogether, so the file makes no statement about
    // its units.
    if (doc_.insunits) {
      variable(out, "$INSUNITS");
      out.integer(70, *doc_.insunits);
    }
    if (doc_.measurement) {
      variable(out, "$MEASUREMENT");
      out.integer(70, *doc_.measurement);
    }
    out.pair(0, "ENDSEC");
  }

  void table_start(DxfOut& out, std::string_view name, Handle handle, std::size_t count) {
    out.pair(0, "TABLE");
    out.pair(2, name);
    out.handle(5, handle);
    // Tables have no owner, which handle 0 expresses.
    out.handle(330, 0);
    out.pair(100, "AcDbSymbolTable");
    // The caller states the count up front, so it must be changed together with the records
    // written after it.
    out.integer(70, static_cast<long long>(count));
    if (name == "DIMSTYLE") out.pair(100, "AcDbDimStyleTable");
  }

  // Starts a table entry owned by its table. DIMSTYLE passes 105 as handle code, as DXF keeps the
  // handle of that record type there and not under 5.
  void record_start(DxfOut& out, std::string_view type, Handle handle, Handle table, std::string_view subclass,
                    int handle_code = 5) {
    out.pair(0, type);
    out.handle(handle_code, handle);
    out.handle(330, table);
    out.pair(100, "AcDbSymbolTableRecord");
    out.pair(100, subclass);
  }

  void write_tables(DxfOut& out) {
    section(out, "TABLES");

    table_start(out, "VPORT", s_.vport_table, 1);
    record_start(out, "VPORT", s_.vport_active, s_.vport_table, "AcDbViewportTableRecord");
    out.pair(2, "*ACTIVE");
    out.integer(70, 0);
    out.point(10, {0, 0, 0}, false);
    out.point(11, {1, 1, 0}, false);
    // The view opens on the middle of the drawing: extents from (0,0) to (200,100) give the centre
    // (100,50) and, under code 40, the height 100.
    out.point(12, {(doc_.extmin.x + doc_.extmax.x) / 2, (doc_.extmin.y + doc_.extmax.y) / 2, 0}, false);
    out.point(13, {0, 0, 0}, false);
    out.point(14, {1, 1, 0}, false);
    out.point(15, {0, 0, 0}, false);
    out.point(16, {0, 0, 1});
    out.point(17, {0, 0, 0});
    // A drawing without height, such as a single level line, would otherwise give a view of height
    // 0.
    out.number(40, std::max(1.0, doc_.extmax.y - doc_.extmin.y));
    out.number(41, 1.5);
    out.number(42, 50);
    out.number(43, 0);
    out.number(44, 0);
    out.number(50, 0);
    out.number(51, 0);
    out.integer(71, 0);
    out.integer(72, 100);
    out.integer(73, 1);
    out.integer(74, 3);
    out.integer(75, 0);
    out.integer(76, 0);
    out.integer(77, 0);
    out.integer(78, 0);
    out.pair(0, "ENDTAB");

    table_start(out, "LTYPE", s_.ltype_table, 3);
    // The count of 3 given above must match this list.
    const std::pair<Handle, std::string_view> linetypes[] = {
        {s_.ltype_byblock, "ByBlock"}, {s_.ltype_bylayer, "ByLayer"}, {s_.ltype_continuous, "Continuous"}};
    for (const auto& [handle, name] : linetypes) {
      record_start(out, "LTYPE", handle, s_.ltype_table, "AcDbLinetypeTableRecord");
      out.pair(2, name);
      out.integer(70, 0);
      out.pair(3, name == "Continuous" ? "Solid line" : "");
      out.integer(72, 65);
      out.integer(73, 0);
      out.number(40, 0);
    }
    out.pair(0, "ENDTAB");

    table_start(out, "LAYER", s_.layer_table, layer_names_.size());
    for (std::size_t i = 0; i < layer_names_.size(); ++i) {
      record_start(out, "LAYER", s_.layers[i], s_.layer_table, "AcDbLayerTableRecord");
      out.pair(2, layer_names_[i]);
      out.integer(70, 0);
      out.integer(62, 7);
      out.pair(6, "Continuous");
      // Lineweights are unknown to R13, so group 370 is left out there, here as in the entities.
      if (modern_) out.integer(370, -3);
    }
    out.pair(0, "ENDTAB");

    table_start(out, "STYLE", s_.style_table, 1);
    record_start(out, "STYLE", s_.style_standard, s_.style_table, "AcDbTextStyleTableRecord");
    out.pair(2, "Standard");
    out.integer(70, 0);
    out.number(40, 0);
    out.number(41, 1);
    out.number(50, 0);
    out.integer(71, 0);
    out.number(42, 2.5);
    out.pair(3, "txt");
    out.pair(4, "");
    out.pair(0, "ENDTAB");

    table_start(out, "VIEW", s_.view_table, 0);
    out.pair(0, "ENDTAB");
    table_start(out, "UCS", s_.ucs_table, 0);
    out.pair(0, "ENDTAB");

    table_start(out, "APPID", s_.appid_table, 1);
    record_start(out, "APPID", s_.appid_acad, s_.appid_table, "AcDbRegAppTableRecord");
    out.pair(2, "ACAD");
    out.integer(70, 0);
    out.pair(0, "ENDTAB");

    table_start(out, "DIMSTYLE", s_.dimstyle_table, 1);
    record_start(out, "DIMSTYLE", s_.dimstyle_standard, s_.dimstyle_table, "AcDbDimStyleTableRecord", 105);
    out.pair(2, "Standard");
    out.integer(70, 0);
    out.pair(0, "ENDTAB");

    table_start(out, "BLOCK_RECORD", s_.block_record_table, 2);
    const std::tuple<Handle, std::string_view, Handle> records[] = {{s_.model_record, "*Model_Space", s_.model_layout},
                                                                   {s_.paper_record, "*Paper_Space", s_.paper_layout}};
    for (const auto& [handle, name, layout] : records) {
      record_start(out, "BLOCK_RECORD", handle, s_.block_record_table, "AcDbBlockTableRecord");
      out.pair(2, name);
      if (modern_) {
        // Block record and layout point at each other: this handle names the layout, and
        // write_layout ends with the handle of the record.
        out.handle(340, layout);
        out.integer(70, 0);
        out.integer(280, 1);
        out.integer(281, 0);
      }
    }
    out.pair(0, "ENDTAB");
    out.pair(0, "ENDSEC");
  }

  void write_blocks(DxfOut& out) {
    section(out, "BLOCKS");
    // Both blocks are empty shells. The entities stand in the ENTITIES section and belong to model
    // space through their owner handle, *Model_Space's record.
    const std::tuple<Handle, Handle, Handle, std::string_view, bool> blocks[] = {
        {s_.model_block, s_.model_endblk, s_.model_record, "*Model_Space", false},
        {s_.paper_block, s_.paper_endblk, s_.paper_record, "*Paper_Space", true}};
    for (const auto& [begin, end, record, name, paper] : blocks) {
      out.pair(0, "BLOCK");
      out.handle(5, begin);
      out.handle(330, record);
      out.pair(100, "AcDbEntity");
      // Group 67 marks what lies in paper space; without it an entity counts as model space.
      if (paper) out.integer(67, 1);
      out.pair(8, "0");
      out.pair(100, "AcDbBlockBegin");
      out.pair(2, name);
      out.integer(70, 0);
      out.point(10, {});
      out.pair(3, name);
      out.pair(1, "");
      out.pair(0, "ENDBLK");
      out.handle(5, end);
      out.handle(330, record);
      out.pair(100, "AcDbEntity");
      if (paper) out.integer(67, 1);
      out.pair(8, "0");
      out.pair(100, "AcDbBlockEnd");
    }
    out.pair(0, "ENDSEC");
  }

  // The common part of an entity in model space.
  Handle entity_start(DxfOut& out, std::string_view type, const DxfEntityRecord& entity, Handle owner) {
    // Taken at the time of writing, so handles rise in the order of the entities. It is returned
    // because a polyline owns the entities that follow it.
    const Handle handle = take();
    out.pair(0, type);
    out.handle(5, handle);
    out.handle(330, owner);
    out.pair(100, "AcDbEntity");
    out.pair(8, entity.layer);
    out.integer(62, entity.color);
    // The colour index above is written in any case, so releases without the true colour still
    // show the nearest thing the record offers.
    if (doc_.release == DxfRelease::r2018 && entity.true_color) out.integer(420, *entity.true_color);
    if (modern_) out.integer(370, -3);
    return handle;
  }

  void write_entity(DxfOut& out, const DxfEntityRecord& entity) {
    const Handle model = s_.model_record;
    // The kinds are tried one by one, and each branch writes the whole entity. A kind without a
    // branch would be left out of the file without an error, so a new geometry needs one here.
    if (const auto* line = std::get_if<DxfLine>(&entity.geometry)) {
      entity_start(out, "LINE", entity, model);
      out.pair(100, "AcDbLine");
      out.point(10, line->start);
      out.point(11, line->end);
    } else if (const auto* circle = std::get_if<DxfCircle>(&entity.geometry)) {
      entity_start(out, "CIRCLE", entity, model);
      out.pair(100, "AcDbCircle");
      out.point(10, circle->center);
      out.number(40, circle->radius);
    } else if (const auto* arc = std::get_if<DxfArc>(&entity.geometry)) {
      entity_start(out, "ARC", entity, model);
      // An arc is a circle with an addition: centre and radius belong under the circle's marker,
      // the two angles under the arc's own, so the order of these groups matters.
      out.pair(100, "AcDbCircle");
      out.point(10, arc->center);
      out.number(40, arc->radius);
      out.pair(100, "AcDbArc");
      out.number(50, arc->start_angle);
      out.number(51, arc->end_angle);
    } else if (const auto* ellipse = std::get_if<DxfEllipse>(&entity.geometry)) {
      entity_start(out, "ELLIPSE", entity, model);
      out.pair(100, "AcDbEllipse");
      out.point(10, ellipse->center);
      out.point(11, ellipse->major_axis);
      out.point(210, {0, 0, 1});
      out.number(40, ellipse->ratio);
      out.number(41, ellipse->start_param);
      out.number(42, ellipse->end_param);
    } else if (const auto* lw = std::get_if<DxfLwPolyline>(&entity.geometry)) {
      entity_start(out, "LWPOLYLINE", entity, model);
      out.pair(100, "AcDbPolyline");
      // Taken from the list itself, so it agrees with the vertices written below.
      out.integer(90, static_cast<long long>(lw->vertices.size()));
      out.integer(70, lw->closed ? 1 : 0);
      out.number(43, 0);
      for (const DxfVertex& v : lw->vertices) {
        out.number(10, v.x);
        out.number(20, v.y);
        // A bulge belongs to the vertex written just before it and bends the segment that starts
        // there. Straight segments leave it out, which readers take as 0.
        if (v.bulge != 0) out.number(42, v.bulge);
      }
    } else if (const auto* polyline = std::get_if<DxfPolyline>(&entity.geometry)) {
      write_polyline(out, entity, *polyline);
    } else if (const auto* spline = std::get_if<DxfSpline>(&entity.geometry)) {
      entity_start(out, "SPLINE", entity, model);
      out.pair(100, "AcDbSpline");
      out.point(210, {0, 0, 1});
      out.integer(70, spline->flags);
      out.integer(71, spline->degree);
      // Both counts come from the lists, so they match the groups 40 and 10 below. That knots =
      // control points + degree + 1 is not checked here; a cubic with 4 control points needs 8
      // knots.
      out.integer(72, static_cast<long long>(spline->knots.size()));
      out.integer(73, static_cast<long long>(spline->control_points.size()));
      out.integer(74, 0);
      out.number(42, 1e-7);
      out.number(43, 1e-7);
      out.number(44, 1e-10);
      for (double knot : spline->knots) out.number(40, knot);
      for (const DxfPoint& p : spline->control_points) out.point(10, p);
    }
  }

  void write_polyline(DxfOut& out, const DxfEntityRecord& entity, const DxfPolyline& polyline) {
    // The old polyline is a run of entities: the head, one VERTEX for each point and a closing
    // SEQEND. All of them name the head as owner, so its handle is kept. With two vertices and the
    // head at 3C, they get 3D and 3E, and SEQEND 3F.
    const Handle owner = entity_start(out, "POLYLINE", entity, s_.model_record);
    out.pair(100, "AcDb2dPolyline");
    // Announces that vertices follow; readers then go on until SEQEND.
    out.integer(66, 1);
    out.point(10, {});
    out.integer(70, polyline.flags);
    for (const DxfVertex& v : polyline.vertices) {
      // Takes over only layer and colours. Copying `entity` would copy its whole vertex list for
      // each vertex, and the time would grow with the square of their number.
      DxfEntityRecord vertex_entity;
      vertex_entity.layer = entity.layer;
      vertex_entity.color = entity.color;
      vertex_entity.true_color = entity.true_color;
      entity_start(out, "VERTEX", vertex_entity, owner);
      out.pair(100, "AcDbVertex");
      out.pair(100, "AcDb2dVertex");
      out.point(10, {v.x, v.y, 0});
      if (v.bulge != 0) out.number(42, v.bulge);
      out.integer(70, 0);
    }
    entity_start(out, "SEQEND", entity, owner);
  }

  // Writes the head only. The caller adds the entries as pairs of name (3) and handle (350), which
  // belong to this dictionary until the next group 0.
  void dictionary_start(DxfOut& out, Handle handle, Handle owner) {
    out.pair(0, "DICTIONARY");
    out.handle(5, handle);
    out.handle(330, owner);
    out.pair(100, "AcDbDictionary");
    out.integer(281, 1);
  }

  // Group codes such as 1, 70 and 330 occur more than once with different meanings, told apart by
  // the subclass marker before them. The first 330 is the owning dictionary, the last the block
  // record of the space, so groups must not be moved across a marker.
  void write_layout(DxfOut& out, Handle handle, std::string_view name, int tab, Handle record) {
    out.pair(0, "LAYOUT");
    out.handle(5, handle);
    out.handle(330, s_.layout_dictionary);
    out.pair(100, "AcDbPlotSettings");
    out.pair(1, "");
    out.pair(2, "none_device");
    out.pair(4, "");
    out.pair(6, "");
    for (int code = 40; code <= 49; ++code) out.number(code, 0);
    out.number(140, 0);
    out.number(141, 0);
    out.number(142, 1);
    out.number(143, 1);
    out.integer(70, 688);
    out.integer(72, 1);
    out.integer(73, 0);
    out.integer(74, 5);
    out.pair(7, "");
    out.integer(75, 16);
    out.number(147, 1);
    out.number(148, 0);
    out.number(149, 0);
    out.pair(100, "AcDbLayout");
    out.pair(1, name);
    out.integer(70, 1);
    // Position of the tab: 0 for Model and 1 for Layout1.
    out.integer(71, tab);
    out.point(10, doc_.extmin, false);
    out.point(11, doc_.extmax, false);
    out.point(12, {});
    out.point(14, doc_.extmin);
    out.point(15, doc_.extmax);
    out.number(146, 0);
    out.point(13, {});
    out.point(16, {1, 0, 0});
    out.point(17, {0, 1, 0});
    out.integer(76, 0);
    out.handle(330, record);
  }

  void write_objects(DxfOut& out) {
    section(out, "OBJECTS");
    // Readers take the first object of the section as the root dictionary, so it must stay in
    // front; it is also the one object here whose owner is 0.
    dictionary_start(out, s_.root_dictionary, 0);
    out.pair(3, "ACAD_GROUP");
    out.handle(350, s_.group_dictionary);
    // The entry must be tied to the release just like the handles in allocate(), or R13 would
    // refer to a dictionary that is not written.
    if (modern_) {
      out.pair(3, "ACAD_LAYOUT");
      out.handle(350, s_.layout_dictionary);
    }
    dictionary_start(out, s_.group_dictionary, s_.root_dictionary);
    if (modern_) {
      dictionary_start(out, s_.layout_dictionary, s_.root_dictionary);
      // The names here must be the ones given to write_layout below, since each layout carries its
      // name itself as well.
      out.pair(3, "Layout1");
      out.handle(350, s_.paper_layout);
      out.pair(3, "Model");
      out.handle(350, s_.model_layout);
      write_layout(out, s_.model_layout, "Model", 0, s_.model_record);
      write_layout(out, s_.paper_layout, "Layout1", 1, s_.paper_record);
    }
    out.pair(0, "ENDSEC");
  }

  // Only a reference, so the document must outlive the writer.
  const DxfDocument& doc_;
  bool modern_;
  // Any start above 0 would do for uniqueness, but 0 itself means "no owner" and must never be
  // given out.
  Handle next_ = 0x20;
  Skeleton s_;
  std::vector<std::string> layer_names_;
};

}  // namespace

// A fresh writer for each call, so handles start over and no layers carry across documents.
std::string write_dxf_text(const DxfDocument& document) { return Writer(document).write(); }

}  // namespace brennholt::exchange::detail
