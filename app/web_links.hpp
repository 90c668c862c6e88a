#pragma once
// Opening the maker's pages in the user's browser: only the links on a fixed list.

#include <array>
#include <string_view>

#include "app/build_settings.hpp"
#include "app/command_answer.hpp"
#include "app/command_args.hpp"
#include "platform/url_opener.hpp"

namespace brennholt::app {

// Compared byte for byte: nothing is trimmed, decoded or folded first.
inline constexpr std::array<std::string_view, 5> kAllowedLinks{
    kSiteRootUrl, kSiteRootSlashUrl, kPricingUrl, kVideoChannelUrl, kMessengerGroupUrl};

bool is_allowed_link(std::string_view url);

CommandAnswer open_brennholt_url(const CommandArgs& args, const platform::UrlOpener& open_url);

}  // namespace brennholt::app
