// Writes the plain kind of .wmf file: a header and records of little-endian 16-bit words.

#include <QString>
#include <QStringList>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "platform/picture.h"
#include "platform/qt_bridge.h"

namespace orvane {
namespace {

using Words = std::vector<int>;

// The number is the third word of a record, after the two words of its size.
enum Function {
  kEndOfFile = 0x0000,
  kSaveState = 0x001E,
  kSetBackgroundMode = 0x0102,
  kSetMapMode = 0x0103,
  kRestoreState = 0x0127,
  kSelectObject = 0x012D,
  kSetTextAlign = 0x012E,
  kDeleteObject = 0x01F0,
  kSetTextColor = 0x0209,
  kSetWindowOrigin = 0x020B,
  kSetWindowExtent = 0x020C,
  kCreatePen = 0x02FA,
  kCreateFont = 0x02FB,
  kCreateBrush = 0x02FC,
  kPolygon = 0x0324,
  kPolyline = 0x0325,
  kIntersectClip = 0x0416,
  kEllipse = 0x0418,
  kTextOut = 0x0521,
};

constexpr int kAnisotropicMapping = 8;
constexpr int kTransparentBackground = 1;
constexpr int kAlignLeftBaseline = 24;
constexpr int kNullPen = 5;
constexpr int kSolidBrush = 0;
constexpr int kNullBrush = 1;
constexpr int kSymbolCharacterSet = 2;
constexpr size_t kFaceBytes = 32;
// Bounds the length of a record: a full polyline piece has 8001 points, which makes 1 + 2 * 8001 =
// 16003 parameter words.
constexpr size_t kMostPointsPerRecord = 8000;

// Clamps before rounding because the file holds signed 16-bit coordinates: 40000 becomes 32767
// instead of wrapping round to a negative number.
int Coordinate(double value) { return std::lround(std::clamp(value, -32767.0, 32767.0)); }
int LowWord(Color color) { return color.Value() & 0xFFFF; }
int HighWord(Color color) { return color.Value() >> 16; }

// Writes the low byte first and drops all above 16 bits, so -1 becomes the bytes FF FF. A 32-bit
// value therefore has to be passed as two words, as in size and size >> 16.
void AppendWords(std::string& bytes, const Words& words) {
  for (const int word : words) bytes += {static_cast<char>(word), static_cast<char>(word >> 8)};
}

// Pads an odd length with a zero byte: "abc" becomes the words 0x6261 and 0x0063. The casts to
// uint8_t keep a byte above 127 from spreading its sign into the other half of the word.
void AppendText(Words& words, std::string text) {
  text.resize((text.size() + 1) / 2 * 2);
  for (size_t i = 0; i < text.size(); i += 2) words.push_back(uint8_t(text[i]) | uint8_t(text[i + 1]) << 8);
}

// The count comes first, then x before y, whereas the records with single positions or rectangles
// take y first.
Words PointList(std::span<const CanvasPoint> points) {
  Words words{static_cast<int>(points.size())};
  for (const CanvasPoint p : points) words.insert(words.end(), {Coordinate(p.x), Coordinate(p.y)});
  return words;
}

// Gathers the records while the drawing runs. The header can only be made in Finish, since it
// needs the total size, the longest record and the size of the object table.
class MetafileCanvas : public Canvas {
 public:
  explicit MetafileCanvas(PixelSize size) : Canvas(Surface::kMetafile, size) {
    Record(kSetMapMode, {kAnisotropicMapping});
    Record(kSetWindowOrigin, {0, 0});
    Record(kSetWindowExtent, {Coordinate(size.height), Coordinate(size.width)});
    Record(kSetBackgroundMode, {kTransparentBackground});
    Record(kSetTextAlign, {kAlignLeftBaseline});
    // SetClip goes back to the state saved here, so the settings above must come before it to
    // survive each new clip.
    Record(kSaveState, {});
  }

