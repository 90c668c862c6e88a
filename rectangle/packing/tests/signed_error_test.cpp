/*
 * Checks what a catcher sees of the throwing helpers: a standard exception whose what() joins
 * signature and text with ": ", and, through a cast to SignedError, the text alone.
 */
#include "rectangle/packing/signed_error.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace packing {
namespace {

void refuse(bool with_text)
{
    // GCC puts the enclosing function's full signature here, so the strings expected below depend
    // on this function's namespace, name and parameter list.
    throw_invalid_argument(__PRETTY_FUNCTION__, with_text ? "bin 'x' must be > 0; x: 0." : "");
}

TEST(PackingSignedError, MessageIsTheSignatureThenTheText)
{
    try {
        refuse(true);
        FAIL();
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(std::string(error.what()), "void packing::{anonymous}::refuse(bool): bin 'x' must be > 0; x: 0.");
        EXPECT_EQ(dynamic_cast<const SignedError&>(error).text(), "bin 'x' must be > 0; x: 0.");
    }
    try {
        refuse(false);
        FAIL();
    } catch (const std::invalid_argument& error) {
        // An empty text drops the separator too.
        EXPECT_EQ(std::string(error.what()), "void packing::{anonymous}::refuse(bool)");
        EXPECT_EQ(dynamic_cast<const SignedError&>(error).text(), "");
    }
    EXPECT_THROW(throw_logic_error("f()", "broken"), std::logic_error);
    EXPECT_THROW(throw_runtime_error("f()", "impossible"), std::runtime_error);
}

}  // namespace
}  // namespace packing
