// The Windows streams' own rule for the console: a message that does not
// convert to the console's text is lost, and lost output is an output error
// like a failed write, with its reason.
#include <gtest/gtest.h>

#include <string>

#include "console/backend.h"

namespace {

TEST(ShowOnConsole, AMessageThatIsNotGb2312IsAnOutputError)
{
    // A lead byte cut off: no console could be shown it.  The conversion
    // fails before anything is written, so no console is needed here.
    EXPECT_FALSE(show_on_console("\xC7", 1));
    // The system's words for it, which differ between Windows and wine; a
    // reason all the same, with no line end of its own.
    const std::string reason = output_error_reason();
    EXPECT_NE(reason, "");
    EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << reason;
}

TEST(ShowOnConsole, AnEmptyMessageIsNoError)
{
    EXPECT_TRUE(show_on_console("", 0));
}

}  // namespace
