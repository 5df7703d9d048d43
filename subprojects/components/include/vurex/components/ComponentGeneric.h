#pragma once
// A pure component as the rest of the system sees it: its constants
// (ComponentInterface), every property route, its ideal K-value, its name and
// its position in the component list. All interfaces are virtual bases, so a
// concrete component holds exactly one implementation of each, reachable from
// any ComponentGeneric pointer. Components are immutable after construction.

#include "vurex/components/ComponentInterface.h"
#include "vurex/components/RouteHeat.h"
#include "vurex/components/RouteSaturation.h"
#include "vurex/components/RouteTransport.h"
#include "vurex/components/RouteVolume.h"
#include "vurex/utility/Diagnostic.h"

#include <string>

class ComponentGeneric : public virtual Diagnostic,
                         public virtual ComponentInterface,
                         public virtual RouteSaturation,
                         public virtual RouteHeatVapor,
                         public virtual RouteHeatLiquid,
                         public virtual RouteHeatSolid,
                         public virtual RouteTransport,
                         public virtual RouteVolumeVapor,
                         public virtual RouteVolumeLiquid,
                         public virtual RouteVolumeSolid {
 public:
  // ErrorInvalidCharacter (field "NAME") unless the name starts with a letter
  // and holds only letters, digits, blanks and , - . : < > [ ] _ { }.
  explicit ComponentGeneric(std::string name);
  // Routes keep pointers to their own component: no copies.
  ComponentGeneric(const ComponentGeneric&) = delete;
  ComponentGeneric& operator=(const ComponentGeneric&) = delete;

  const std::string& name() const { return name_; }
  // Position in the component list; -1 until listed.
  int index() const { return index_; }
  // Used only by ListComponents::add.
  void setIndex(int index) { index_ = index; }

  // Ideal K-value at T (K) and P (Pa): psat(T) / P.
  virtual Vurex::Value kvli(const Vurex::Value& T, const Vurex::Value& P) const;
  virtual bool isSolid() const = 0;
  virtual bool hasHenry() const { return false; }

 private:
  std::string name_;
  int index_ = -1;
};
