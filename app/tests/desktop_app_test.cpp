/*
 * Builds the application context through the helper that gives the builder a big stack and turns
 * an exception into an error text.
 */
#include "app/desktop_app.hpp"

#include <pthread.h>

#include <gtest/gtest.h>

namespace brennholt::app {
namespace {

TEST(DesktopApp, TheContextIsBuiltOnAnEightMebibyteStack) {
  std::size_t stack = 0;
  // The size is asked for inside the builder, because pthread_self() must name the thread that the
  // builder runs on, not the test's own.
  auto built = build_context_on_big_stack([&] {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    return build_app_context();
  });
  ASSERT_TRUE(built) << built.error();
  EXPECT_GE(stack, kContextThreadStack);
  EXPECT_NE(built->assets.find("index.html"), nullptr);
  EXPECT_NE(built->assets.find("host.js"), nullptr);
}

TEST(DesktopApp, AFailingContextIsReported) {
  auto failed = build_context_on_big_stack([]() -> AppContext { throw std::runtime_error("no pages"); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "the generated application context panicked during creation: no pages");
}

}  // namespace
}  // namespace brennholt::app
