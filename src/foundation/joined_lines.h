// The statements of a text in which a line that starts with "+" continues the one before.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// By the first character that is not blank: one of ";*$#", one of ".,", and "+".
bool IsCommentLine(std::string_view line);
bool IsDotCommandLine(std::string_view line);
bool IsContinuationLine(std::string_view line);

// The first statement of a text as one line, up to its first ";". Unlike ReadJoinedLine, it keeps the spacing.
std::string JoinContinuationLines(std::string_view text);

// The statement at the cursor as one line, without its ";" comments and with tabs turned into blanks.
std::string ReadJoinedLine(std::string_view& cursor);

}  // namespace orvane
