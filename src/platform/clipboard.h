// The desktop's clipboard.
#pragma once

#include <string>

namespace orvane {

class Picture;

// Line ends pass unchanged. Empty when the clipboard holds no text.
std::string GetClipboardText();
void SetClipboardText(const std::string& text);
void SetClipboardPicture(const Picture& picture);

}  // namespace orvane
