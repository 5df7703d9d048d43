#pragma once
// Model: the base of every calculable object (phases, streams, unit
// operations, flowsheets, reactions, rating models, cases).
//
// To an Object it adds what a calculation needs:
//   - "nCalculations", the count of completed calculations (pristine while 0);
//   - "errors" and "warnings", the messages of the last calculation. They are
//     stored items, not exceptions: a convergence failure is logged on the
//     model that met it (addError / addWarning), and the command that ran the
//     calculation gathers the whole tree's messages into the root
//     (reportMessages), each relabelled with the path of the model that
//     logged it ("text @ child:grandchild");
//   - the category, the calculation entry points and the objective that the
//     concrete classes supply;
//   - component-indexed quantities through the global component list;
//   - the printers: text, XML pages and their table of contents, the
//     spreadsheet content and the small SVG pictures.
//
// Every walk over the children converts each child with my_cast<Model*> and
// names its own operation as the caller, so a child that is not a model stops
// the walk with ErrorDynamicCast.

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "vurex/persistency/Cast.h"
#include "vurex/persistency/Object.h"

class ObjectiveNleAd;

class Model : public Object {
 public:
  // --- construction -----------------------------------------------------------
  // The Object part from the same arguments, then "nCalculations" (0),
  // "errors" and "warnings" (empty), registered in this order.
  Model(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  // Copies would leave the value tables pointing at the source's items.
  Model(const Model&) = delete;
  ~Model() override;

  // --- what the concrete classes supply -----------------------------------------
  // The Category code: 1 phase, 2 stream, 3 unit, 4 flowsheet, 5 option.
  virtual int category() const = 0;
  // Computes the model from its inputs; failures are logged, not thrown.
  virtual void calculate(int level) = 0;
  // Prepares the model after its inputs have been set.
  virtual void setup() = 0;
  // The iteration limit handed to solvers: 200.
  virtual int maximumIterations() const;
  // Rebuilds the members that are not stored, after construction or restore.
  virtual void initializeNonPersistents() = 0;
  // The model's own system of equations, or null.
  virtual ObjectiveNleAd* objective() = 0;
  // What makes the numbers this model holds no sound start for a further
  // calculation: a number its solve sets outside its physical range (a
  // negative flow, a stage-cut estimate outside 0 to 1), named with its
  // value; empty when they are one (the default).
  virtual std::string unsoundStart() const;
  // "<tag> = <value>: <why>", the form of its verdicts.
  static std::string startVerdict(const std::string& tag, double value, const char* why);
  // With `on`, the model's sequential passes start from its own answer to
  // the state each pass meets (a membrane stage: the stage cut that closes
  // for the feed it gets) instead of the estimate it holds, until called
  // with false; whether the model has such a start (none by default). A
  // shared estimate can lie where a solve only creeps towards the answer.
  virtual bool startFromOwnAnswer(bool on);
  // The state beyond its items that the model's next calculation starts
  // from (a stream's flash unknowns and what its phase models chose while
  // solving), appended to `numbers`; and put back from the `count` numbers
  // it appended, where a snapshot of the tree is restored: the calculation
  // after the restore then starts where it would have started then. None
  // by default.
  virtual void takeCalculationStart(std::vector<double>& numbers);
  virtual void restoreCalculationStart(const double* numbers, std::size_t count);

  // --- calculation state ----------------------------------------------------------
  bool isPristine() const { return nCalculations_.value() == 0; }
  int calculations() const { return nCalculations_.value(); }
  void incrementCalculations() { nCalculations_ += 1; }
  void setPristine();
  // This model and every model below it.
  void setPristineRecursive();
  // Clears the input flag of every quantity of this model and of the subtree.
  void unSetInput();
  // Elapsed seconds of the model's last calculation (not stored).
  void setCalculationTime(double seconds) { calculationTime_ = seconds; }
  double calculationTime() const { return calculationTime_; }

  // --- errors and warnings of the last calculation ------------------------------
  const std::vector<std::string>& errors() const { return errors_.value(); }
  const std::vector<std::string>& warnings() const { return warnings_.value(); }
  // Log a message (an empty one is dropped silently).
  void addError(std::string message);
  void addWarning(std::string message);
  // Trace the logging line, then append.
  void reportError(std::string message);
  void reportWarning(std::string message);
  // Gathers the messages of the whole subtree into this model: each child
  // first gathers its own subtree, then its entries are relabelled with its
  // tag and appended here. A message already carried is not carried again:
  // repeated calls add only what was logged since.
  void reportMessages();
  // Empties errors and warnings of this model and of its subtree.
  void resetErrors();
  // Replaces the errors and warnings of this model alone, without trace
  // lines: messages kept from an earlier calculation, put back.
  void restoreMessages(std::vector<std::string> errors, std::vector<std::string> warnings);

  // --- component-indexed quantities -----------------------------------------------
  using Object::Q;
  // Object::Q with the component's position in the global list; an unknown
  // name raises ErrorNoComponent.
  Vurex::Value& Q(const std::string& tag, int row, std::string component) override;
  Vurex::Value& Q(const std::string& tag, std::string component) override;
  // Unless `vector` already holds one element per component, appends
  // tag[i] ("description of <component i>", copies of `value`) for every
  // component, given the flags of `role` alone (Role::calculated for the
  // numbers a calculation sets); then registers every element in table Q.
  void addComponentVector(std::vector<Quantity>& vector, const std::string& tag,
                          const std::string& description, Vurex::Value value,
                          Role role = Role::none);

  // --- embedded sub-objects ------------------------------------------------------
  // Builds or restores the numbered list of embedded sub-objects of class T (a
  // pointer type, e.g. Reaction*) that the owner's constructor keeps in
  // `objects`, resized to `count`. Element i has the tag tagPrefix + "[i]".
  //   creating (no store): the registered type of element i is the string
  //     setting typeOptionPrefix + "[i]" of `defaults`; a missing one raises
  //     ErrorRunTime "type unspecified for <tag>". Every element is created
  //     as a child with `description`.
  //   restoring: every child whose registered type begins with `typeKey` is
  //     an element and goes to the index in its tag ("reactions[10]" is
  //     element 10). A child without an index, with an index of `count` or
  //     more or with the index of another child, or fewer elements than
  //     `count`, raises ErrorRunTime "inconsistency while adding sub-Objects".
  // A child whose type resolves to the class of the owner or of one of its
  // ancestors would nest without end: it is refused with ErrorRunTime
  // "recursive unit type <type>". Errors name "Model::addSubObjects<typeKey>";
  // an element that is no T raises ErrorDynamicCast. `verbosityOffset` is
  // added to the model's verbosity for the trace lines.
  template <class T>
  void addSubObjects(int verbosityOffset, const Defaults& defaults, Persistency* store, int count,
                     const std::string& typeOptionPrefix, const std::string& typeKey,
                     const std::string& tagPrefix, const std::string& description,
                     std::vector<T>& objects);

  // --- printers -----------------------------------------------------------------
  // Text export: heading, the switched-on sections and, when `recursive`,
  // the children framed by begin and end lines. Returns `out`.
  std::ostream& print(std::ostream& out, bool strings, bool quantities, bool integers,
                      bool recursive) const;

  // Writes <directory>/<id>.xml for this model and every model below it.
  // `preceding` and `following` are this model's neighbours among its
  // siblings (none for a root). A page that cannot be written raises
  // ErrorRunTime ("can not write to <file>").
  virtual void printXml(const std::string& directory, const Model* preceding = nullptr,
                        const Model* following = nullptr);
  // The table-of-contents element of this model, children nested inside
  // (streams, then flowsheets, then the rest), indented by `indent` blanks.
  void printXmlToc(std::ostream& out, int indent) const;

  // The OpenDocument spreadsheet content (content.xml): one row per stream
  // below this model and one per further phase of each stream.
  void printOds(std::ostream& out) const;

  // Writes <directory>/<id + offset>.svg for this model and every model below
  // it (depth-first, parents first) and appends each file name written to
  // `names`. A picture that cannot be written is reported on standard error
  // and not listed; the walk goes on.
  void printSvgAll(const std::string& directory, bool tiny, bool raster, unsigned offset,
                   std::vector<std::string>& names);
  // Writes this model's picture into `fileName` (Utility::OutputFile); a
  // file that may not be written raises ErrorRunTime "can not write to
  // <fileName>: <reason>". Here: the generic icon of the model's category
  // (".png" when `raster`, else ".svg"), 100 by 100.
  virtual bool printSvg(const std::string& fileName, bool tiny, bool raster, unsigned offset);
  // The SVG document whose only content is one image reference.
  static std::ostream& writeSvgImage(const Model& model, std::ostream& out,
                                     const std::string& image, double width, double height);

 protected:
  Integer nCalculations_{this, "nCalculations", "Number of times the model has been calculated", 0};
  StringVector errors_{this, "errors", "Errors from the last computation", 0, ""};
  StringVector warnings_{this, "warnings", "Warnings from the last computation", 0, ""};

 private:
  double calculationTime_ = 0.0; // s
  // The non-template part of addSubObjects: validates count, then creates or
  // finds the elements and hands each to `place` in index order.
  static std::size_t subObjectCount_(int count, const std::string& typeKey);
  void addSubObjectNodes_(int verbosityOffset, const Defaults& defaults, Persistency* store,
                          std::size_t count, const std::string& typeOptionPrefix,
                          const std::string& typeKey, const std::string& tagPrefix,
                          const std::string& description,
                          const std::function<void(std::size_t, Node&)>& place);

  // The spreadsheet rows: of every stream below `model`, of the streams that
  // are direct children of `model`, and of one stream. `counter` numbers the
  // data rows from 1; `root` is the model printOds was called on.
  static void printRecursiveStreamsToOds_(const Model& root, std::ostream& out, const Model& model,
                                          int& counter);
  static void printStreamsToOds_(const Model& root, std::ostream& out, const Model& model,
                                 int& counter);
  static void printStreamToOds_(const Model& root, std::ostream& out, const Model& stream,
                                int& counter);
};

template <class T>
void Model::addSubObjects(int verbosityOffset, const Defaults& defaults, Persistency* store,
                          int count, const std::string& typeOptionPrefix,
                          const std::string& typeKey, const std::string& tagPrefix,
                          const std::string& description, std::vector<T>& objects) {
  const std::size_t n = subObjectCount_(count, typeKey);
  objects.resize(n);
  addSubObjectNodes_(verbosityOffset, defaults, store, n, typeOptionPrefix, typeKey, tagPrefix,
                     description, [&objects](std::size_t i, Node& child) {
                       objects[i] = my_cast<T>(&child, "Model::addSubObjects");
                     });
}
