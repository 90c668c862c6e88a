// The files CorelDRAW's side writes into the bridge folder, on any bytes: the first byte picks
// the file, the rest is its content. A waiting selection (pending.json) is taken by a peek,
// a transfer result (transfer_result.json) by its take. The quick JSON check accepts exactly
// what the JSON parser accepts; the answer is the record as the parser reads it, with its
// flag set, or one of the command's error texts.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "corel/bridge_folder.hpp"
#include "corel/corel_bridge.hpp"
#include "corel/detail/json_outline.hpp"
#include "corel/selection_intake.hpp"
#include "corel/transfer_commands.hpp"
#include "fuzz/fuzz_check.hpp"
#include "platform/tests/test_folder.hpp"

namespace brennholt::fuzz {
namespace {

struct BridgeFolder {
  testing::TestFolder home;
  testing::ScopedEnv local{"LOCALAPPDATA", home.path().c_str()};
  corel::CorelBridge bridge;
  std::filesystem::path folder = home.path() / "VELMORA" / "CorelBridge";
  BridgeFolder() { std::filesystem::create_directories(folder); }

  void write(std::string_view name, std::string_view text) const {
    std::ofstream(folder / name, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
  }
};

struct BridgeFile {
  std::string_view name;
  std::string_view flag;  // the key the answer sets to true in an object
  std::string_view cannot_read, json_error;
  std::expected<std::string, std::string> (*take)(const corel::CorelBridge&);
};

const BridgeFile kFiles[] = {
    {corel::kPendingFile, "pending", "cannot read Corel pending request: ", "Corel pending JSON error: ",
     [](const corel::CorelBridge& bridge) { return corel::corel_bridge_peek(bridge.identity); }},
    {corel::kTransferResultFile, "available", "cannot read Corel transfer result: ",
     "Corel transfer result JSON error: ",
     [](const corel::CorelBridge& bridge) {
       static const std::atomic<bool> legacy_import_running{false};
       return corel::corel_bridge_take_transfer_result(bridge, legacy_import_running);
     }},
};

void take(const BridgeFolder& bridge, const BridgeFile& file, std::string_view text) {
  const bool parser_accepts = nlohmann::json::accept(text);
  check(corel::detail::outline_json(text).has_value() == parser_accepts,
        "the quick check accepts what the parser accepts");

  bridge.write(file.name, text);
  auto answer = file.take(bridge.bridge);
  if (!answer) {
    check(starts_with_any(answer.error(), {file.cannot_read, file.json_error}), "a refusal is the command's own",
          answer.error());
    return;
  }
  check(parser_accepts, "only what the parser reads is passed on", text);
  nlohmann::json expected = nlohmann::json::parse(text);
  if (expected.is_object()) expected[std::string(file.flag)] = true;
  check(nlohmann::json::parse(*answer) == expected, "the answer is the record with its flag set", *answer);
}

}  // namespace
}  // namespace brennholt::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brennholt::fuzz;
  if (size == 0) return 0;
  static const BridgeFolder bridge;
  take(bridge, kFiles[data[0] % 2], as_text(data + 1, size - 1));
  return 0;
}
