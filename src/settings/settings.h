// All settings of the program with their built-in values. The windows edit the live record; a run gets a copy.
// Those that outlast the program are listed in settings_store.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

// Red in the low byte, then green, then blue.
using ColorValue = std::uint32_t;

// The numbers of these enums are stored in the settings file.
enum class Solver { kNormal = 0, kAlternate = 1 };
enum class AskChoice { kNo = 0, kAsk = 1, kYes = 2 };

enum class MatrixCompilerMode { kOff, kPseudoCode, kObjectCode };
enum class DefaultMethod { kTrapezoidal, kModifiedTrap, kGear };
enum class InternetConnectionType { kDefault, kDirect, kProxy };
enum class TarnwellLibrarySyntax { kPspice = 1, kHspice = 2 };

// The edges of the main window in screen pixels. All zero: nothing is known.
struct WindowSize {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;

  static constexpr WindowSize Maximized() { return {0, -1, 0, -1}; }
  bool operator==(const WindowSize&) const = default;
};

// The processors that this process may use, from 1 to kMaxSolverThreads.
inline constexpr int kMaxSolverThreads = 16;
int ProcessorCount();

inline constexpr int kWaveColorCount = 14;
inline constexpr int kSchematicColorCount = 13;
inline constexpr int kSchematicFontCount = 6;
inline constexpr int kWaveformFontCount = 7;
inline constexpr int kNoPcbNetlistFormat = -1;

struct Settings {
  // The simulator, and the defaults of its run options.
  Solver solver = Solver::kNormal;
  DefaultMethod defaultMethod = DefaultMethod::kModifiedTrap;
  bool defaultNoopiter = false;
  bool skipGminStepping = false;
  bool tskBypass = false;
  bool accept3k4Notation = true;
  double defaultGmin = 1e-12;
  double defaultAbstol = 1e-12;
  double defaultReltol = 1e-3;
  double defaultChgtol = 1e-14;
  double defaultTrtol = 1;
  double defaultVntol = 1e-6;
  double defaultSstol = 1e-3;
  double defaultMinDeltaGmin = 1e-4;
  int maxThreads = ProcessorCount();
  MatrixCompilerMode matrixCompilerMode = MatrixCompilerMode::kObjectCode;
  bool generateExpandedListing = false;

  // Convergence aids and choices of the device models.
  bool latestConvergenceHacks = true;
  bool showCheckSum = false;
  bool tstsConvergenceTrade = true;
  double gateCurrent = 0;
  double minShuntCapRatio = 1e-6;
  bool noJfetTempAdjIsr = false;
  bool defaultGminCurrents = false;
  bool minInductorDamping = true;
  bool defaultThevInduc = false;
  bool useClockToReseedMc = false;
  bool enableBetaOptimizations = false;

  // The raw file and its compression.
  bool asciiRawFiles = false;
  bool compressTransientOnly = true;
  bool firstOrderCompression = true;
  bool secondOrderCompression = true;
  int defaultPlotWinSize = 300;
  double defaultPlotRelTol = 0.0025;
  double defaultPlotVnTol = 1e-5;
  double defaultPlotAbsTol = 1e-9;

  // What a run saves when it has no .save statement.
  bool saveDeviceCurrents = true;
  bool saveSubcircuitNodeVoltages = false;
  bool saveSubcircuitDeviceCurrents = false;
  // Of one run, never stored: the subcircuit calls that stand for blocks of a schematic ("X2", for the element XX2).
  // Within them voltages and currents are saved as at the top level, so that the block's window can probe them.
  std::vector<std::string> blockCalls;
  bool saveOneCurrentPerDevice = false;
  bool saveInternalDeviceVoltages = false;

  // Drafting.
  bool directCompPinShorts = false;
  bool autoPan = true;
  bool markTextAnchors = false;
  bool markUnconnectedPins = true;
  bool showSchematicGrid = false;
  bool orthoSnapWires = true;
  bool orthogonalDrag = false;
  bool cutAngledWires = true;
  int undoHistorySize = 500;
  int penWidth = 1;
  bool showTitleBox = true;
  bool reverseMouseWheelScroll = false;
  int schematicFont = 0;  // Below kSchematicFontCount.
  int schFontSize = 28;
  bool boldSchFont = true;
  bool monochromePrinting = false;

  // Netlisting.
  bool noGreekMus = false;
  bool reverseCompOrder = false;
  bool defaultDeviceModels = true;
  bool defaultDeviceLibraries = true;
  int defaultPcbNetlistFormat = kNoPcbNetlistFormat;

