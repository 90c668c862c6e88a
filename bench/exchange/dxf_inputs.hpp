#pragma once
// DXF files for the import benchmarks, written as a CAD program would write them.

#include <string>

namespace brennholt::bench {

// 2,000 closed letter outlines of straight edges (1,950 L shapes and 50 plates), 11,900 edges.
std::string letter_outlines_dxf();

// 2,000 open LWPOLYLINEs of 300 vertices (600,000 vertices), about 15.9 MB.
std::string open_polylines_dxf();

// One block holding a CIRCLE of radius 5,000,000 mm, inserted 2,048 times: a file of a few
// hundred kilobytes whose curves would sample to several gigabytes.
std::string block_circles_dxf();

}  // namespace brennholt::bench
