#pragma once
// PRE-FILL engine requests of the benchmarks, built as the workbench builds them: a lettering
// sheet at 0.5 mm per pixel with a 2 mm gap, big letters with counters (A, B, D, O, 100 to
// 160 mm high) as hosts and the rest dots (3 to 8 mm) and small letters (10 to 25 mm).

#include "records/prefill_records.hpp"

namespace brennholt::bench {

models::prefill_engine::Request lettering_prefill_request(int parts, int hosts, bool fast_mode);

}  // namespace brennholt::bench
