/*
 * Checks that one stream copies everything written to it into string streams or a file, in order,
 * and that a file that cannot be opened is left out without failing the stream. The streams whose
 * output is read back live in inner blocks, so they are destroyed before the result is compared.
 */
#include "rectangle/opttools/compose_stream.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace opttools {
namespace {

TEST(OpttoolsComposeStream, EveryDestinationGetsTheSameCharactersInOrder)
{
    std::ostringstream first;
    std::ostringstream second;
    first << "earlier ";
    {
        ComposeStream stream(false, false, "", {&first, &second});
        stream << "Bins " << 3 << ' ';
        // Formatted output, `put` and `write` reach the stream by different calls, so they are
        // mixed here to check their order.
        stream.put('x');
        stream.write("yz", 2);
        stream << std::endl;
    }
    EXPECT_EQ(first.str(), "earlier Bins 3 xyz\n");
    EXPECT_EQ(second.str(), "Bins 3 xyz\n");
}

TEST(OpttoolsComposeStream, WritesAFileAndSkipsOneThatCannotBeOpened)
{
    const auto folder = std::filesystem::temp_directory_path() / "opttools_compose_stream_test";
    std::filesystem::create_directories(folder);
    const auto path = folder / "messages.txt";
    {
        std::ofstream old(path);
        old << "old content that must be replaced";
    }
    {
        ComposeStream stream(false, false, path.string(), {});
        EXPECT_EQ(stream.number_of_destinations(), 1u);
        stream << "new" << std::endl;
    }
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "new\n");

    // The folder `missing` is never created, and opening a file does not create its parent
    // folders.
    ComposeStream unwritable(false, false, (folder / "missing" / "messages.txt").string(), {});
    EXPECT_EQ(unwritable.number_of_destinations(), 0u);
    unwritable << "lost" << std::endl;
    EXPECT_TRUE(unwritable.good());

    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace opttools
