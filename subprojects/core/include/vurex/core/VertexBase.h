#pragma once
// VertexBase: the vertex role of a flowsheet graph, the common base of every
// unit operation and of every flowsheet.
//
// Ports and connections. A vertex records which edge (stream) is attached to
// which of its ports as pairs (edge tag, port name), unique on either side:
// an edge sits at one port of the vertex at most and a port holds one edge at
// most. Only the edge's tag is kept, never the edge. The numbered ports
// ("in1", "out2" ...) and their validation belong to the unit's connectivity
// layer, which calls attach and detach here once it has accepted a port.
// Synonyms let a port be addressed under another name; a synonym may not
// begin with "in" or "out", so it never shadows a numbered port.
//
// Drawing. Every port sits on one side of the vertex's picture
// (locationFromPort): by default outlets east, everything else west.
//
// Balances. Among the checks of each answer (checkAnswer), checkBalance
// lets the vertex recompute its stream balances (calculateBalance: inlet
// minus outlet mass and enthalpy flows) and compares them with what the
// vertex's own model accounts for (massBalance, energyBalance; both zero by
// default). A disagreement is logged on the model as "mass flow unbalance" or
// "energy flow unbalance", never thrown:
//   mass:   error   when |cmdot - massBalance| > (|mdotin + mdotout| + 0.1 kg/h) / 1000,
//           warning when it exceeds a hundredth of that;
//   energy: error   when |cduty - energyBalance| > 1 kW, warning above 10 W.
//
// Inputs. A vertex declares the ranges its inputs must lie in (with the
// item, or by boundInput when the range holds only in some modes);
// inputsInRange, at the start of its calculation, logs every
// input outside as an error naming it, and the vertex then calculates
// nothing. Whoever sets an input from outside reads the same bounds
// (inputBounds) before storing it. A feed given to the vertex whose own
// flash ended in error (a state its stream's model refuses) is refused as
// an input is: inletsSound logs each of its errors as one of the vertex's,
// naming the inlet, and the vertex calculates nothing on it.
//
// Failures. A flowsheet's sequential passes, a unit's own calculate and a
// caller of go calculate the vertex through run: a vertex with an input
// outside its range calculates nothing, and an exception out of evaluate
// becomes an error of the vertex; nothing is thrown out of go. A vertex
// with parts that are vertices (a composite unit) is in error when one of
// them is. A vertex that ends its calculation with errors gets the numbers
// of its own items, of its units and streams (a composite's, with all their
// parts) and of the streams that leave it (with their phases) back as they
// were before (a new case's
// estimates on its first calculation), so that no half-done answer stands
// beside the error: after go or its own calculate, or, inside a flowsheet,
// once the flowsheet's whole calculation is over (a pass may fail where the
// next succeeds). A simultaneous solve's residuals call evaluate itself:
// there an Error tells the solver to reject its trial point.
//
// Checks of the answer. Whatever solved the vertex, its answer gets the
// same checks once it stands (checkAnswer): run calls them after a
// sequential calculation without errors, a flowsheet at the answer of its
// simultaneous solve, where the units only wrote residuals.
//
// Construction needs the global component list (one mdotcomps element per
// component): a vertex built while it is empty fails with ErrorRunTime
// "no components defined".

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vurex/core/InputBounds.h"
#include "vurex/core/Model.h"
#include "vurex/core/Task.h"

class VertexBase : public virtual Model, public Task, public Calculatable {
 public:
  // The side of the vertex's picture on which a port is drawn.
  enum Location { north = 0, south = 1, east = 2, west = 3 };

  // --- construction -------------------------------------------------------------
  // The node-creation arguments; the virtual base Model is built by the most
  // derived class from the same arguments, as the language does for every
  // virtual base, so `mostDerived` only keeps the constructors of all
  // vertices alike. With a store, the integer and string items registered so
  // far are read back from it.
  VertexBase(Defaults defaults, int id, Persistency* store, Node* parent, Node* root,
             bool mostDerived = true);
  ~VertexBase() override;

  // --- what the concrete vertices supply --------------------------------------------
  // Computes the vertex; solution mode 0 automatic, 1 sequential,
  // 2 simultaneous, 3 one pass; level is the nesting depth. Raises an Error
  // where the vertex has no answer: the form a solver calls to reject a
  // trial point (see "Failures" above).
  virtual void evaluate(int solutionMode, unsigned level) = 0;
  // evaluate as a unit's own calculate and go (`keepNumbersOnError`) and a
  // flowsheet's sequential pass (not) call it (see "Failures" above).
  void run(int solutionMode, unsigned level, bool keepNumbersOnError = true);
  // Computes the vertex as run does; a failure is an error of the vertex,
  // which keeps its numbers and its outlets' from before. The outlets'
  // messages of before go, as a pass of the flowsheet clears them: they
  // hold what this calculation finds.
  void go(int solutionMode, unsigned level);
  // The checks of a final state, whatever solved it: here the balances
  // (checkBalance). A vertex with more to check (the state of its outlets,
  // the entropy it generates, the range its correlations hold in) extends
  // it, calling its base's first.
  virtual void checkAnswer();
  // Every error of every part of the vertex that is a vertex itself, as an
  // error "part <tag>: <error>" of the vertex (once each, however often it
  // is asked), a part made of parts carrying its own parts' first; true
  // when no part holds any.
  bool partsSound();
  // The numbers of the vertex's own items (quantities, vectors and matrices
  // of quantities), and putting back numbers taken so.
  std::vector<double> ownNumbers() const;
  void restoreOwnNumbers(const std::vector<double>& numbers);
  // Before a calculation of a case read back or moved by a study: every
  // number the vertex's tree derives from its inputs (the left side of an
  // equation, a stage's share of its module) stops counting as an input and,
  // where it is a function of inputs alone, is derived again from them, so
  // that no number an earlier calculation derived is read or checked as
  // given; a derived number that the vertex can tell was edited (not what
  // it derived) is an error of the part that holds it. Here: the same for
  // each part that is a vertex.
  virtual void deriveInputs();
  // Verifies the vertex's connections.
  virtual bool check() = 0;
  // Recomputes cmdot, mdotin, mdotout, mdotcomps and cduty from the streams.
  virtual void calculateBalance() = 0;

