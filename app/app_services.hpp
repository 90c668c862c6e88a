#pragma once
// What commands receive from the application besides their arguments.

#include "app/native_state.hpp"
#include "platform/event_hub.hpp"
#include "platform/task_pool.hpp"
#include "platform/url_opener.hpp"

namespace brennholt::app {

struct AppServices {
  NativeState& native_state;
  platform::EventHub& events;  // the application handle: events to every page
  platform::TaskPool& tasks;
  platform::UrlOpener open_url;
};

}  // namespace brennholt::app
