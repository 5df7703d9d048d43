// Two-step biogas upgrading without recycle.

#include "cases/Quorin2010Fig6b.h"

#include "vurex/components/ListComponents.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Utility::withCallerTrail;

// Results are registered for new and stored cases alike; the units and streams are built only when
// the store is null. The flowsheet has no recycle, so the setup defines no cut.
Quorin2010Fig6b::Quorin2010Fig6b(Defaults defaults, int id, Persistency* store, Node* parent,
                                 Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      CaseFlowSheet(defaults, id, store, parent, root) {
  constexpr const char* self = "Quorin2010Fig6b::Quorin2010Fig6b";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    addRecoveryAndPurity();
    markResultOutputs({&powerC1, &powerC2, &power});
    if (store == nullptr)
      build(self, defaults,
            {{"MODULE1", "MembraneMulti12<Membrane12Cstr>", "Gas membrane unit 1"},
             {"MODULE2", "MembraneMulti12<Membrane12Cstr>", "Gas membrane unit 2"},
             {"C1", "MultiCompressorIntercooled3", "Compressor 1"},
             {"C2", "MultiCompressorIntercooled3", "Compressor 2"},
             {"MIX", "Mixer", "Retentate mixer"}},
            // clang-format off
            {{"FEED", "System feed", "source", "out", "C1", "in"},
             {"FEED1", "Membrane 1 feed", "C1", "gasout", "MODULE1", "feed"},
             {"FEED1A", "Dummy water condensate", "C1", "liqout", "sink", "in", "StreamLiquid"},
             {"PERMEATE1", "Permeate from membrane 1", "MODULE1", "permeate", "C2", "in"},
             {"RETENTATE1", "Retentate from membrane 1", "MODULE1", "retentate", "MIX", "in"},
             {"FEED2", "Membrane 2 feed", "C2", "gasout", "MODULE2", "feed"},
             {"FEED2A", "Dummy water condensate", "C2", "liqout", "sink", "in", "StreamLiquid"},
             {"PERMEATE2", "Permeate from membrane 2", "MODULE2", "permeate", "sink", "in"},
             {"RETENTATE2", "Retentate from membrane 2", "MODULE2", "retentate", "MIX", "in"},
             {"RETENTATES", "Total retentate from membranes 1 and 2", "MIX", "out", "sink", "in"}});
    // clang-format on
  });
}

Quorin2010Fig6b::~Quorin2010Fig6b() = default;

void Quorin2010Fig6b::setup() {
  constexpr const char* self = "Quorin2010Fig6b::setup";
  withCallerTrail(self, [&] {
    // The units' own setups run first, so the inputs set below are the ones that stand.
    setupEmbedded(self);
    A.set(1167.0, "m2");
    k1.set(0.79, "");
    // k2 is marked as an output because makeUserEquations derives it from k1; to shift the split,
    // change k1.
    k2.setOutput();
    traceBlock(self, SetupBlock::inputs);
    // Both modules alike; the O2 permeance (element 4) keeps the module's
    // value. The areas are the starting values of the area split.
    for (const auto& [module, area] :
         {std::pair{"MODULE1", 0.79 * 1167.0}, std::pair{"MODULE2", 0.21 * 1167.0}}) {
      // The areas come to 921.93 m2 and 245.07 m2, together the 1167 m2 of A. They repeat A and k1
      // as plain numbers, so a new default for either has to be carried over here as well.
      const std::string m = module;
      setInput(m + ".permeance", 0, 100.0, "GPU");
      // CH4: CO2 at 100 GPU permeates 30 times as fast, in both modules.
      setInput(m + ".permeance", 1, 10.0 / 3.0, "GPU");
      setInput(m + ".permeance", 2, 150.0, "GPU");
      setInput(m + ".permeance", 3, 2.0, "GPU");
      setInput(m + ".Ppermeate", 1.0, "bar");
      setInput(m + ".A", area, "m2");
    }
    for (const char* compressor : {"C1", "C2"}) {
      const std::string c = compressor;
      // Both compressors deliver at 20 bar, but C1 starts from the feed's 1.2 bar and C2 from the
      // 1 bar permeate of MODULE1, so C2 has the higher pressure ratio, 20 against about 16.7.
      setInput(c + ".P", 20.0, "bar");
      setInput(c + ".T", 313.15, "K");
      setInput(c + ".theta", 0.75, "");
      setInput(c + ".etaM", 0.95, "");
      setInput(c + ".etaE", 0.98, "");
    }
    traceBlock(self, SetupBlock::outputs);
    specifyStream(self, {.stream = "FEED",
                         .P = 1.2,
                         .T = 313.15,
                         .flow = 0.012231096146668308,
                         .fractions = {{"CH4", 0.65}, {"CO2", 0.35}, {"H2O", 0.0}}});
  });
}

void Quorin2010Fig6b::makeUserEquations(AssignmentPosition& position) {
  constexpr const char* self = "Quorin2010Fig6b::makeUserEquations";
  traceUserEquations(self, UserEquationTrace::upperCase);
  withCallerTrail(self, [&] {
    // k2 is derived before the area of MODULE2, which uses it. With k1 = 0.6 and A = 1167 m2, k2
    // becomes 0.4 and the areas 700.2 m2 and 466.8 m2.
    addDerivation(position, k2, dimensionlessOne() - k1, "Fraction of total area to module II",
                  "One - k1");
    // The two derivations replace the areas given in setup, so a module's area is changed through
    // A or k1, not by setting it directly.
    addDerivation(position, Q("MODULE1.A"), k1 * A, "Area of module I", "k1 * A");
    addDerivation(position, Q("MODULE2.A"), k2 * A, "Area of module II", "k2 * A");
  });
}

void Quorin2010Fig6b::post(int, unsigned) {
  runPost("Quorin2010Fig6b::post", [&] {
    // The feed is dry, so the recovery of H2O is 0/0, not a number; its purity is still a plain
    // mole fraction.
    for (int i = 0; i < NCOMPONENTS; ++i)
      setRecoveryAndPurity(i, shareOfFeed(componentFlow("RETENTATES", i), componentFlow("FEED", i)),
                           moleFraction("RETENTATES", i));
    powerC1 = Q("C1.We");
    powerC2 = Q("C2.We");
    // The sum uses the two powers just read, so it has to follow them.
    power = powerC1 + powerC2;
  });
}
