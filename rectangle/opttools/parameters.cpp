/*
 * Reports the common parameters as aligned text and as JSON, and turns the message settings into a
 * stream. Both reports show the logger and log settings, but the stream is built from the message
 * settings alone.
 */
#include "rectangle/opttools/parameters.hpp"

#include "rectangle/opttools/report_label.hpp"

namespace opttools {

void Parameters::format(std::ostream& os) const
{
    // Virtual, so a derived class that widens the column also shifts the values printed here.
    const int width = format_width();
    write_label(os, "Time limit: ", width);
    os << timer.time_limit << std::endl;
    os << "Messages" << std::endl;
    write_label(os, "    Verbosity level: ", width);
    os << verbosity_level << std::endl;
    write_label(os, "    Standard output: ", width);
    os << (messages_to_stdout ? 1 : 0) << std::endl;
    write_label(os, "    File path: ", width);
    os << messages_path << std::endl;
    write_label(os, "    # streams: ", width);
    os << messages_streams.size() << std::endl;
    os << "Logger" << std::endl;
    write_label(os, "    Has logger: ", width);
    os << (logger ? 1 : 0) << std::endl;
    write_label(os, "    Standard error: ", width);
    os << (log_to_stderr ? 1 : 0) << std::endl;
    write_label(os, "    File path: ", width);
    os << log_path << std::endl;
}

nlohmann::json Parameters::to_json() const
{
    // The verbosity level appears twice, at the top and under "Messages".
    return nlohmann::json{
        {"TimeLimit", timer.time_limit},
        {"VerbosityLevel", verbosity_level},
        {"Messages",
         {{"VerbosityLevel", verbosity_level},
          {"StandardOutput", messages_to_stdout},
          {"FilePath", messages_path},
          {"NumberOfStreams", messages_streams.size()}}},
        // "StardardError" is the key the output format has always used.
        {"Logger", {{"HasLogger", logger != nullptr}, {"StardardError", log_to_stderr}, {"FilePath", log_path}}},
    };
}

std::unique_ptr<ComposeStream> Parameters::create_stream() const
{
    // The new stream keeps pointers to the buffers of `messages_streams`, so those streams must
    // outlive it. Each call also opens a non-empty `messages_path` anew and empties that file.
    return std::make_unique<ComposeStream>(messages_to_stdout, false, messages_path, messages_streams);
}

}  // namespace opttools