  // Call it once, after all drawing. One saved state is open at this point, from the constructor
  // or the last SetClip, and the first record closes it.
  std::string Finish() {
    Record(kRestoreState, {-1});
    Record(kEndOfFile, {});
    constexpr int kHeaderWords = 9;
    constexpr int kMemoryType = 1;
    constexpr int kVersion = 0x0300;
    // Sizes count 16-bit words, and records_ holds two bytes for each.
    const int size = kHeaderWords + records_.size() / 2;
    std::string bytes;
    AppendWords(bytes, {kMemoryType, kHeaderWords, kVersion, size, size >> 16, static_cast<int>(slotUsed_.size()),
                        longestRecord_, longestRecord_ >> 16, 0});
    return bytes + records_;
  }

  // A clip can only shrink, so each starts from the saved state, which also has none of our tools selected.
  void SetClip(const PixelRect& rect) override {
    Record(kRestoreState, {-1});
    Record(kSaveState, {});
    // An empty description makes the next Select create its object again. The slot is kept,
    // because the old object still fills it in the reader's table until Select deletes it.
    for (Tool* tool : {&penTool_, &brushTool_, &fontTool_}) tool->description.clear();
    Record(kIntersectClip,
           {Coordinate(rect.bottom), Coordinate(rect.right), Coordinate(rect.top), Coordinate(rect.left)});
  }

  void DrawEllipse(CanvasPoint corner, CanvasPoint opposite) override {
    SelectPen();
    Select(brushTool_, kCreateBrush, {kNullBrush, 0, 0, 0});
    Ellipse(corner, opposite);
  }

  void FillRect(const PixelRect& r, Color color) override {
    const CanvasPoint corners[] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    if (!r.IsEmpty()) FillPolygon(corners, color);
  }

  void FillEllipse(CanvasPoint corner, CanvasPoint opposite, Color color) override {
    SelectFill(color);
    Ellipse(corner, opposite);
  }

  void FillPolygon(std::span<const CanvasPoint> points, Color color) override {
    SelectFill(color);
    // A filled outline cannot be cut into pieces as a polyline can, so it ends at the point limit.
    Record(kPolygon, PointList(points.first(std::min(points.size(), kMostPointsPerRecord))));
  }

 protected:
  void StrokePolyline(std::span<const CanvasPoint> points) override {
    SelectPen();
    // Neighbouring pieces share a point, so that no segment is lost between them: 10000 points are
    // written as 0 to 8000 and 8000 to 9999. Fewer than two points write nothing.
    for (size_t first = 0; first + 1 < points.size(); first += kMostPointsPerRecord) {
      Record(kPolyline, PointList(points.subspan(first, std::min(kMostPointsPerRecord + 1, points.size() - first))));
    }
  }

  // The format's texts are single bytes, so each omega is the letter W of the Symbol font.
  void DrawTextAtBaseline(CanvasPoint start, std::string_view text, int angle) override {
    Record(kSetTextColor, {LowWord(GetTextColor()), HighWord(GetTextColor())});
    // Writes one piece and moves `start` along the baseline by the width of the shown text, so the
    // next piece follows on. Since y grows downwards, the sine is subtracted: at 90 degrees the
    // text climbs.
    const auto write = [&](const QString& shown, const std::string& bytes, bool symbol) {
      if (bytes.empty()) return;
      SelectFont(angle, symbol);
      Words words{static_cast<int>(bytes.size())};
      AppendText(words, bytes);
      words.insert(words.end(), {Coordinate(start.y), Coordinate(start.x)});
      Record(kTextOut, words);
      const double advance = TextAdvance(GetFont(), FromQt(shown));
      start.x += advance * std::cos(angle * std::numbers::pi / 180);
      start.y -= advance * std::sin(angle * std::numbers::pi / 180);
    };
    const QString omega = "Ω";
    // There is one piece more than there are omegas: "5 Ω" gives "5 " and an empty piece, which
    // `write` skips.
    const QStringList pieces = ToQt(text).split(omega);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
      if (i > 0) write(omega, "W", true);
      write(pieces[i], pieces[i].toLatin1().toStdString(), false);
    }
  }