  // The waveform viewer.
  bool plotGrid = false;
  int dataPenWidth = 1;
  bool radianMeasure = false;
  bool useOmegaForOhm = true;
  bool useXorCursor = false;
  int waveformViewerFont = 0;  // Below kWaveformFontCount.
  int waveformViewerFontSize = 10;
  bool waveformViewerBoldFont = true;

  // The text editor.
  int tabStopWidth = 4;
  std::string netlistFont;  // In its text form; empty until the user has chosen one.

  // Colours.
  ColorValue gridColor = 0x646464;
  ColorValue inactiveAxisColor = 0x969696;
  // Every trace colour reads at a contrast of at least 4.5:1 on the default background.
  std::array<ColorValue, kWaveColorCount> waveColors = {0x000000, 0xAFAFAF, 0x00FF00, 0xFF6161, 0x0000FF,
                                                        0xAFAF00, 0xFF00FF, 0x808080, 0x128912, 0xD16B6B,
                                                        0x0080AF, 0xAB57AB, 0x6161B0, 0x00AFAF};
  std::array<ColorValue, kSchematicColorCount> schematicColors = {0xFF0000, 0xFF0000, 0x7F0000, 0xFF0000, 0xC0FFFF,
                                                                  0x000000, 0x000000, 0x000000, 0xC80000, 0xFF0000,
                                                                  0x00FFFF, 0x000000, 0xC0C0C0};
  ColorValue netlistNormalTextColor = 0x000000;
  ColorValue netlistCommentTextColor = 0x008000;
  ColorValue netlistDotcmdTextColor = 0xFF0000;
  ColorValue netlistBackgroundColor = 0xFFFFFF;
  ColorValue continuationLineColor = 0x0000FF;

  // Windows, folders and the files of a run.
  WindowSize windowSize;
  bool enableWindowTabs = true;
  bool tileHorizontally = true;
  bool marchingWaveforms = true;
  int lastFileTypeOpened = -1;
  AskChoice autoSaveOnSim = AskChoice::kNo;
  AskChoice autoDeleteRawFiles = AskChoice::kNo;
  AskChoice autoDeleteNetFiles = AskChoice::kYes;
  AskChoice autoDeleteLogFiles = AskChoice::kNo;
  AskChoice autoDeleteFftFiles = AskChoice::kNo;
  double fastAccessRam = 0.4;     // The share of the memory that a conversion may take.
  std::string workingDirectory;   // Of the file opened or saved last; empty before the first.
  std::string tempFileDirectory;  // Empty: the system's.
  bool useRawTempDir = false;
  std::string rawTempDir;

  // The network.
  bool dontCacheFiles = true;
  InternetConnectionType internetConnectionType = InternetConnectionType::kDefault;
  std::string proxyServer;
  std::string proxyUserName;
  std::string proxyPassword;

  // The field update. Nothing is fetched while no server is set.
  std::string updateSiteUrl;
  // The list of the server is refused unless it is signed with the secret half of this key (Ed25519, base64).
  std::string updatePublicKey = "jsZeN0IIRZnn867YuHUm6V7yHMf2gQqcce+t+6okKsE=";
  bool allowPlainHttpUpdates = false;  // Else only https is used.
  bool dontVerifyChecksums = false;
  std::int64_t lastWebUpdateTime = 0;  // Seconds since 1970; the build time counts for anything older.
  std::int64_t lastWebUpdateQuery = 0;

  // The design environment.
  TarnwellLibrarySyntax tarnwellLibrarySyntax = TarnwellLibrarySyntax::kPspice;
  bool allowShrink = true;
  bool suppressNetlistWarnings = true;
  bool binarySchematicInternal = false;
  // The program that shows a clicked net or part in the layout; empty while cross-probing is off. Not kept.
  std::string layoutCrossProbeHelper;

  // The key of enciphered model libraries. Empty: the built-in one.
  std::string libraryKey;

  // Set by words of the command line.
  bool icCapMode = false;
  bool soiNodes = false;  // A MOSFET card may name up to seven nodes.
  bool acceptUnknownSpecialFunctions = false;
  bool showSheetCoordinates = false;
  int spinCount = 500;         // How often a solver thread tries a lock before it sleeps.
  std::int64_t maxPoints = 0;  // The most points taken from a waveform file; 0: all.

  bool operator==(const Settings&) const = default;
};

// The live settings. They belong to the main thread: every other thread is handed a copy.
Settings& LiveSettings();

}  // namespace orvane
