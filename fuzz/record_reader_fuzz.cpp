// The strict record reader on any bytes. The first byte picks the record (kinds of every sort:
// points in both forms, lists, optionals, enumerations by name, tagged records, values held
// unread), the rest is the JSON text. Every input gives a record or the reader's error text;
// every record written and read back gives the same text again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "records/cluster_variant_records.hpp"
#include "records/corel_bridge_records.hpp"
#include "records/frame_records.hpp"
#include "records/prefill_records.hpp"
#include "records/raster_service_records.hpp"
#include "records/record_reader.hpp"
#include "records/record_writer.hpp"
#include "records/run_and_file_records.hpp"
#include "records/tube_records.hpp"

namespace brennholt::fuzz {
namespace {

using namespace models;

template <class R>
void read_and_rewrite(std::string_view text) {
  auto record = read_record<R>(text);
  if (!record) {
    check(!record.error().empty(), "a refusal says why");
    return;
  }
  const std::string written = write_record(*record);
  auto again = read_record<R>(written);
  check(again.has_value(), "what the writer wrote reads back", written + "\n" + (again ? "" : again.error()));
  check(write_record(*again) == written, "what reads back writes the same text", written);
}

using Reader = void (*)(std::string_view);
constexpr Reader kReaders[] = {
    read_and_rewrite<tube_pack::Request>,
    read_and_rewrite<prefill_plan::Request>,
    read_and_rewrite<prefill_scan::Request>,
    read_and_rewrite<LibraryRequest>,
    read_and_rewrite<PatternPair>,
    read_and_rewrite<StrictPoint>,
    read_and_rewrite<frame_fit::Request>,
    read_and_rewrite<frame_braces::Request>,
    read_and_rewrite<frame_traces::Request>,
    read_and_rewrite<ImportRequest>,
    read_and_rewrite<CorelBridgeTransferRequest>,
    read_and_rewrite<cluster_variants::Request>,
};
constexpr std::size_t kReaderCount = sizeof(kReaders) / sizeof(kReaders[0]);

template <class R>
std::string outcome(std::string_view text) {
  auto record = read_record<R>(text);
  return record ? std::string("ok") : record.error();
}

// Inputs whose texts the reader must give exactly, checked once at start-up.
void check_named_refusals() {
  const std::string tube_rest = R"("lengths": [1], "kerf": 3, "trim": 5, "remnants": [], "minRemnant": 0)";
  const struct {
    std::string got;
    std::string_view expected;
  } cases[] = {
      // nesting of 10,000 levels
      {outcome<LibraryRequest>(R"({"method": "put", "entry": )" + std::string(10'000, '[') +
                               std::string(10'000, ']') + "}"),
       "JSON nested deeper than 128 levels"},
      // an integer beyond 64 bits
      {outcome<prefill_plan::Request>(
           R"({"mode": "candidates", "records": [{"area": 1, "w": 2, "materialPx": 18446744073709551616}]})"),
       "invalid value: integer `18446744073709551616`, expected u64"},
      // invalid UTF-8
      {outcome<LibraryRequest>("{\"method\": \"g\xC3\x28t\"}"),
       "parse error at line 1, column 15: syntax error while parsing value - invalid string: ill-formed UTF-8 "
       "byte; last read: '\"g\xC3\x28'"},
      // a repeated key counts with its last value
      {outcome<tube_pack::Request>("{\"stock\": 6000, " + tube_rest + ", \"stock\": \"x\"}"),
       "invalid type: string \"x\", expected f64"},
      // truncated input
      {outcome<tube_pack::Request>("{\"stock\": 6000, \"leng"),
       "parse error at line 1, column 22: syntax error while parsing object key - invalid string: missing "
       "closing quote; last read: '\"leng'; expected string literal"},
  };
  for (const auto& c : cases) check(c.got == c.expected, "a named refusal gives the reader's text", c.got);
}

}  // namespace
}  // namespace brennholt::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  brennholt::fuzz::check_named_refusals();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brennholt::fuzz;
  if (size == 0) return 0;
  kReaders[data[0] % kReaderCount](as_text(data + 1, size - 1));
  return 0;
}
