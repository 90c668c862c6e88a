#pragma once
// DXF files for the import benchmarks, written as a CAD program would write them.

#include <string>

namespace brennholt::bench {

// 2,000 closed letter outlines of straight edges (1,950 L shapes and 50 plates), 11,900 edges.
std::string letter_outlines_dxf();

// 2,000 open LWPOLYLINEs of 300 vertices (600,000 vertices), about 15.9 MB.
std::string open_polylines_dxf();

// One block holding a CIRCLE of radius 5,000,000 mm, inserted 12,000 times: a file of under a
// megabyte whose curves would sample to several gigabytes.
std::string block_circles_dxf();

// A lettering flattened to 12,000 LINEs (60 letters, each an outline of 120 lines around a
// counter of 80), written in drawing order as drawing programs write it; with `one_more`, a
// 12,001st LINE beside it.
std::string lettering_lines_dxf(bool one_more = false);

// One block holding a SPLINE of 100,000 control points, inserted 12,000 times: copies that would
// hold 38 GB.
std::string block_spline_copies_dxf();

}  // namespace brennholt::bench
