// Enciphered model libraries: a header, and then one byte for each plain byte. Whoever has the program and the key can
// read them, so they stop casual reading only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/status.h"

namespace orvane {

// Whether these bytes, or the file, begin as an enciphered library does. Editors and readers of plain text refuse such.
bool HasEncipheredHeader(std::string_view bytes);
bool IsEncryptedLibrary(const std::string& path);

// An empty key stands for the default one.
std::string EncipherLibrary(std::string_view plain, std::string_view key);
// Empty when the bytes are damaged, or were enciphered with another key.
std::optional<std::string> DecipherLibrary(std::string_view bytes, std::string_view key);

// Enciphers a file in place, and leaves the plain one beside it with ".bak" added to its name.
Status EncryptLibraryFile(const std::string& path, std::string_view key);

}  // namespace orvane
