/*
 * Checks the text and JSON forms of the parameters, what a copy shares with its source, and which
 * destinations the message stream gets from the settings. Both forms are compared as whole
 * strings, so a change of label, padding, key or key order shows up here.
 */
#include "rectangle/opttools/parameters.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace opttools {
namespace {

TEST(OpttoolsParameters, DefaultTextForm)
{
    std::ostringstream os;
    Parameters{}.format(os);
    // Labels, indentation included, are padded to 22 characters before the value. Booleans print
    // as 0 or 1, and an empty path leaves its padded label with nothing after it.
    EXPECT_EQ(os.str(),
              "Time limit:           inf\n"
              "Messages\n"
              "    Verbosity level:  1\n"
              "    Standard output:  1\n"
              "    File path:        \n"
              "    # streams:        0\n"
              "Logger\n"
              "    Has logger:       0\n"
              "    Standard error:   0\n"
              "    File path:        \n");
}

TEST(OpttoolsParameters, JsonFormWritesAnInfiniteLimitAsNull)
{
    Parameters parameters;
    parameters.verbosity_level = 0;
    parameters.messages_path = "log/messages.txt";
    std::ostringstream extra;
    // The same stream is listed twice: the expected 2 counts entries, not distinct streams.
    parameters.messages_streams = {&extra, &extra};

    // The verbosity level is expected twice, inside `Messages` and at the top level.
    EXPECT_EQ(parameters.to_json().dump(),
              R"({"Logger":{"FilePath":"","HasLogger":false,"StardardError":false},)"
              R"("Messages":{"FilePath":"log/messages.txt","NumberOfStreams":2,"StandardOutput":true,)"
              R"("VerbosityLevel":0},"TimeLimit":null,"VerbosityLevel":0})");

    parameters.timer.time_limit = 2.5;
    EXPECT_EQ(parameters.to_json()["TimeLimit"], 2.5);
}

TEST(OpttoolsParameters, CopiesShareTheLoggerAndTheTimer)
{
    struct NullLogger : Logger {
        void log(std::string_view) override {}
    };
    Parameters parameters;
    parameters.logger = std::make_shared<NullLogger>();
    parameters.timer.time_limit = 7.0;

    const Parameters copy = parameters;
    // Comparing shared pointers compares addresses, so this holds only if the copy points to the
    // same logger object.
    EXPECT_EQ(copy.logger, parameters.logger);
    EXPECT_EQ(copy.timer.time_limit, 7.0);
    EXPECT_EQ(copy.timer.start, parameters.timer.start);

    std::ostringstream os;
    copy.format(os);
    EXPECT_NE(os.str().find("    Has logger:       1\n"), std::string::npos);
}

TEST(OpttoolsParameters, MessageStreamFollowsTheSettings)
{
    std::ostringstream extra;
    Parameters parameters;
    // With standard output off and the path left at its empty default, `extra` is the one
    // destination.
    parameters.messages_to_stdout = false;
    parameters.messages_streams = {&extra};

    auto stream = parameters.create_stream();
    ASSERT_EQ(stream->number_of_destinations(), 1u);
    *stream << "TS q 64" << std::endl;
    EXPECT_EQ(extra.str(), "TS q 64\n");

    // With the last destination gone, the new stream must still accept text and stay good.
    parameters.messages_streams.clear();
    auto silent = parameters.create_stream();
    EXPECT_EQ(silent->number_of_destinations(), 0u);
    *silent << "nothing" << std::endl;
    EXPECT_TRUE(silent->good());
}

}  // namespace
}  // namespace opttools
