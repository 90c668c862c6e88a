/*
 * Copies text to several stream buffers and stores none of it. The constructor collects the
 * destinations in the order in which they will be written and then installs the buffer; after
 * that, single characters arrive through `overflow` and longer text through `xsputn`.
 */
#include "rectangle/opttools/compose_stream.hpp"

#include <iostream>

namespace opttools {

ComposeStream::ComposeBuffer::int_type ComposeStream::ComposeBuffer::overflow(int_type character)
{
    // With eof there is no character to write, and returning eof itself would report a failure.
    if (traits_type::eq_int_type(character, traits_type::eof()))
        return traits_type::not_eof(character);
    for (std::streambuf* destination : destinations_)
        destination->sputc(traits_type::to_char_type(character));
    return character;
}

std::streamsize ComposeStream::ComposeBuffer::xsputn(const char* text, std::streamsize count)
{
    for (std::streambuf* destination : destinations_)
        destination->sputn(text, count);
    return count;
}

ComposeStream::ComposeStream(bool to_stdout, bool to_stderr, const std::string& file_path,
                             const std::vector<std::ostream*>& streams)
    : std::ostream(nullptr)
{
    // The buffer has no storage of its own, so earlier text of a destination must go out first.
    for (std::ostream* stream : streams) {
        stream->flush();
        buffer_.add_destination(stream->rdbuf());
    }
    if (to_stdout) {
        std::cout.flush();
        buffer_.add_destination(std::cout.rdbuf());
    }
    if (to_stderr) {
        std::cerr.flush();
        buffer_.add_destination(std::cerr.rdbuf());
    }
    if (!file_path.empty()) {
        file_.open(file_path, std::ios::out | std::ios::trunc);
        if (file_.is_open())
            buffer_.add_destination(file_.rdbuf());
    }
    // The base is constructed before `buffer_`, hence with a null buffer and badbit set; this call
    // also clears that state.
    rdbuf(&buffer_);
}

}  // namespace opttools
