#pragma once
// An engine's answer as the JSON text a command answers, or its error text unchanged.

#include <string>
#include <utility>

#include "frames/frame_work_budget.hpp"
#include "records/record_writer.hpp"

namespace brennholt::frames {

template <class T>
FrameResult<std::string> written_answer(FrameResult<T> answer) {
  if (!answer) return std::unexpected(std::move(answer.error()));
  return models::write_json(*answer);
}

}  // namespace brennholt::frames
