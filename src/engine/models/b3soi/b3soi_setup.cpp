// The set-up of the silicon-on-insulator devices: the card's defaults, the modes and nodes of each instance, and
// its stamps.
#include "engine/models/b3soi/b3soi.h"

namespace orvane::ORVANE_PRECISION {
namespace {

using B = B3soiBinned;
using P = B3soiPlain;

// Fills what the card left open and depends on the device type, a mode or another value. The order
// counts: cox and xj must be there before the overlap capacitances are worked out from them.
void SetModelDefaults(B3soiModel& model, const SimCircuit& circuit) {
  RunLog& log = circuit.log;
  B3soiCard& card = model.card;
  B3soiPlainCard& plain = model.plain;
  P& p = model.p();
  // A card without toxm gets tox, so the later scaling of the body-effect terms by tox / toxm is
  // then a factor of 1.
  p.toxm = plain.Given(&P::toxm) ? p.toxm : p.tox;
  model.cox = kCompactOxidePermittivity / p.tox;
  // Mode 3 is kept here although it is no final mode: SetUpInstance turns it into 0, 1 or 2 for
  // each instance.
  if (model.soimod < 0 || model.soimod > 3) {
    model.soimod = 0;
    log.Printf("Warning: soiMod has been set to its default value: 0.\n");
  }
  if (model.rgatemod < 0 || model.rgatemod > 3) {
    model.rgatemod = 0;
    log.Printf("Warning: rgateMod has been set to its default value: 0.\n");
  }
  if (model.fnoimod != 0 && model.fnoimod != 1) {
    model.fnoimod = 1;
    log.Printf("Warning: fnoiMod has been set to default value:1.\n");
  }
  if (model.tnoimod != 0 && model.tnoimod != 1) {
    model.tnoimod = 0;
    log.Printf("Warning: tnoiMod has been set to default value:0.\n");
  }
  // Charges are defined for capmod 2 and 3; any other value is evaluated as 2 (the check says it is unsupported).
  const bool n = model.type > 0;
  card.Default(&B::dsub, card.base.drout);
  card.Default(&B::vth0, n ? 0.7 : -0.7);
  // For mobility mode 3 these two coefficients are on a scale 1e9 times larger, so the default
  // must follow mobmod.
  card.Default(&B::uc, model.mobmod == 3 ? -0.0465 : -4.65e-11);
  card.Default(&B::uc1, model.mobmod == 3 ? -0.056 : -5.6e-11);
  card.Default(&B::u0, n ? 0.067 : 0.025);
  card.Default(&B::xj, p.tsi);
  card.Default(&B::xdif, card.base.xbjt);
  card.Default(&B::aigc, n ? 0.43 : 0.31);
  card.Default(&B::aigsd, n ? 0.43 : 0.31);
  card.Default(&B::bigc, n ? 0.054 : 0.024);
  card.Default(&B::bigsd, n ? 0.054 : 0.024);
  card.Default(&B::cigc, n ? 0.075 : 0.03);
  card.Default(&B::cigsd, n ? 0.075 : 0.03);
  // The temperature pass reads tnom without testing whether it is set, so it has to be filled
  // here.
  if (!model.tnom) model.tnom = circuit.nominalTemperature;
  const auto fill = [&](Real P::*member, Real value) {
    if (!plain.Given(member)) p.*member = value;
  };
  fill(&P::dwc, p.wint);
  // Read before dlc is filled from lint, because overlap below must tell a length given on the
  // card from a filled one.
  const bool dlcGiven = plain.Given(&P::dlc);
  fill(&P::dlc, p.lint);
  fill(&P::dlcig, p.lint);
  fill(&P::toxqm, p.tox);
  // For a tox of 1e-8 the logarithm is ln(41) = 3.714, which gives about 8.16e-11.
  fill(&P::cf, 2.1983327441279408e-11 * std::log(1 + 4e-7 / p.tox));
  // A given, positive dlc yields dlc * cox less the card's length term. Otherwise the overlap is
  // taken as 0.6 of the junction depth: an xj of 1e-7 and a cox of 3.5e-3 give 2.1e-10.
  const auto overlap = [&](Real lengthTerm) {
    return dlcGiven && p.dlc > 0 ? p.dlc * model.cox - lengthTerm : 0.6 * card.base.xj * model.cox;
  };
  fill(&P::cgdo, overlap(card.base.cgdl));
  fill(&P::cgso, overlap(card.base.cgsl));
  fill(&P::noia, n ? 6.25e41 : 6.188e40);
  fill(&P::noib, n ? 3.125e26 : 1.5e25);
}

// Needs the model's defaults in place. The fields soimod and rgatemod hold what the instance gave
// and may be empty, while soiMod and rgateMod hold the mode in force.
void SetUpInstance(B3soiModel& model, B3soiInstance& mos, SimCircuit& circuit) {
  RunLog& log = circuit.log;
  P& p = model.p();
  circuit.topology.RecordNodePair(mos.nodes[kSoiS], mos.nodes[kSoiD]);
  circuit.states.Allocate(mos.state);
  // The temperature pass dereferences both values and makes them part of the size key, so neither
  // may stay empty.
  if (!mos.rth0) mos.rth0 = p.rth0;
  if (!mos.cth0) mos.cth0 = p.cth0;

  std::array<Equation, kSoiNodeCount> nodes{};
  // The first four terminals have fixed meanings. What the fifth to seventh stand for depends on
  // how many are given and on tnodeout, and is settled below.
  std::copy_n(mos.nodes.begin(), 4, nodes.begin());
  const Equation fifth = mos.nodes[4];
  const Equation sixth = mos.nodes[5];
  const Equation seventh = mos.nodes[6];
  // The 1 or 0 only tells whether there is a series resistance. Its value is set later by
  // FillInstance.
  nodes[kSoiDp] = mos.drainResistance.Setup(circuit, mos, nodes[kSoiD], "drain", p.rsh * mos.nrd > 0 ? 1 : 0);
  nodes[kSoiSp] = mos.sourceResistance.Setup(circuit, mos, nodes[kSoiS], "source", p.rsh * mos.nrs > 0 ? 1 : 0);

  // Both depend on the model alone, so each instance writes the same values. The temperature pass
  // reads cbox, which is one reason why set-up must run first.
  model.cbox = kCompactOxidePermittivity / p.tbox;
  model.csi = kCompactSiliconPermittivity / p.tsi;
  const B3soiBinned& base = model.card.base;
  // Half the film's depletion charge over its capacitance is taken from vbsa + 0.8, with 1e6
  // turning nch into a density per cubic metre. With nch = 1e17, tsi = 1e-7 and vbsa and nlx zero,
  // this leaves about 0.03. The drawn length is used, as the effective one is not known yet.
  const Real estimate = p.vbsa + 0.8 - 0.5 * kCompactCharge * base.nch * 1e6 * (1 + base.nlx / mos.l) * p.tsi / model.csi;

  mos.soiMod = model.soimod;
  if (mos.soimod) {
    if (*mos.soimod >= 0 && *mos.soimod <= 3) {
      mos.soiMod = *mos.soimod;
    } else {
      log.Printf("Warning: soiMod has been set to its global value %d.\n", model.soimod);
    }
  }
  // Mode 3 chooses by the estimate: above vbs0fd it becomes 2, below vbs0pd 0, and between them 1.
  // An estimate of 0.03 with limits of 0.5 and 0 gives 1.
  if (mos.soiMod == 3) mos.soiMod = estimate > p.vbs0fd ? 2 : estimate < p.vbs0pd ? 0 : 1;

  // The body, the body contact and the temperature node.
  Equation body = kGround;
  Equation contact = kGround;
  // kNoTerminal marks the temperature node as undecided until the self-heating step below.
  Equation thermal = kNoTerminal;
  mos.bodyMod = 0;
  mos.floatingBody = false;
  const bool noResistance = p.rbody == 0 && p.rbsh == 0;
  const auto makeBody = [&] { return circuit.unknowns.MakeInternalNode(mos, "Body"); };
  if (mos.soiMod == 2) {
    // In mode 2 the body stays at ground and gets no node. With tnodeout the last terminal given
    // is the temperature.
    if (mos.tnodeout) thermal = seventh != kNoTerminal ? seventh : sixth != kNoTerminal ? sixth : fifth;
  } else if (fifth == kNoTerminal) {
    // With four terminals nothing holds the body, so it floats on a node of its own.
    body = makeBody();
    mos.floatingBody = true;
  } else if (!mos.tnodeout || seventh != kNoTerminal) {
    // The fifth terminal is the body contact here. With tnodeout this branch is reached only when
    // the seventh terminal is given, and that one is the temperature.
    if (mos.tnodeout) thermal = seventh;
    contact = fifth;
    if (sixth == kNoTerminal) {
      // Without resistance the contact and the body are one node (bodyMod 2). Otherwise the body
      // gets its own node behind the resistance (bodyMod 1).
      if (noResistance) {
        body = contact;
        mos.bodyMod = 2;
      } else {
        body = makeBody();
        mos.bodyMod = 1;
      }
    } else {
      // The sixth terminal is the body itself, a node apart from the contact, so the resistance
      // between the two must not be zero.
      body = sixth;
      mos.bodyMod = 1;
      if (noResistance) {
        log.Printf("Warning: model parameter rbody=0!\n");
        p.rbody = 1.0;
      }
    }
  } else if (sixth == kNoTerminal) {
    // Five terminals with tnodeout: the fifth is the temperature, which leaves no contact, and the
    // body floats.
    thermal = fifth;
    body = makeBody();
    mos.floatingBody = true;
  } else {
    // Six terminals with tnodeout: the fifth is the contact and the sixth the temperature.
    thermal = sixth;
    contact = fifth;
    if (noResistance) {
      body = contact;
      mos.bodyMod = 2;
    } else {
      body = makeBody();
      mos.bodyMod = 1;
    }
  }
  // Without self-heating the temperature node becomes ground, even if a terminal was chosen for it
  // above.
  mos.selfHeating = model.shmod == 1 && *mos.rth0 != 0;
  if (!mos.selfHeating) {
    thermal = kGround;
  } else if (thermal == kNoTerminal) {
    thermal = mos.soiMod != 2 && seventh != kNoTerminal && !mos.tnodeout ? seventh
                                                                         : circuit.unknowns.MakeInternalNode(mos, "Temp");
  }
  nodes[kSoiP] = contact;
  nodes[kSoiB] = body;
  nodes[kSoiT] = thermal;

  mos.rgateMod = model.rgatemod;
  if (mos.rgatemod) {
    if (*mos.rgatemod >= 0 && *mos.rgatemod <= 3) {
      mos.rgateMod = *mos.rgatemod;
    } else {
      log.Printf("Warning: rgateMod has been set to its global value %d.\n", model.rgatemod);
    }
  }
  // Without a gate network the inner and middle gates are the outer gate itself. Modes 1 and 2
  // split off the inner gate, and mode 3 the middle one as well.
  nodes[kSoiGi] = nodes[kSoiG];
  nodes[kSoiGm] = nodes[kSoiG];
  const Real xrcrg1 = model.card.base.xrcrg1;
  if (mos.rgateMod > 0) {
    nodes[kSoiGi] = circuit.unknowns.MakeInternalNode(mos, "gate");
    if (mos.rgateMod == 1 && p.rshg <= 0) log.Printf("Warning: rshg should be positive for rgateMod = 1.\n");
    if (mos.rgateMod == 2) {
      if (p.rshg <= 0) {
        log.Printf("Warning: rshg <= 0.0 for rgateMod = 2!\n");
      } else if (xrcrg1 <= 0) {
        log.Printf("Warning: xrcrg1 <= 0.0 for rgateMod = 2!\n");
      }
    }
  }
  if (mos.rgateMod == 3) {
    nodes[kSoiGm] = circuit.unknowns.MakeInternalNode(mos, "midgate");
    if (p.rshg <= 0) {
      log.Printf("Warning: rshg should be positive for rgateMod = 3.\n");
    } else if (xrcrg1 <= 0) {
      log.Printf("Warning: xrcrg1 should be positive for rgateMod = 3.\n");
    }
  }
  if (mos.debug != 0) {
    // Each shows its quantity as the voltage across a unit conductance to ground, which is its DC path: unrecorded,
    // the node would count as floating and be anchored on top of it, halving what it shows.
    for (size_t i = 0; i < kB3soiDebugNodes.size(); ++i) {
      const Equation node = circuit.unknowns.MakeInternalNode(mos, kB3soiDebugNodes[i]);
      mos.debugStamps[i].Bind(circuit, node, kGround);
      circuit.topology.RecordNodePair(node, kGround);
    }
  }
  // The body reaches the channel through its junctions, the inner gate its outer one, the temperature ground.
  circuit.topology.RecordNodePair(nodes[kSoiB], nodes[kSoiSp]);
  circuit.topology.RecordNodePair(nodes[kSoiGi], nodes[kSoiG]);
  circuit.topology.RecordNodePair(nodes[kSoiGm], nodes[kSoiG]);
  circuit.topology.RecordNodePair(nodes[kSoiT], kGround);
  constexpr int kNone = B3soiStamps::kNoNode;
  // Voltages are taken against the inner source, except the temperature, which has no partner
  // node.
  mos.stamps.Bind(circuit, nodes,
                  {{{kSoiGi, kSoiSp},
                    {kSoiDp, kSoiSp},
                    {kSoiB, kSoiSp},
                    {kSoiE, kSoiSp},
                    {kSoiP, kSoiSp},
                    {kSoiT, kNone},
                    {kSoiG, kSoiSp},
                    {kSoiGm, kSoiSp}}},
                  {kSoiDp, kSoiSp, kSoiGi, kSoiB, kSoiE, kSoiP, kSoiT, kSoiG, kSoiGm});
}

}  // namespace

void B3soiSetup(B3soiModels& models, SimCircuit& circuit) {
  // Every model comes first, because the instances read the defaults filled here.
  for (B3soiModel& model : models.models) SetModelDefaults(model, circuit);
  for (auto& block : models.blocks) {
    for (B3soiInstance& mos : block.instances) {
      // An instance with m of zero gets no nodes or states. The temperature pass skips it by the
      // same test, and the two must stay alike.
      if (mos.m == 0) continue;
      SetUpInstance(*block.model, mos, circuit);
    }
  }
}

}  // namespace orvane::ORVANE_PRECISION
