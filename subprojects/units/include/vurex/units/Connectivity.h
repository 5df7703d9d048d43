#pragma once
// Connectivity: the numbered material ports of a unit operation (and of a
// flowsheet), the streams attached to them and their balance.
//
// Ports. Inlets are "in1", "in2" ..., outlets "out1", "out2" ...; port number
// k is position k - 1 of `inlets_` or `outlets_`, a null entry a free
// position. The bare names "in" and "out" take the next number (nIn + 1 or
// nOut + 1) and write the chosen name back into the caller's argument. A
// number that already holds a stream is refused ("Port [k]  already in use",
// k the 0-based position), in next-number mode as well: once numbers and the
// bare names are mixed (traced as "===== Mixing in with inXX mode ..."), the
// next number may be taken. A refused attach, also one that
// VertexBase::attach refuses as a duplicate edge, changes nothing. Port
// synonyms of VertexBase are translated first.
//
// Limits. maxNIn and maxNOut (-1: unlimited) bound the port numbers to
// 1 .. max; an unlimited side takes numbers up to 10000 and refuses a
// higher one ("Invalid port [<port>]: beyond the highest port number
// 10000"), before anything is allocated for it; `constraints` holds an 'R' at every required inlet
// position. Only these three are stored; nIn and nOut are rebuilt by the attach calls that
// reconnect a restored case.
//
// check() throws on too many streams and on a missing required inlet, and
// records on the model, in this order: streams outside the tree's id range
// (errors), counts below the limits, gaps between connected ports and
// unlimited ports without any stream (warnings); the last group and the
// counts only for a unit inside a tree (not its own root).
//
// calculateBalance() fills the VertexBase balances from the attached streams:
// inlets minus outlets, over the total phases; the halves of a torn stream
// ("cutsource" set on an outlet, "cutdest" on an inlet) are bypassed, and
// enthalpy only counts for total phases with properties.
//
// Every message names the unit by its tag.

#include "vurex/core/EdgeBase.h"
#include "vurex/core/VertexBase.h"
#include "vurex/persistency/Type.h"

#include <string>
#include <vector>

class Stream;
namespace Vurex::Units {
class EntropyAccount;
}

