// The window of a symbol. It shows the symbol fitted to the window, binds the commands and starts the tools; the
// right click edits the element under it.
#pragma once

#include <memory>

#include "schematic/drawing/sheet_view.h"
#include "symbol/asy_doc.h"
#include "symbol/symbol_modes.h"

namespace orvane {

// The zoom steps, in multiples of the fitted size, from 0.25 to 8. A zoom between the steps goes to 1.
double ZoomInStep(double zoom);
double ZoomOutStep(double zoom);

// Where the symbol's own schematic is looked for: where the schematic that opened it looks, else beside it.
std::string SchematicFolder(const CAsyDoc& document);

class CAsyView : public SheetView {
 public:
  explicit CAsyView(CAsyDoc& document);

  CAsyDoc& Doc() const { return static_cast<CAsyDoc&>(GetDocument()); }
  SymbolTool* CurrentTool() const { return dynamic_cast<SymbolTool*>(Tool()); }
  double Zoom() const { return zoom_; }
  void SetZoom(double zoom);

  // The document calls this.
  void OnSymbolChanged();
  // Edits what lies under the point with its dialog; gives false when nothing does.
  bool EditAt(SheetPoint point);

  // The commands that start tools; the Duplicate tool copies the window's picture first.
  void StartSelection(EditTool kind);
  void StartDrawing(GraphicKind kind);
  void AddText();
  void AddPin();
  void AddAttributeWindow();

  void OnInitialUpdate(const OpenOptions& options) override;

 protected:
  SheetBox ComputeExtents() const override;
  void DrawContents(SheetPainter& painter) override;
  void OnRightClick(const PointerEvent& event) override;
  void OnWheel(const MouseEvent& event, int notches) override;

 private:
  void AddCommands();
  void TurnInHand(bool mirror);
  void ShowPinTable();
  void OpenSchematic();
  bool EditPin(std::size_t index);
  bool EditText(std::size_t index);
  bool EditWindow(int id);
  bool EditShape(SymbolElement element);

  double zoom_ = 1;  // Of the fitted size.
};

}  // namespace orvane
