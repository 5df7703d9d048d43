#pragma once
// Transport properties of a pure component at temperature T (K). Results are
// plain numbers with units: no temperature derivative is carried.

#include "vurex/components/ComponentInterface.h"

class RouteTransport : public virtual ComponentInterface {
 public:
  virtual GenericValue<GenericActive<double>>
  muv(const GenericValue<GenericActive<double>>& T) const = 0; // Pa*s
  virtual GenericValue<GenericActive<double>>
  mul(const GenericValue<GenericActive<double>>& T) const = 0; // Pa*s
  virtual GenericValue<GenericActive<double>>
  kv(const GenericValue<GenericActive<double>>& T) const = 0; // W/(m*K)
  virtual GenericValue<GenericActive<double>>
  kl(const GenericValue<GenericActive<double>>& T) const = 0; // W/(m*K)
  virtual GenericValue<GenericActive<double>>
  sigma(const GenericValue<GenericActive<double>>& T) const = 0; // N/m

  // Callers may pass the pressure as well; it does not change these properties.
  GenericValue<GenericActive<double>> muv(const GenericValue<GenericActive<double>>& T,
                                          const GenericValue<GenericActive<double>>&) const {
    return muv(T);
  }
  GenericValue<GenericActive<double>> mul(const GenericValue<GenericActive<double>>& T,
                                          const GenericValue<GenericActive<double>>&) const {
    return mul(T);
  }
  GenericValue<GenericActive<double>> kv(const GenericValue<GenericActive<double>>& T,
                                         const GenericValue<GenericActive<double>>&) const {
    return kv(T);
  }
  GenericValue<GenericActive<double>> kl(const GenericValue<GenericActive<double>>& T,
                                         const GenericValue<GenericActive<double>>&) const {
    return kl(T);
  }
  GenericValue<GenericActive<double>> sigma(const GenericValue<GenericActive<double>>& T,
                                            const GenericValue<GenericActive<double>>&) const {
    return sigma(T);
  }
};
