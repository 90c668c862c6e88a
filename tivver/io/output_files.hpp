#pragma once
// Where a run leaves its results, below its working folder, and the two writers every result
// file goes through. Files are written in place (the desktop program's watcher may see one
// half-written); the final JSON document streams straight into its file.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "tivver/io/ext_solution.hpp"
#include "tivver/io/svg/svg_document.hpp"
#include "tivver/util/error.hpp"
#include "tivver/util/log_level.hpp"

namespace tivver {

inline constexpr char kOutputFolder[] = "output";
inline constexpr char kLiveFolder[] = "data/live";
inline constexpr char kLiveFileName[] = ".live_solution.svg";
// The longest name whose final files ("final_" name ".json") still fit a file-name component.
inline constexpr std::size_t kMaxRunNameBytes = 255 - std::string_view("final_.json").size();

// The run name (the instance's name) becomes part of file names: it must be one plain
// file-name component. Refuses an empty name, "." and "..", separators, NUL and names too
// long for a file name.
std::expected<void, Error> check_run_name(std::string_view name);

// "{output}/final_{name}.json", "{output}/final_{name}.svg", "{output}/sols_{name}".
std::filesystem::path final_json_path(const std::filesystem::path& output_folder,
                                      std::string_view name);
std::filesystem::path final_svg_path(const std::filesystem::path& output_folder,
                                     std::string_view name);
std::filesystem::path intermediate_folder(const std::filesystem::path& output_folder,
                                          std::string_view name);

// Creates or truncates the file (its folder must exist) and streams the document into it.
// Logs "[IO] json exported to file://" and the canonical path when information lines pass.
std::expected<void, Error> write_json_file(const ExtSPOutput& output,
                                           const std::filesystem::path& path);

// Creates the parent folders, then creates or truncates the file and writes the document's
// text. Logs "[IO] svg exported to file://" and the canonical path when `message_level` is
// information or more severe and information lines pass.
std::expected<void, Error> write_svg_file(const svg::SvgElement& document,
                                          const std::filesystem::path& path,
                                          LogLevel message_level);

}  // namespace tivver
