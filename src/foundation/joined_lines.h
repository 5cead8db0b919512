// The statements of a text in which a line that starts with "+" continues the one before.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// The statement at the cursor as one line, without its ";" comments and with tabs turned into blanks.
std::string ReadJoinedLine(std::string_view& cursor);

}  // namespace orvane
