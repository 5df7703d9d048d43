// The intercooled multi-stage compressors of one to three stages.

#include "vurex/flowsheet/MultiCompressorIntercooled.h"

#include <cmath>
#include <string>

#include "vurex/flowsheet/CompressionStage.h"
#include "vurex/flowsheet/FlowsheetTypeNames.h"
#include "vurex/flowsheet/MultiStage.h"
#include "vurex/persistency/Cast.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace {

// "MultiCompressorIntercooled<N>::<operation>".
template <int N>
std::string operationName(const char* operation) {
  // For N = 2 and "pre" this gives "MultiCompressorIntercooled<2>::pre", so traces and errors tell
  // the three variants apart.
  return "MultiCompressorIntercooled<" + std::to_string(N) + ">::" + operation;
}

// The base's settings: a copy of the options (the unit's own tag and
// description reach the virtual bases directly) with N compression stages
// joined by vapour streams and liquid condensates, whatever the creation
// settings carry.
Defaults baseSettings(const Defaults& defaults, int stages) {
  Defaults settings = defaults.forChild("", "");
  // These replacements act on the local copy, not on the caller's settings. Fixing nStage to N
  // matters because pre() and post() loop over N and look up each stage by name.
  settings.replaceInteger("nStage", stages)
      .replaceString("typeT", "CompressionStage")
      .replaceString("typeU", "StreamVapor")
      .replaceString("typeV", "StreamLiquid");
  return settings;
}

// Finds stage i, from 0 to N - 1, under the name the base constructor gave it. The cast relies on
// typeT having been forced to CompressionStage in baseSettings().
template <int N>
CompressionStage& stage(MultiCompressorIntercooled<N>& unit, int i, const std::string& caller) {
  return *my_cast<CompressionStage*>(&unit.at(MultiStage::stagename(i)), caller);
}
} // namespace

template <int N>
MultiCompressorIntercooled<N>::MultiCompressorIntercooled(Defaults defaults, int id,
                                                          Persistency* store, Node* parent,
                                                          Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      MultiStageOneTwo(baseSettings(defaults, N), id, store, parent, root) {
  // Static, so each N keeps one string for the whole run and the pointer from c_str() stays valid
  // wherever the trail holds it.
  static const std::string self = operationName<N>("MultiCompressorIntercooled");
  withCallerTrail(self.c_str(), [&] {
    VUREX_TRACE(verbosity_, 3, self.c_str(), "Entered");
    registerSynonym("gasout", "out1");
    registerSynonym("liqout", "out2");
  });
}

template <int N>
MultiCompressorIntercooled<N>::~MultiCompressorIntercooled() = default;

template <int N>
const std::string& MultiCompressorIntercooled<N>::type() const {
  // The last return serves any N other than 1 and 2, which is right as long as 3 is the only other
  // instantiated value.
  if constexpr (N == 1) return FlowsheetTypeNames::multiCompressorIntercooled1;
  if constexpr (N == 2) return FlowsheetTypeNames::multiCompressorIntercooled2;
  return FlowsheetTypeNames::multiCompressorIntercooled3;
}

// Splits the total compression into N equal pressure ratios and hands each stage its set-points
// before the pass. With an inlet at 1 bar, P = 8 bar and N = 3, cr is 8, cri is 2 and the stages
// discharge at 2, 4 and 8 bar. The inlet pressure is a divisor and must not be zero.
template <int N>
void MultiCompressorIntercooled<N>::pre(int, unsigned) {
  static const std::string self = operationName<N>("pre");
  VUREX_TRACE(verbosity_, 3, self.c_str(), "Entered for " << fullTag());
  withCallerTrail(self.c_str(), [&] {
    const Value Pin = inlet(0)->Q("P");
    cr = P / Pin;
    const Value cri = pow(cr, 1.0 / N);
    Value p = Pin;
    VUREX_TRACE(verbosity_, 4, self.c_str(), "P in = " << Pin << " P = " << P);
    VUREX_TRACE(verbosity_, 4, self.c_str(), "cr  = " << cr << " cri = " << cri);
    for (int i = 0; i < N; ++i) {
      CompressionStage& s = stage(*this, i, self);
      s.Q("COOL.T") = T;
      // Multiplied before use, so p is the discharge pressure of stage i and the last stage ends
      // at P, apart from rounding.
      p = p * cri;
      VUREX_TRACE(verbosity_, 4, self.c_str(), "P[" << i << " ] = " << p);
      s.Q("C.P") = p;
      // The cooler works at the discharge pressure of its compressor, so no pressure is lost
      // between stages.
      s.Q("COOL.P") = p;
      s.S("C.option") = "P";
      s.Q("C.theta") = theta;
      s.Q("C.etaM") = etaM;
      s.Q("C.etaE") = etaE;
    }
  });
}

template <int N>
void MultiCompressorIntercooled<N>::post(int, unsigned) {
  static const std::string self = operationName<N>("post");
  VUREX_TRACE(verbosity_, 3, self.c_str(), "Entered for " << fullTag());
  withCallerTrail(self.c_str(), [&] {
    // The totals are members that survive from pass to pass; without clearing, each pass would add
    // its work and duty to the previous sums.
    We.clear();
    duty.clear();
    for (int i = 0; i < N; ++i) {
      CompressionStage& s = stage(*this, i, self);
      We += s.Q("C.We");
      duty += s.Q("COOL.duty");
    }
    VUREX_TRACE(verbosity_, 4, self.c_str(), "Done");
  });
  // Reached only when the sums are complete: an exception in the block above leaves the count as
  // it was.
  incrementCalculations();
}

template <int N>
void MultiCompressorIntercooled<N>::setup() {
  static const std::string self = operationName<N>("setup");
  withCallerTrail(self.c_str(), [&] { MultiStageOneTwo::setup(); });
}

// The member definitions live in this source file, so other sources can link only to the variants
// instantiated here. A further stage count needs a line here and its own name in type().
template class MultiCompressorIntercooled<1>;
template class MultiCompressorIntercooled<2>;
template class MultiCompressorIntercooled<3>;
