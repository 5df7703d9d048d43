#pragma once
// StreamInterface: the part of a stream that its total phase sees, and
// Phase::Total, the link through which a total phase reaches it.
//
// A stream keeps a total phase (tag "Tphase") beside its phases and links it
// to itself once, right after creating it. The total phase then combines the
// stream's phases weighted by their molar phase fractions. Clones, copies and
// total phases held outside a stream are not linked.

#include "vurex/value/Value.h"

#include <vector>

namespace Phase {
class Mass;
}

class StreamInterface {
 public:
  virtual ~StreamInterface() = default;

  // The stream's phases in the stream's order; the total phase is not among
  // them (unless the stream has a single phase, which is its total phase).
  virtual const std::vector<Phase::Mass*>& phases() const = 0;
  // The molar fraction of the stream's flow in `phase` [-], as the stream's
  // flash holds it for the phase's index.
  virtual Vurex::Value phaseFraction(Phase::Mass* phase) = 0;
};

namespace Phase {

// Base of the total phases. The link is not copied by copies or assignments.
class Total {
 public:
  Total() = default;
  Total(const Total&) {}
  Total& operator=(const Total&) { return *this; }

  // Called once by the owning stream.
  void setStream(StreamInterface* stream) { stream_ = stream; }
  // Null until linked.
  StreamInterface* stream() const { return stream_; }

 protected:
  ~Total() = default;

 private:
  StreamInterface* stream_ = nullptr;
};

} // namespace Phase
