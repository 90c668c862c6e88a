#pragma once
// Publishing a file whole or not at all: write a unique temporary file beside it, flush it
// to disk, then rename it over the final name. Readers and a second running program never
// see a half-written file.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace brennholt::platform {

struct AtomicWriteError {
  enum class Stage { write, publish } stage;
  std::string message;  // the system's text
};

// `temp_stem` names the temporary file ("ui_settings.tmp" gives "ui_settings.tmp.XXXXXX").
std::expected<void, AtomicWriteError> write_file_atomically(const std::filesystem::path& path,
                                                            std::string_view bytes,
                                                            std::string_view temp_stem);

}  // namespace brennholt::platform
