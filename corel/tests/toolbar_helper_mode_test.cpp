/*
 * Checks when the program's arguments select the toolbar helper, which id lists it refuses, and
 * how install_toolbar_files packs its result into one 32-bit code. No value means that the
 * arguments did not ask for the helper, while a refusal is an exit code of its own.
 */
#include "corel/toolbar_helper_mode.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace brennholt::corel {
namespace {

const std::string kA(64, 'a'), kB(64, '0');

TEST(ToolbarHelperMode, OnlyTheFirstArgumentExactlySelectsIt) {
  using Args = std::vector<std::string>;
  EXPECT_EQ(toolbar_helper_exit_code(Args{}, true), std::nullopt);
  EXPECT_EQ(toolbar_helper_exit_code(Args{"x", "--bh-install-corel-toolbar", kA}, true), std::nullopt);
  EXPECT_EQ(toolbar_helper_exit_code(Args{"--BH-install-corel-toolbar", kA}, true), std::nullopt);
  EXPECT_NE(toolbar_helper_exit_code(Args{"--bh-install-corel-toolbar", kA}, true), std::nullopt);
}

TEST(ToolbarHelperMode, RefusesABadListOrAnUnelevatedProcess) {
  struct Case {
    std::vector<std::string> ids;
    bool elevated;
    bool refused;
  };
  std::string upper = kA;
  upper[3] = 'A';
  // An accepted id has 64 characters, so 63 and 65 fail, as does a single upper-case letter. A
  // repeated id or a process that is not elevated is refused as well.
  const Case cases[] = {
      {{}, true, true},
      {std::vector<std::string>(8, kA), true, true},
      {{kA, kB, "1", "2", "3", "4", "5"}, true, true},
      {{upper}, true, true},
      {{kA, kA}, true, true},
      {{kA.substr(1)}, true, true},
      {{kA + "0"}, true, true},
      {{kA}, false, true},
      {{kA, kB}, true, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--bh-install-corel-toolbar"};
    args.insert(args.end(), c.ids.begin(), c.ids.end());
    const auto code = toolbar_helper_exit_code(args, c.elevated);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code == static_cast<std::uint32_t>(kHelperRefused), c.refused) << c.ids.size();
  }
}

TEST(ToolbarHelperMode, PacksOneStatePerTarget) {
  std::vector<std::string> ids{kA, kB};
  // The top four bits hold 4 and each target has four bits, the first id lowest: two targets in
  // state 1 give a low byte of 0x11.
  const std::uint32_t code = install_toolbar_files(ids);
  EXPECT_EQ(code >> 28, 0x4u);
  EXPECT_EQ(code & 0xF, 1u);  // not found: no installation discovered
  EXPECT_EQ((code >> 4) & 0xF, 1u);
}

}  // namespace
}  // namespace brennholt::corel
