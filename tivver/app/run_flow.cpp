#include "tivver/app/run_flow.hpp"

#include "tivver/io/instance_json.hpp"
#include "tivver/util/utf8.hpp"

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace tivver {
namespace {

constexpr char kReadError[] = "could not read input file";
constexpr char kParseError[] = "could not parse instance from input file";

}  // namespace

std::expected<std::string, Error> read_input_text(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(make_error(kReadError, std::strerror(errno)));
  std::string text;
  std::array<char, 1 << 16> buffer{};
  for (;;) {
    const auto got = read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      const int read_errno = errno;
      close(fd);
      return std::unexpected(make_error(kReadError, std::strerror(read_errno)));
    }
    if (got == 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  close(fd);
  if (!is_valid_utf8(text)) {
    return std::unexpected(make_error(kReadError, "the file is not valid UTF-8"));
  }
  return text;
}

std::expected<InputDocument, Error> read_input_document(std::string_view text) {
  if (auto output = read_ext_output(text)) {
    return InputDocument{std::move(output->instance), std::move(output->solution)};
  }
  auto instance = read_ext_instance(text);
  if (!instance) return std::unexpected(make_error(kParseError, std::move(instance.error())));
  return InputDocument{std::move(*instance), std::nullopt};
}

std::expected<void, Error> run_flow(const EngineConfig&, const MainCli& cli, Xoshiro256PlusPlus&,
                                    const BuildProfile&) {
  auto text = read_input_text(cli.input);
  if (!text) return std::unexpected(std::move(text.error()));
  auto document = read_input_document(*text);
  if (!document) return std::unexpected(std::move(document.error()));
  // Import, optimisation and the output files join here; until then a run ends after
  // reading its input, without claiming a result.
  return std::unexpected(
      Error{"this engine build cannot optimise yet: instance import and the "
            "optimiser are not part of it",
            {}});
}

}  // namespace tivver