 private:
  struct Tool {
    Words description;
    std::optional<int> slot;
  };

  // The size counts its own two words and the function's one as well, so a record with one
  // parameter has size 4.
  void Record(Function function, const Words& parameters) {
    const int size = 3 + parameters.size();
    longestRecord_ = std::max(longestRecord_, size);
    AppendWords(records_, {size, size >> 16, function});
    AppendWords(records_, parameters);
  }

  // A reader puts each new object into the lowest free slot of its table.
  void Select(Tool& tool, Function create, const Words& description) {
    if (tool.description == description) return;
    // This must find the same slot as the reader will. One is free each time, as the three tools
    // hold at most one each between calls.
    const int slot = std::ranges::find(slotUsed_, false) - slotUsed_.begin();
    slotUsed_[slot] = true;
    Record(create, description);
    Record(kSelectObject, {slot});
    // The old object is deleted only after the new one has taken its place, so a selected object
    // is never deleted. A pen that keeps changing on its own alternates between slots 0 and 1.
    if (tool.slot) {
      Record(kDeleteObject, {*tool.slot});
      slotUsed_[*tool.slot] = false;
    }
    tool = {description, slot};
  }

  void SelectPen() {
    const Pen& pen = GetPen();
    // The style is written as its plain number, so the values of PenStyle have to match those of
    // the format.
    Select(penTool_, kCreatePen, {static_cast<int>(pen.style), pen.width, 0, LowWord(pen.color), HighWord(pen.color)});
  }

  void SelectFill(Color color) {
    // The null pen keeps an outline from being drawn round the fill.
    Select(penTool_, kCreatePen, {kNullPen, 0, 0, 0, 0});
    Select(brushTool_, kCreateBrush, {kSolidBrush, LowWord(color), HighWord(color), 0});
  }

  void SelectFont(int angle, bool symbol) {
    const Font& font = GetFont();
    const int weight = font.bold ? 700 : 400;
    const int characterSet = symbol ? kSymbolCharacterSet : 0;
    // A negative height means the height of the characters without their leading. Angles are in
    // tenths of a degree, so 90 is written as 900. The character set is the high byte of its word.
    Words words{-font.size, 0, angle * 10, angle * 10, weight, font.italic, characterSet << 8, 0, 0};
    std::string face = symbol ? "Symbol" : font.face.empty() || font.face == "System" ? "Arial" : font.face;
    // Cuts or pads the name to 31 bytes; AppendText adds the 32nd as zero, so even a long name
    // ends with a zero byte.
    face.resize(kFaceBytes - 1);
    AppendText(words, face);
    Select(fontTool_, kCreateFont, words);
  }

  // Takes the corners in either order. The format leaves out the right and bottom edges, hence the
  // added one: corners (10, 10) and (20, 20) are written as 21, 21, 10, 10.
  void Ellipse(CanvasPoint a, CanvasPoint b) {
    Record(kEllipse, {Coordinate(std::max(a.y, b.y) + 1), Coordinate(std::max(a.x, b.x) + 1),
                      Coordinate(std::min(a.y, b.y)), Coordinate(std::min(a.x, b.x))});
  }

  std::string records_;
  // In words, as the header wants it.
  int longestRecord_ = 0;
  std::array<bool, 4> slotUsed_{};  // Three tools, and one that is about to replace another.
  Tool penTool_;
  Tool brushTool_;
  Tool fontTool_;
};

}  // namespace

std::string DrawMetafile(PixelSize size, const DrawFunction& draw) {
  MetafileCanvas canvas(size);
  draw(canvas);
  return canvas.Finish();
}

}  // namespace orvane
