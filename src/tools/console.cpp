/*
 * Gives line-oriented command-line programs their file access, failure reporting and word
 * splitting. File failures travel as exceptions up to RunTool, which turns them into a message and
 * an exit code. The word functions return views into the caller's text and move a cursor along it,
 * so that text must outlive the words.
 */
#include "tools/console.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <system_error>

namespace orvane::tools {
namespace {

constexpr std::string_view kBlanks = " \t";

// Braces evaluate from left to right, so errno is read before building the strings can change it.
std::system_error FileError(const std::string& action, const std::string& path) {
  return {errno, std::generic_category(), "Could not " + action + " \"" + path + '"'};
}

bool StartsParametersOrComment(std::string_view word, std::string_view following) {
  constexpr std::string_view kParams = "params:";
  // Looking past the word catches "W = 1" as well as "W=1". The size test comes first because a
  // view has no terminating null to stop strncasecmp.
  return word.find_first_of("=;") != word.npos || Trim(following).starts_with('=') ||
         (word.size() >= kParams.size() && strncasecmp(word.data(), kParams.data(), kParams.size()) == 0);
}

}  // namespace

int RunTool(std::string_view name, const std::function<void()>& body) {
  try {
    body();
    if (!std::cout.flush()) throw FileError("write", "standard output");
    return 0;
  } catch (const std::exception& error) {
    std::cerr << name << ": " << error.what() << '\n';
    return 1;
  }
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(line);
  }
  // A file that never opened has no end-of-file flag either, so it throws here, while an empty
  // file gives no lines.
  if (!file.eof()) throw FileError("read", path);
  return lines;
}

void WriteFile(const std::string& path, std::string_view text) {
  // Beside the target, so that the rename stays within one file system; the process id keeps
  // concurrent programs apart.
  const std::string temporary = path + ".tmp" + std::to_string(getpid());
  std::ofstream file(temporary);
  file << text;
  // Closing flushes the buffer, so a late write error shows in the test below.
  file.close();
  if (!file || std::rename(temporary.c_str(), path.c_str()) != 0) {
    // Built before the removal, which may overwrite errno.
    const std::system_error error = FileError("write", path);
    std::remove(temporary.c_str());
    throw error;
  }
}

bool ContainsAny(std::string_view line, std::initializer_list<std::string_view> words) {
  return std::ranges::any_of(words, [&](std::string_view word) { return line.find(word) != line.npos; });
}

std::string_view Trim(std::string_view text) {
  // For blanks alone, npos is cut to the size and the view becomes empty; below, npos + 1 wraps to
  // 0.
  text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
  return text.substr(0, text.find_last_not_of(kBlanks) + 1);
}

std::string_view NextWord(std::string_view& cursor) {
  cursor = Trim(cursor);
  const std::string_view word = cursor.substr(0, cursor.find_first_of(kBlanks));
  cursor.remove_prefix(word.size());
  return word;
}

bool TakeKeyword(std::string_view& line, std::initializer_list<std::string_view> keywords) {
  std::string_view rest = line;
  if (std::ranges::find(keywords, NextWord(rest)) == keywords.end()) return false;
  line = rest;
  return true;
}

std::vector<std::string_view> TakePlainWords(std::string_view& cursor) {
  std::vector<std::string_view> words;
  // The cursor moves only after a word is accepted: "a b W = 1" gives "a" and "b" and leaves " W =
  // 1".
  for (std::string_view rest = cursor;; cursor = rest) {
    const std::string_view word = NextWord(rest);
    if (word.empty() || StartsParametersOrComment(word, rest)) return words;
    words.push_back(word);
  }
}

}  // namespace orvane::tools
