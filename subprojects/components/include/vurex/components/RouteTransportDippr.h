#pragma once
// Transport properties from DIPPR correlations, each valid on [Tmin, Tmax]
// of its set and continued outside so that value and slope stay continuous
// and the property stays positive:
//   kl  equation 100 (quartic),  kv, muv  equation 102,
//   mul equation 101,            sigma    equation 106 in T / Tc.
// Each set holds A, B, C, D, E, Tmin, Tmax.

#include "vurex/components/Parameters.h"
#include "vurex/components/RouteTransport.h"

class RouteTransportDippr : public virtual RouteTransport {
 public:
  RouteTransportDippr(const Parameters& kl, const Parameters& kv, const Parameters& mul,
                      const Parameters& muv, const Parameters& sigma);

  using RouteTransport::kl;
  using RouteTransport::kv;
  using RouteTransport::mul;
  using RouteTransport::muv;
  using RouteTransport::sigma;
  Vurex::Value muv(const Vurex::Value& T) const override;
  Vurex::Value mul(const Vurex::Value& T) const override;
  Vurex::Value kv(const Vurex::Value& T) const override;
  Vurex::Value kl(const Vurex::Value& T) const override;
  Vurex::Value sigma(const Vurex::Value& T) const override;

 protected:
  Parameters kldip_;
  Parameters kvdip_;
  Parameters muldip_;
  Parameters muvdip_;
  Parameters sigmadip_;
};
