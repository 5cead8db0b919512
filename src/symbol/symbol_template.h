// The kind of window that edits a symbol.
#pragma once

#include "platform/document.h"

namespace orvane {

DocumentTemplate SymbolTemplate();
ShortcutTable& SymbolShortcuts();

}  // namespace orvane
