#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include "platform/picture.h"
#include "platform/qt_bridge.h"

namespace orvane {

std::string GetClipboardText() { return FromQt(QGuiApplication::clipboard()->text()); }

void SetClipboardText(const std::string& text) { QGuiApplication::clipboard()->setText(ToQt(text)); }

void SetClipboardPicture(const Picture& picture) { QGuiApplication::clipboard()->setImage(picture.Image()); }

}  // namespace orvane
