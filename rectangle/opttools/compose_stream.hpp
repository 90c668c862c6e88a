#pragma once

#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace opttools {

// Message stream of one algorithm: every character goes at once to each chosen destination
// (extra streams, standard output, standard error, a file), in that order.
class ComposeStream : public std::ostream {
public:
    class ComposeBuffer : public std::streambuf {
    public:
        void add_destination(std::streambuf* destination) { destinations_.push_back(destination); }
        std::size_t number_of_destinations() const { return destinations_.size(); }

    protected:
        int_type overflow(int_type character) override;
        std::streamsize xsputn(const char* text, std::streamsize count) override;

    private:
        std::vector<std::streambuf*> destinations_;
    };

    // A file that cannot be opened is left out without an error.
    ComposeStream(bool to_stdout, bool to_stderr, const std::string& file_path,
                  const std::vector<std::ostream*>& streams);
    ComposeStream(const ComposeStream&) = delete;
    ComposeStream& operator=(const ComposeStream&) = delete;
    ~ComposeStream() override = default;

    std::size_t number_of_destinations() const { return buffer_.number_of_destinations(); }

private:
    ComposeBuffer buffer_;
    std::ofstream file_;
};

}  // namespace opttools
