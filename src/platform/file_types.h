// What a file's name says about its contents.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/document.h"

namespace orvane {

// The groups of the Open dialog, by the numbers that the settings keep.
enum class FileType { kUnknown = -1, kSchematic, kNetlist, kWaveform, kDatabase, kSymbol, kPlotDefs };

struct DocumentKindInfo {
  FileType type;
  const char* extensions;  // Separated by blanks, the usual one first.
  const char* filterName;
  const char* newName;  // The title of a new document, before its number.
  const char* icon;
};

const DocumentKindInfo& InfoOf(DocumentKind kind);
std::string DefaultExtension(DocumentKind kind);
std::optional<DocumentKind> DocumentKindOf(std::string_view path);
FileType FileTypeIndex(std::string_view path);
// Sounds, pictures and the like, which other programs open.
bool IsShellDocument(std::string_view path);

}  // namespace orvane