  // --- ports and connections --------------------------------------------------------
  // Records `edge` (only its tag is read) at `port`. An edge already attached
  // raises ErrorConnectivity "Duplicate connected edge"; a port that already
  // holds another edge keeps it, silently (the caller has rejected that case).
  // The port is in-out so that the connectivity layer can return the port
  // number it chose.
  virtual void attach(Item* edge, std::string& port);
  // Removes the edge at `port`; none there raises "Port not connected".
  virtual void detach(std::string port);
  // The tag of the edge at `port` ("port not connected" otherwise).
  std::string edgeFromPort(const std::string& port) const;
  // The port of the edge tagged `edge` ("edge not connected" otherwise).
  std::string portFromEdge(const std::string& edge) const;
  // The side of the port of the edge tagged `edge` ("Edge not connected"
  // otherwise), as the virtual locationFromPort decides.
  Location locationFromEdge(const std::string& edge) const;
  // East for names beginning with "out", west for every other name.
  virtual Location locationFromPort(const std::string& port) const;

  // --- synonyms -------------------------------------------------------------------
  // Lets `synonym` stand for `port`; registering it again replaces the port.
  // Synonyms beginning with "in" or "out" raise ErrorConnectivity.
  void registerSynonym(const std::string& synonym, const std::string& port);
  // Replaces a registered synonym by its port name, in place, one step only;
  // any other name is left as it is.
  void translate(std::string& name) const;

  // --- balances ----------------------------------------------------------------------
  // Recomputes the balances and logs an unbalance on the model (see above).
  // An Error raised on the way gets "VertexBase::checkBalance" appended.
  virtual void checkBalance();
  // Net mass flow [kg/s] and net enthalpy flow [W], inlet minus outlet, that
  // the vertex's model accounts for; 0 here.
  virtual Vurex::Value massBalance();
  virtual Vurex::Value energyBalance();
  // Sets every balance variable to zero (value and derivatives, units kept).
  void resetBalances();

  // --- inputs ----------------------------------------------------------------------
  const InputBounds& inputBounds() const { return inputBounds_; }
  // Logs an error for every input outside its range (once, however often it
  // is asked); true when there is none.
  bool inputsInRange();
  // Logs "inlet <port> (stream <tag>): <error>" for every error of every
  // given feed of the vertex (EdgeBase::isGivenFeed), once each however
  // often it is asked; true when there is none. A torn stream or another
  // unit's outlet is no given feed: its state is a solve's to settle.
  bool inletsSound();

  // --- Model ----------------------------------------------------------------------
  // 3 (unit); flowsheets return 4.
  int category() const override;
  // The vertex's icon (".png" when `raster`, else ".svg") at its icon size.
  bool printSvg(const std::string& fileName, bool tiny, bool raster, unsigned offset) override;

 private:
  struct Connections;

  // Traces the connections, in edge-tag order, under `function`.
  void traceConnections(const char* function, const char* head) const;

  std::map<std::string, std::string> synonyms_; // synonym -> port name
  std::unique_ptr<Connections> connections_;
  InputBounds inputBounds_{quantities()};

 protected:
  // Declares a range of one of the vertex's own inputs that its declaration
  // does not carry: one that holds only while `applies`, or one a part of
  // the vertex lists (see InputBounds).
  void boundInput(const Quantity& quantity, InputBounds::Range range,
                  std::function<bool()> applies = {});
  // Declares that the vertex's inputs `shares`, each a share of one whole,
  // sum to at most 1.
  void boundShareSum(std::vector<const Quantity*> shares);
  // Declares that one of the vertex's own inputs is at most `most` (in SI)
  // beside its declared range (see InputBounds::addMost).
  void boundMost(const Quantity& quantity, double most);
  // Declares the bounds a part of the vertex (a rating) lists for its items,
  // each while the part's setup makes the item an input.
  void boundPartInputs(const std::vector<InputBounds::PartBound>& bounds);

  // Balance variables, inlet minus outlet (mdotin and mdotout: the inlet and
  // outlet totals), registered in this order.
  Quantity cmdot_{
      this,         "cmdot",         "Cumulative mass flow inlet minus outlet", 1.0, "kg/s",
      Role::output, Sign::difference};
  Quantity mdotin_{this, "mdotin", "inlet mass flow", 1.0, "kg/s", Role::calculated};
  Quantity mdotout_{this, "mdotout", "outlet mass flow", 1.0, "kg/s", Role::calculated};
  Quantity cduty_{
      this,         "cduty",         "Cumulative enthalpy flow inlet minus outlet", 1.0, "W",
      Role::output, Sign::difference};
  std::vector<Quantity> mdotcomps_; // one per component [kg/h]
};
