/*
 * Pins down both halves of the link command: the list check takes the listed strings and refuses
 * near misses, and an opener's failure reaches the caller behind a fixed prefix. No browser
 * starts, because the command takes its opener as an argument.
 */
#include "app/web_links.hpp"

#include <gtest/gtest.h>

namespace brennholt::app {
namespace {

TEST(WebLinks, OnlyExactEntriesAreAllowed) {
  const std::string site(kSiteRootUrl), video(kVideoChannelUrl), group(kMessengerGroupUrl);
  for (std::string_view allowed : kAllowedLinks) EXPECT_TRUE(is_allowed_link(allowed)) << allowed;
  EXPECT_TRUE(site.starts_with("https://"));
  EXPECT_EQ(std::string(kPricingUrl), site + "/#pricing");
  const std::string refused[] = {
      site + "/index.html", "http://" + site.substr(8), site + "?a=1", site + "//", video + "/",
      " " + video, group + " ", "", site.substr(0, site.size() - 1),
  };
  for (const std::string& url : refused) EXPECT_FALSE(is_allowed_link(url)) << url;
  std::string upper = group;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_FALSE(is_allowed_link(upper));
}

TEST(WebLinks, AFailedStartIsReported) {
  auto args = CommandArgs::parse("open_brennholt_url", nlohmann::json{{"url", std::string(kVideoChannelUrl)}}.dump());
  platform::UrlOpener failing = [](const std::string&) -> std::expected<void, std::string> {
    return std::unexpected(std::string("No such file or directory"));
  };
  EXPECT_EQ(open_brennholt_url(*args, failing),
            std::unexpected(std::string("cannot open Brennholt website: No such file or directory")));
}

}  // namespace
}  // namespace brennholt::app
