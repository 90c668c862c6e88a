#pragma once

#include "rectangle/opttools/compose_stream.hpp"
#include "rectangle/opttools/logger.hpp"
#include "rectangle/opttools/timer.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace opttools {

// Base of every algorithm's parameters: when to stop and where messages go.
class Parameters {
public:
    Parameters() = default;
    Parameters(const Parameters&) = default;
    Parameters(Parameters&&) = default;
    Parameters& operator=(const Parameters&) = default;
    Parameters& operator=(Parameters&&) = default;
    virtual ~Parameters() = default;

    // Width of the label column of `format`.
    virtual int format_width() const { return 22; }
    virtual void format(std::ostream& os) const;
    virtual nlohmann::json to_json() const;

    // The message stream of one formatter, owned by the caller. Never standard error.
    std::unique_ptr<ComposeStream> create_stream() const;

    Timer timer;
    // The formatters record parameters, intermediary outputs and the final output as JSON.
    bool json_output = false;
    // 0: no messages; the formatters and reports add detail at 1, 2 and 3.
    std::int32_t verbosity_level = 1;
    bool messages_to_stdout = true;
    std::string messages_path;
    std::vector<std::ostream*> messages_streams;  // not owned
    std::shared_ptr<Logger> logger;
    std::string log_path;
    bool log_to_stderr = false;
};

}  // namespace opttools
