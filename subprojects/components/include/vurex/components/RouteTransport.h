#pragma once
// Transport properties of a pure component at temperature T (K). Results are
// plain numbers with units: no temperature derivative is carried.

#include "vurex/components/ComponentInterface.h"

class RouteTransport : public virtual ComponentInterface {
 public:
  virtual Vurex::Value muv(const Vurex::Value& T) const = 0;   // Pa*s
  virtual Vurex::Value mul(const Vurex::Value& T) const = 0;   // Pa*s
  virtual Vurex::Value kv(const Vurex::Value& T) const = 0;    // W/(m*K)
  virtual Vurex::Value kl(const Vurex::Value& T) const = 0;    // W/(m*K)
  virtual Vurex::Value sigma(const Vurex::Value& T) const = 0; // N/m

  // Callers may pass the pressure as well; it does not change these properties.
  Vurex::Value muv(const Vurex::Value& T, const Vurex::Value&) const { return muv(T); }
  Vurex::Value mul(const Vurex::Value& T, const Vurex::Value&) const { return mul(T); }
  Vurex::Value kv(const Vurex::Value& T, const Vurex::Value&) const { return kv(T); }
  Vurex::Value kl(const Vurex::Value& T, const Vurex::Value&) const { return kl(T); }
  Vurex::Value sigma(const Vurex::Value& T, const Vurex::Value&) const { return sigma(T); }
};
