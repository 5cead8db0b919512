// The behavioral source B: a voltage, current, resistance or power given by an expression.
#pragma once

#include "engine/devices/behavioral/bound_expr.h"
#include "engine/devices/controlled/source_output.h"
#include "engine/devices/controlled/transfer_function.h"

namespace orvane::ORVANE_PRECISION {

// How the source depends on one unknown.
struct BehavioralTerm {
  int operand;
  Equation equation;
  TransconductanceStamp stamp;
  Real point = 0;  // The unknown's value at which the last load evaluated the expression,
  Real slope = 0;  // and the expression's derivative there.
  Complex acGain;
};

struct BehavioralSource : FilteredSource {
  bool DrivesVoltage() const { return voltageExpr != nullptr; }

  BoundExpr expr;  // The voltage or the current, before the transfer function.
  std::vector<BehavioralTerm> terms;
  VoltageOutput voltage;
  OutputShunt shunt;
  const DeviceInstance* capacitor = nullptr;  // The element that stands for Cpar.
  StateSlot<Real> state;                      // The output.

  // Of the last load.
  Real value = 0;     // Of the expression.
  Linearised output;  // As a function of that value.

  ExpressionPtr voltageExpr;
  ExpressionPtr currentExpr;
  ExpressionPtr resistanceExpr;
  ExpressionPtr powerExpr;
  Real crossover = 1;  // V: below it the power form turns into a resistance.
  std::optional<Real> rpar;
  Real cpar = 0;
  std::optional<Real> ic;
  bool noJacobian = false;
  Real tripVoltage = 1;
  Real tripTime = 1e-6;
  std::optional<std::vector<double>> frequencyRows;
  FrequencyTableFormat tableFormat;
};

using BehavioralSources = ModelList<DeviceModel, BehavioralSource>;

ParamTable<BehavioralSource> BehavioralSourceParams();
void BehavioralSourceSetup(BehavioralSources& sources, SimCircuit& circuit);
void BehavioralSourceWarnDangling(BehavioralSources& sources, SimCircuit& circuit);

}  // namespace orvane::ORVANE_PRECISION