class Connectivity : public virtual VertexBase {
 public:
  // --- construction -------------------------------------------------------------
  // Registers maxNIn, maxNOut and constraints and reads them back from the
  // store when restoring. The concrete unit then sets its limits and marks
  // its required inlets.
  Connectivity(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Connectivity() override;

  // --- VertexBase -----------------------------------------------------------------
  // Connects `edge` (an EdgeBase) at `port`; see the port rules above. Errors
  // get "Connectivity::attach" appended.
  void attach(Item* edge, std::string& port) override;
  // Disconnects the edge at a numbered port ("in" and "out" are refused as
  // "Invalid port [-1]").
  void detach(std::string port) override;
  // The connection check; always false (findings are thrown or recorded).
  bool check() override;
  // The stream balances, inlets minus outlets. Errors get
  // "Connectivity::calculateBalance" appended.
  void calculateBalance() override;

  // --- checks of the answer ------------------------------------------------------------
  // The balances, the state of every outlet (Stream::checkFinalState; an
  // outlet where its model means nothing, Stream::meaninglessState, is an
  // error of the unit, with the cause where no state of the model meets
  // the outlet's set-points, recordUnreachableOutlets) and, without
  // errors, the second law: the checks every route calls once the unit's
  // answer stands (VertexBase::checkAnswer).
  void checkAnswer() override;
  // Records as the unit's error each outlet's state where its model means
  // nothing (Stream::meaninglessState); the first of them ("" none).
  std::string recordMeaninglessOutlets();
  // Where a simultaneous solve stopped short of an answer: the error the
  // unit's go gives an answer that misses an equilibrium of its reactions
  // (missedEquilibrium), recorded on the unit; that error ("" none).
  std::string recordMissedEquilibrium();
  // Where a simultaneous solve stopped short of an answer, or an answer
  // holds an outlet where its model means nothing: the causes its
  // go records where an outlet's own flash finds no state that meets its
  // set-points (Stream::unreachableState), recorded on the unit for each
  // such outlet; the first of them ("" none). A unit that sets its outlet's
  // set-points itself sets them first.
  virtual std::string recordUnreachableOutlets();
  // The first equilibrium of the unit's reactions its present state misses,
  // as Vurex::Units::equilibriumMiss words it; "" where each is met. Here: a
  // unit without equilibrium reactions.
  virtual std::string missedEquilibrium() { return {}; }
  // The entropy the unit generates from its last calculation's streams and
  // duties, traced at level 1 and warned about when negative
  // (EntropyGeneration.h); part of checkAnswer. Here: a unit without an
  // account, nothing.
  virtual void checkSecondLaw() {}
  // Adds to `account` the heat the unit's streams gave up to the
  // surroundings in its last calculation, at the temperature at which it
  // leaves them: a flowsheet that holds the unit accounts for it through its
  // boundary streams and the heat of its units. Shaft and electrical work
  // carry no entropy and are left out. Here: none.
  virtual void addHeatRejected(Vurex::Units::EntropyAccount& account) const;
  // The streams the unit keeps for itself whose flashes its simultaneous
  // equations hold (an isentropic reference state): a simultaneous solve
  // holds, releases and judges their phases as it does its flowsheet's
  // streams, since no case summary sees them. Here: none.
  virtual std::vector<Stream*> privateFlashes() { return {}; }

  // --- ports ------------------------------------------------------------------------
  // The edge at 0-based position i; ErrorConnectivity "inlet index out of
  // range" beyond maxNIn, "the inlet is not connected" at a free position.
  EdgeBase* inlet(unsigned i) const;
  EdgeBase* outlet(unsigned i) const;
  // Whether position i holds an edge; never fails.
  bool inletConnected(unsigned i) const;
  bool outletConnected(unsigned i) const;
  // Marks inlet position i as required ("index out of range" beyond maxNIn).
  void inletRequired(unsigned i);
  // "in" / "out" followed by k (k >= 1), else "index out of range".
  std::string portInlet(int k) const;
  std::string portOutlet(int k) const;
  // The attached edges by position, free positions null.
  const std::vector<EdgeBase*>& inlets() const { return inlets_; }
  const std::vector<EdgeBase*>& outlets() const { return outlets_; }
  // The attached edges in port order, free positions skipped.
  std::vector<EdgeBase*> connectedInlets() const;
  std::vector<EdgeBase*> connectedOutlets() const;

  // --- counts and limits --------------------------------------------------------------
  Integer nIn;  // "nIn": connected inlets (not stored)
  Integer nOut; // "nOut": connected outlets (not stored)
  // -1 unlimited
  Integer VUREX_ITEM(maxNIn, "Maximum number of connected inlet EdgeBases or -1 for unlimited", -1);
  // -1 unlimited
  Integer VUREX_ITEM(maxNOut, "Maximum number of connected outlet EdgeBases or -1 for unlimited",
                     -1);
  // 'R' per required inlet position
  String VUREX_ITEM(constraints, "Used internally to persist connectivity constraints", "");

 protected:
  // The common start of a unit's go: "no inlet connected, nothing to do"
  // (when `needInlet` and nIn is 0) or "no outlet connected, nothing to do"
  // (when `needOutlet` and nOut is 0) recorded on the model; true when the
  // unit can compute.
  bool portsReady_(bool needInlet, bool needOutlet);

 private:
  struct Side;
  void attachNext_(EdgeBase* edge, std::string& port, Side side);
  void attachNumbered_(EdgeBase* edge, const std::string& port, Side side);
  Side inletSide_();
  Side outletSide_();
  // Records as the unit's errors, once each, what `cause` finds of each
  // outlet stream (none: nothing); the first of them ("" none).
  template <class Cause>
  std::string recordOutletCauses_(const Cause& cause);

  bool inletNumbered_ = false;
  bool outletNumbered_ = false;
  std::vector<EdgeBase*> inlets_;
  std::vector<EdgeBase*> outlets_;
};

// The 0-based position named by the digits after "in" or "out" (base-10
// string-to-long rules: leading blanks and a sign accepted, an empty text is
// 0). ErrorConnectivity from "parse_int" with subject `tag`: "Unparseable
// port [text]" when characters follow the number, "Invalid port [v-1]" when
// the number v is below 1.
unsigned parse_int(const std::string& text, const std::string& tag);
