#pragma once
// The live-drawing watcher of a live irregular-nesting run: a thread that looks through the
// run folder every 140 ms and sends the newest drawing to the pages whenever it changed.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/event_hub.hpp"
#include "platform/private_folder.hpp"

namespace brennholt::engines {

inline constexpr std::string_view kLiveSvgEvent = "velmora-tivver-live-svg";
inline constexpr std::chrono::milliseconds kLiveWatchPeriod{140};

struct LiveWatcherInputs {
  platform::EventHub& events;
  std::filesystem::path run_folder;
  std::string run_id;
  std::optional<std::string> batch_id;
  std::shared_ptr<std::atomic<bool>> stop;
};

// Appends every drawing below `folder` (extension "svg" in any case; links not followed).
void collect_svg_files(const std::filesystem::path& folder, std::vector<platform::FolderFile>& files);
// The most recently modified drawing below `folder`; among equal times the one found later.
std::optional<platform::FolderFile> newest_svg_file(const std::filesystem::path& folder);

// The thread body; ends within one pass of its stop flag being set.
void watch_tivver_live_svg(LiveWatcherInputs inputs);

}  // namespace brennholt::engines
