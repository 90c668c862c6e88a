/*
 * Polls a run folder and emits the newest SVG as a JSON event when its time or size differs from
 * the last one handled. Each pass lists the files, picks one, reads it, checks its encoding and
 * then sleeps until the next pass. The remembered key and the revision counter live on the
 * watching thread's stack, so the stop flag is the state shared for ending it.
 */
#include "engines/live_watcher.hpp"

#include <nlohmann/json.hpp>
#include <thread>

#include "engines/engine_output.hpp"

namespace brennholt::engines {
namespace {

bool is_svg_name(const std::filesystem::path& path) {
  const std::string extension = path.extension().string();
  // The extension includes its dot, so four characters means ".svg" or ".SVG"; ".svgz" has five
  // and is left out.
  if (extension.size() != 4) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(extension[1]) == 's' && lower(extension[2]) == 'v' && lower(extension[3]) == 'g';
}

struct DrawingKey {
  std::int64_t modified_ns;
  std::uint64_t size;
  bool operator==(const DrawingKey&) const = default;
};

}  // namespace

void collect_svg_files(const std::filesystem::path& folder, std::vector<platform::FolderFile>& files) {
  for (auto& file : platform::list_files_below(folder))
    if (is_svg_name(file.relative)) files.push_back(std::move(file));
}

std::optional<platform::FolderFile> newest_svg_file(const std::filesystem::path& folder) {
  std::vector<platform::FolderFile> files;
  collect_svg_files(folder, files);
  std::optional<platform::FolderFile> newest;
  for (auto& file : files)
    if (!newest || file.modified_ns >= newest->modified_ns) newest = std::move(file);
  return newest;
}

void watch_tivver_live_svg(LiveWatcherInputs inputs) {
  const auto started = std::chrono::steady_clock::now();
  std::uint64_t revision = 0;
  std::optional<DrawingKey> last_sent;
  const nlohmann::ordered_json batch_id =
      inputs.batch_id ? nlohmann::ordered_json(*inputs.batch_id) : nlohmann::ordered_json(nullptr);
  while (!inputs.stop->load()) {
    if (auto newest = newest_svg_file(inputs.run_folder)) {
      const DrawingKey key{newest->modified_ns, newest->size};
      // An empty last_sent differs from every key, so the first drawing is sent. The key comes
      // from the listing made before the read, so a write in between that changes time or size
      // leads to another send.
      if (key != last_sent) {
        // A half-written drawing may not be valid UTF-8 yet: it is tried again next pass.
        auto text = platform::read_file_below(inputs.run_folder, newest->relative);
        if (text && is_valid_utf8(*text)) {
          const auto elapsed =
              std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
          nlohmann::ordered_json payload;
          payload["batchId"] = batch_id;
          payload["runId"] = inputs.run_id;
          payload["svg"] = std::move(*text);
          payload["elapsedMs"] = static_cast<std::uint64_t>(elapsed.count());
          payload["revision"] = ++revision;
          nlohmann::ordered_json event;
          event["event"] = kLiveSvgEvent;
          event["payload"] = std::move(payload);
          try {
            inputs.events.emit_text(event.dump());
          } catch (const std::exception&) {
            // A drawing that cannot be sent only skips this pass.
          }
          // Reached only with readable, valid text; otherwise the old key stays and the same file
          // is tried again.
          last_sent = key;
        }
      }
    }
    // The pause, cut short by the stop flag.
    const auto resume = std::chrono::steady_clock::now() + kLiveWatchPeriod;
    // Sleeping in 10 ms slices lets a stop request end the pause early instead of after the full
    // period.
    while (!inputs.stop->load() && std::chrono::steady_clock::now() < resume)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace brennholt::engines
