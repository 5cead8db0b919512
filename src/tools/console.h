// What the console programs share: files of lines, words, and reporting failure. Texts are plain bytes, so a
// file's encoding passes through unchanged.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::tools {

// Runs a program's body and returns its exit code: 1, after a message on standard error, when it throws.
int RunTool(std::string_view name, const std::function<void()>& body);

// The lines without their LF or CR LF. Throws when the file can't be read.
std::vector<std::string> ReadLines(const std::string& path);
// Replaces the file only once all of the text is written. Throws on failure.
void WriteFile(const std::string& path, std::string_view text);

bool ContainsAny(std::string_view line, std::initializer_list<std::string_view> words);
std::string_view Trim(std::string_view text);
// Takes the next blank-separated word off the front of `cursor`; empty at the end.
std::string_view NextWord(std::string_view& cursor);
// Whether the line's first word is one of the keywords, in which case it is taken off.
bool TakeKeyword(std::string_view& line, std::initializer_list<std::string_view> keywords);
// The words before the first parameter or comment: the nodes of a .subckt line or of a call.
std::vector<std::string_view> TakePlainWords(std::string_view& cursor);

}  // namespace orvane::tools
