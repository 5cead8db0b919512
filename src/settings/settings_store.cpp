#include "settings/settings_store.h"

#include <algorithm>
#include <vector>

#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/text.h"

namespace orvane {
namespace {

constexpr std::string_view kColorsSection = "Colors";
constexpr int kThinPen = 1;
constexpr int kThickPen = 3;
constexpr int kUnsetSchematicFont = -1;
constexpr int kCourierSchematicFont = 2;
constexpr double kLeastFastAccessRam = 0.1;
constexpr double kMostFastAccessRam = 0.9;

// A truth value that is written "on" or "off".
struct OnOff {
  bool& value;
};

// Calls `visit(section, key, setting)` for every lasting setting, in the order of the file.
template <class Visit>
void ForEachStoredSetting(Settings& s, Visit visit) {
  const auto option = [&](std::string_view key, auto&& setting) { visit(kOptionsSection, key, setting); };
  const auto color = [&](std::string_view key, ColorValue& setting) { visit(kColorsSection, key, setting); };

  option("Solver", s.solver);
  option("ShowCheckSum", s.showCheckSum);
  option("WorkingDirectory", s.workingDirectory);
  option("LastFileTypeOpened", s.lastFileTypeOpened);
  option("Tabstopwidth", s.tabStopWidth);
  option("grid", OnOff{s.plotGrid});
  option("GenerateExpandedListing", s.generateExpandedListing);
  option("DefaultTrtol", s.defaultTrtol);
  option("TSKbypass", s.tskBypass);
  option("Accept_3k4_Notation", s.accept3k4Notation);
  option("NoJFETtempAdjIsr", s.noJfetTempAdjIsr);
  option("TempFileDirectory", s.tempFileDirectory);
  option("SaveDeviceCurrents", s.saveDeviceCurrents);
  option("SaveSubcircuitNodeVoltages", s.saveSubcircuitNodeVoltages);
  option("SaveSubcircuitDeviceCurrents", s.saveSubcircuitDeviceCurrents);
  option("saveOneCurrentPerDevice", s.saveOneCurrentPerDevice);
  option("ShowSchematicGrid", s.showSchematicGrid);
  option("OrthogonalDrag", s.orthogonalDrag);
  option("AutoPan", s.autoPan);
  option("DirectCompPinShorts", s.directCompPinShorts);
  option("MinInductorDamping", s.minInductorDamping);
  option("UseClocktoReseedMC", s.useClockToReseedMc);
  option("EnableBetaOptimizations", s.enableBetaOptimizations);
  option("BoldSchFont", s.boldSchFont);
  option("ShowTitleBox", s.showTitleBox);
  option("ReverseMouseWheelScroll", s.reverseMouseWheelScroll);
  option("DefaultDeviceModels", s.defaultDeviceModels);
  option("DefaultDeviceLibraries", s.defaultDeviceLibraries);
  option("EnableWindowTabs", s.enableWindowTabs);
  option("SchFontSize", s.schFontSize);
  option("SchematicFont", s.schematicFont);
  option("PenWidth", s.penWidth);
  option("DataPenWidth", s.dataPenWidth);
  option("WindowSize", s.windowSize);
  option("AutoSaveOnSim", s.autoSaveOnSim);
  option("AutoDeleteRawFiles", s.autoDeleteRawFiles);
  option("AutoDeleteNetFiles", s.autoDeleteNetFiles);
  option("AutoDeleteLogFiles", s.autoDeleteLogFiles);
  option("AutoDeleteFFTFiles", s.autoDeleteFftFiles);
  option("DefaultPCBnetlistFormat", s.defaultPcbNetlistFormat);
  option("FastAccessRAM", s.fastAccessRam);
  color("Grid", s.gridColor);
  color("InActiveAxis", s.inactiveAxisColor);
  for (int i = 0; i < kWaveColorCount; ++i) color(Format("WaveColor%d", i), s.waveColors[i]);
  for (int i = 0; i < kSchematicColorCount; ++i) color(Format("SchematicColor%d", i), s.schematicColors[i]);
  color("NetlistNormalTextColor", s.netlistNormalTextColor);
  color("NetlistCommentTextColor", s.netlistCommentTextColor);
  color("NetlistDotcmdTextColor", s.netlistDotcmdTextColor);
  color("NetlistBackgroundColor", s.netlistBackgroundColor);
  color("ContinuationLineColor", s.continuationLineColor);
  option("NetlistFont", s.netlistFont);
  option("WaveformViewerFont", s.waveformViewerFont);
  option("WaveformViewerFontSize", s.waveformViewerFontSize);
  option("WaveformViewerBoldFont", s.waveformViewerBoldFont);
  option("UseOmegaForOhm", s.useOmegaForOhm);
  option("UseXORcursor", s.useXorCursor);
  option("MonochromePrinting", s.monochromePrinting);
  option("NoGreekMus", s.noGreekMus);
  option("RadianMeasure", s.radianMeasure);
  option("DefaultTileType", s.tileHorizontally);
  option("UseRawTempDir", s.useRawTempDir);
  option("RawTempDir", s.rawTempDir);
  option("LibraryKey", s.libraryKey);
  option("UpdateSiteUrl", s.updateSiteUrl);
  option("UpdatePublicKey", s.updatePublicKey);
  option("AllowPlainHttpUpdates", s.allowPlainHttpUpdates);
  option("LastWebUpdateTime", s.lastWebUpdateTime);
  option("LastWebUpdateQuery", s.lastWebUpdateQuery);
}

int IntegerOf(std::string_view text) { return ParseInt(text).value_or(0); }

void FromText(std::string_view text, bool& setting) { setting = text == "true"; }
void FromText(std::string_view text, OnOff setting) { setting.value = text == "on"; }
void FromText(std::string_view text, int& setting) { setting = IntegerOf(text); }
void FromText(std::string_view text, ColorValue& setting) { setting = IntegerOf(text); }
void FromText(std::string_view text, std::int64_t& setting) { setting = ParseInt64(text).value_or(0); }
void FromText(std::string_view text, double& setting) { setting = ParseDecimal(text); }
void FromText(std::string_view text, std::string& setting) { setting = text; }
void FromText(std::string_view text, Solver& setting) {
  setting = IntegerOf(text) ? Solver::kAlternate : Solver::kNormal;
}
void FromText(std::string_view text, AskChoice& setting) {
  setting = std::clamp(static_cast<AskChoice>(IntegerOf(text)), AskChoice::kNo, AskChoice::kYes);
}
void FromText(std::string_view text, WindowSize& setting) {
  std::vector<int> edges;
  for (const std::string_view word : SplitWords(text)) {
    if (const auto edge = ParseInt(word)) edges.push_back(*edge);
  }
  setting = edges.size() < 4 ? WindowSize{} : WindowSize{edges[0], edges[1], edges[2], edges[3]};
}

std::string ToText(bool setting) { return setting ? "true" : "false"; }
std::string ToText(OnOff setting) { return setting.value ? "on" : "off"; }
std::string ToText(int setting) { return Format("%d", setting); }
std::string ToText(ColorValue setting) { return Format("%d", setting); }
std::string ToText(std::int64_t setting) { return Format("%d", setting); }
std::string ToText(double setting) { return Format("%g", setting); }
std::string ToText(const std::string& setting) { return setting; }
std::string ToText(Solver setting) { return ToText(static_cast<int>(setting)); }
std::string ToText(AskChoice setting) { return ToText(static_cast<int>(setting)); }
std::string ToText(WindowSize size) { return Format("%d %d %d %d", size.left, size.right, size.top, size.bottom); }

template <class Setting>
void ReadSetting(const IniFile& ini, std::string_view section, std::string_view key, Setting& setting) {
  if (const auto text = ini.Get(section, key); text && !text->empty()) FromText(*text, setting);
}

// Older files only say whether the font has serifs.
int SchematicFontOfOlderFile(const IniFile& ini) {
  bool sansSerif = true;
  ReadSetting(ini, kOptionsSection, "SanSerifSchFont", sansSerif);
  return sansSerif ? 0 : kCourierSchematicFont;
}

void HoldToLimits(Settings& settings) {
  settings.schematicFont = std::clamp(settings.schematicFont, 0, kSchematicFontCount - 1);
  settings.waveformViewerFont = std::clamp(settings.waveformViewerFont, 0, kWaveformFontCount - 1);
  settings.penWidth = std::max(settings.penWidth, kThinPen);
  settings.dataPenWidth = std::max(settings.dataPenWidth, kThinPen);
  settings.fastAccessRam = std::clamp(settings.fastAccessRam, kLeastFastAccessRam, kMostFastAccessRam);
  if (!DirectoryExists(settings.tempFileDirectory)) settings.tempFileDirectory.clear();
}

}  // namespace

std::string DefaultSettingsPath() { return JoinPath(SettingsFolder(), "OrvaneIV.ini"); }

Status CheckSettingsFile(const std::string& path) {
  if (!IdentifyFile(path)) return Status::Ok();
  const std::optional<DecodedText> file = ReadTextFile(path);
  if (file && IniFile::IsSettingsText(file->text)) return Status::Ok();
  return Status::Failure(Format("\"%s\" is not a settings file; it is left as it was.", path));
}

Status WriteOptionNow(const std::string& path, std::string_view key, int64_t value) {
  IniFile ini = IniFile::Load(path);
  ini.Set(kOptionsSection, key, Format("%d", value));
  return ini.Save(path);
}

Settings ReadSettings(const IniFile& ini) {
  Settings settings{.schematicFont = kUnsetSchematicFont};
  ForEachStoredSetting(settings,
                       [&](auto section, auto key, auto& setting) { ReadSetting(ini, section, key, setting); });
  if (settings.schematicFont == kUnsetSchematicFont) settings.schematicFont = SchematicFontOfOlderFile(ini);
  HoldToLimits(settings);
  return settings;
}

void WriteSettings(const Settings& settings, IniFile& ini) {
  Settings stored = settings;
  for (int* width : {&stored.penWidth, &stored.dataPenWidth}) *width = *width == kThinPen ? kThinPen : kThickPen;
  ForEachStoredSetting(stored, [&](auto section, auto key, auto& setting) {
    const std::string text = ToText(setting);
    if (text.empty() || (key == "DefaultPCBnetlistFormat" && stored.defaultPcbNetlistFormat == kNoPcbNetlistFormat)) {
      ini.Remove(section, key);
    } else {
      ini.Set(section, key, text);
    }
  });
}

void ApplyNumberStyle(const Settings& settings) { SetNumberStyle({settings.accept3k4Notation, settings.noGreekMus}); }

Status SettingsStore::Save() {
  if (ini_ == saved_) return Status::Ok();
  Status status = ini_.Save(path_);
  if (status) saved_ = ini_;
  return status;
}

}  // namespace orvane
