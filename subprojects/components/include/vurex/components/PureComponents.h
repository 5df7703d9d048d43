#pragma once
// The built-in pure components. Each class only constructs its base with
// fixed data; its molecular weight comes from its formula. The Henry option
// gives CO2, N2 and O2 their Henry's-law solubility data.

#include "vurex/components/ComponentDippr.h"
#include "vurex/components/ComponentPdippr.h"

#include <string>

namespace purecomps {

class CO2 : public ComponentDippr {
 public:
  CO2(const std::string& name, bool henry);
};

class methane : public ComponentDippr {
 public:
  explicit methane(const std::string& name);
};

class water : public ComponentPdippr {
 public:
  explicit water(const std::string& name);
};

class N2 : public ComponentDippr {
 public:
  N2(const std::string& name, bool henry);
};

class O2 : public ComponentDippr {
 public:
  O2(const std::string& name, bool henry);
};

} // namespace purecomps
