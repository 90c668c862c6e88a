#include "exchange/file_save.hpp"

#include <nlohmann/json.hpp>

namespace brennholt::exchange {

std::expected<SaveResult, std::string> save_export(std::string_view bytes, const SaveTarget& target,
                                                   const platform::SaveFile& save) {
  auto saved = save({target.dialog, bytes});
  if (saved) return *saved;
  const bool written = saved.error().stage == platform::SaveFailure::Stage::write;
  return std::unexpected(std::string(written ? target.write_failure : target.resolve_failure) +
                         saved.error().message);
}

std::string save_result_json(const SaveResult& result) {
  const nlohmann::ordered_json answer = {{"saved", result.saved}, {"path", result.path}};
  return answer.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace brennholt::exchange
