// The options of a run: the defaults of the settings, changed by the netlist's .options cards.
#pragma once

#include <span>
#include <string>

#include "engine/output/plot_request.h"

namespace orvane {

class RunLog;
struct OptionSetting;
struct Settings;

enum class IntegrationMethod { kTrapezoidal, kModifiedTrap, kGear };

const char* MethodName(IntegrationMethod method);

// The members are named as the options are.
struct RunOptions : OutputOptions {
  // Tolerances.
  double reltol = 1e-3;
  double abstol = 1e-12;  // A
  double vntol = 1e-6;    // V
  double chgtol = 1e-14;  // C
  double trtol = 1;
  double sstol = 1e-3;
  double pivtol = 1e-13;
  double pivrel = 1e-3;

  double temp = 27;  // °C
  double tnom = 27;

  // The operating point.
  int itl1 = 100;
  int itl2 = 50;
  bool noopiter = false;
  int gminsteps = 10;
  double mindeltagmin = 1e-4;
  int srcsteps = 25;
  int srcstepmethod = 0;
  double ptrantau = 0.1;  // s
  bool topologycheck = true;
  bool debugop = false;

  // The transient.
  IntegrationMethod method = IntegrationMethod::kModifiedTrap;
  int maxord = 2;
  int itl4 = 10;
  double maxstep = 0;  // 0: chosen from the .tran card.
  double minbreak = 0;

  // Devices.
  double gmin = 1e-12;
  double gmax = 1e6;
  double zcrit = 1.4142135623730951;
  double gfarad = 1e-12;  // S/F
  double defl = 100e-6;
  double defw = 100e-6;
  double defad = 0;
  double defas = 0;
  double thevlim = 0;
  double floatthevlim = 0;
  double stepslewrate = 1e6;  // A/s
  int optimize = 1;
  int subs = 0;
  bool bypass = false;
  bool gmincurrents = false;
  bool flagloads = false;
  bool dampinductors = true;
  bool thevInduc = false;
  bool noachack = false;
  bool trytocompact = true;

  // A switching supply.
  std::string frain;  // The node of the source that the stimulus of a frequency response is added to,
  std::string fraout;  // and the node of the response.
  double fravref = 0;  // V, added to the input samples.
  int oversample = 4;
  int frasamples = 1024;
  double fraspan = 1e5;   // Hz, the highest frequency of the response.
  double fralevel = 0.01;  // V, the amplitude of the stimulus.

  // After the run.
  int measdgt = 6;
  std::string meascplxfmt = "bode";
  bool fastaccess = false;
};

// An unknown option is logged and ignored; a value that makes no sense is fatal.
RunOptions ReadRunOptions(const Settings& settings, std::span<const OptionSetting> cards, RunLog& log);

}  // namespace orvane
