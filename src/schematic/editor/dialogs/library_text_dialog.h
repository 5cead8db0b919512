// ".lib/.inc Editor": a text that names a library file, as a comment or as the directive that pulls the file in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "schematic/files/symbol_data.h"

namespace orvane {

enum class LibraryTextKind { kComment, kLibrary, kInclude };

// Changes the text only when this gives true. `folder` is the schematic's, against which names are resolved.
bool EditLibraryText(SchText& text, const std::string& folder);

// The text as a directive of that kind, or the text itself when it is one already or becomes a comment.
std::string AsLibraryDirective(std::string_view text, LibraryTextKind kind);
// The file name that a directive names, without its quotes; a comment is all name.
std::string LibraryFileNameOf(std::string_view text);

// Downloads the library that an "http:" name stands for into the folder and gives the file; nothing after a failure,
// which has been reported, or when the user keeps the file of that name that is there already.
std::optional<std::string> DownloadLibrary(std::string_view name, const std::string& folder);

}  // namespace orvane
