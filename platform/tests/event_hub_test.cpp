/*
 * Checks the JSON text the hub queues for its subscribers, and that it drops those released or too
 * far behind. Polling with next(0ms) never waits, so emitting and reading share one thread.
 */
#include "platform/event_hub.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace brennholt::platform {
namespace {

using namespace std::chrono_literals;

TEST(EventHub, EverySubscriberReceivesEventsInOrder) {
  EventHub hub;
  auto a = hub.subscribe();
  auto b = hub.subscribe();
  // JSON has no NaN, so the progress has to arrive as null.
  hub.emit("native-pattern-progress", {{"phase", "x"}, {"progress", std::nan("")}});
  hub.emit("second", nullptr);
  for (auto* s : {&a, &b}) {
    EXPECT_EQ((*s)->next(0ms), R"({"event":"native-pattern-progress","payload":{"phase":"x","progress":null}})");
    EXPECT_EQ((*s)->next(0ms), R"({"event":"second","payload":null})");
    EXPECT_EQ((*s)->next(0ms), std::nullopt);
  }
}

TEST(EventHub, GoneAndOverfullSubscribersAreDropped) {
  EventHub hub;
  auto kept = hub.subscribe();
  hub.subscribe();  // released at once
  EXPECT_EQ(hub.subscriber_count(), 1u);

  // One text fits the bound and two exceed it: with a bound of 100, each is 51 bytes and both are
  // 102.
  const std::string big(EventHub::kMaxPendingBytes / 2 + 1, 'x');
  hub.emit_text(big);
  hub.emit_text(big);  // never read: the page is dropped rather than memory growing
  EXPECT_TRUE(kept->closed());
  EXPECT_EQ(kept->next(0ms), std::nullopt);
  // The count is read after one more emit, so the test does not require the overflow itself to
  // lower it.
  hub.emit("after", 1);
  EXPECT_EQ(hub.subscriber_count(), 0u);
}

TEST(EventHub, InvalidTextStillSends) {
  EventHub hub;
  auto s = hub.subscribe();
  hub.emit("e", std::string("bad \xff byte"));
  auto text = s->next(0ms);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("bad "), std::string::npos);
}

}  // namespace
}  // namespace brennholt::platform
