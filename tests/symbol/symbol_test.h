// The fixture of the symbol window's tests. Places are given in sheet units.
#pragma once

#include "platform/workspace.h"
#include "schematic/editor/schematic_template.h"
#include "symbol/asy_view.h"
#include "symbol/symbol_commands.h"
#include "symbol/symbol_template.h"
#include "window_kit/window_test.h"

namespace orvane {

class SymbolTest : public WindowTest {
 protected:
  SymbolTest() { Start({SymbolTemplate(), SchematicTemplate()}); }

  void OpenSymbol(const std::string& text, const std::string& name = "part.asy") {
    ASSERT_TRUE(Open(folder.Write(name, text)));
    ProcessEvents();
  }

  CAsyView& Window() const { return ActiveView<CAsyView>(); }
  CAsyDoc& Doc() const { return Window().Doc(); }
  const SymbolData& Symbol() const { return Doc().Symbol(); }
  PixelPoint PixelOf(SheetPoint point) const { return Window().Mapping().ToPixel(point); }

  void ClickAt(SheetPoint point) { Click(Window(), PixelOf(point)); }
  void RightClickAt(SheetPoint point) { RightClick(Window(), PixelOf(point)); }
  void DragBetween(SheetPoint from, SheetPoint to) { Drag(Window(), PixelOf(from), PixelOf(to)); }
};

inline const std::string kEmptySymbol = "Version 4\nSymbolType CELL\n";

}  // namespace orvane
