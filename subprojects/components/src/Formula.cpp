/*
 * Splits a chemical formula into element counts and turns such counts into a molecular weight. The
 * two steps share the atomicWeights map, which the first parseFormula call fills. molecularWeight
 * does not fill it, so a parse has to come first even when the counts were built by hand.
 */
#include "vurex/components/Formula.h"

#include <boost/spirit/home/x3.hpp>

#include <cstdint>
#include <iostream>
#include <utility>

// Loaded from the table only while empty: an entry added before the first parse would keep the
// rest of the table out.
std::map<std::string, double> atomicWeights;

namespace {

// Atomic weights in kg/kmol, used digit for digit as tabled.
constexpr std::pair<const char*, double> elementTable[] = {
    {"H", 1.007947},     {"He", 4.0026022},    {"Li", 6.9412},       {"Be", 9.0121823},
    {"B", 10.8117},      {"C", 12.01078},      {"N", 14.00672},      {"O", 15.99943},
    {"F", 18.99840325},  {"Ne", 20.17976},     {"Na", 22.989769282}, {"Mg", 24.30506},
    {"Al", 26.98153868}, {"Si", 28.08553},     {"P", 30.9737622},    {"S", 32.0655},
    {"Cl", 35.4532},     {"Ar", 39.9481},      {"K", 39.09831},      {"Ca", 40.0784},
    {"Sc", 44.9559126},  {"Ti", 47.8671},      {"V", 50.94151},      {"Cr", 51.99616},
    {"Mn", 54.9380455},  {"Fe", 55.8452},      {"Co", 58.9331955},   {"Ni", 58.69344},
    {"Cu", 63.5463},     {"Zn", 65.382},       {"Ga", 69.7231},      {"Ge", 72.641},
    {"As", 74.921602},   {"Se", 78.963},       {"Br", 79.9041},      {"Kr", 83.7982},
    {"Rb", 85.46783},    {"Sr", 87.621},       {"Y", 88.905852},     {"Zr", 91.2242},
    {"Nb", 92.906382},   {"Mo", 95.962},       {"Ru", 101.072},      {"Rh", 102.905502},
    {"Pd", 106.421},     {"Ag", 107.86822},    {"Cd", 112.4118},     {"In", 114.8183},
    {"Sn", 118.7107},    {"Sb", 121.7601},     {"Te", 127.603},      {"I", 126.904473},
    {"Xe", 131.2936},    {"Cs", 132.90545192}, {"Ba", 137.3277},     {"La", 138.905477},
    {"Ce", 140.1161},    {"Pr", 140.907652},   {"Nd", 144.2423},     {"Sm", 150.362},
    {"Eu", 151.9641},    {"Gd", 157.253},      {"Tb", 158.925352},   {"Dy", 162.5001},
    {"Ho", 164.930322},  {"Er", 167.2593},     {"Tm", 168.934212},   {"Yb", 173.0545},
    {"Lu", 174.96681},   {"Hf", 178.492},      {"Ta", 180.947882},   {"W", 183.841},
    {"Re", 186.2071},    {"Os", 190.233},      {"Ir", 192.2173},     {"Pt", 195.0849},
    {"Au", 196.9665694}, {"Hg", 200.592},      {"Tl", 204.38332},    {"Pb", 207.21},
    {"Bi", 208.980401},  {"Th", 232.038062},   {"Pa", 231.035882},   {"U", 238.028913},
};

void fillAtomicWeights() {
  for (const auto& [symbol, weight] : elementTable)
    atomicWeights.emplace(symbol, weight);
}

// Grammar: formula = *term; term = symbol >> -count;
// symbol = upper >> -lower. A count that does not fit in 32 bits is not
// consumed (the optional parser backtracks), which leaves a digit as the next
// character and so ends the scan, with the symbol counted once.
namespace grammar {
namespace x3 = boost::spirit::x3;

// Letter case separates the symbols: "CO" is carbon and oxygen, "Co" is cobalt.
const auto upper = x3::char_('A', 'Z');
const auto lower = x3::char_('a', 'z');
const x3::uint_parser<std::uint32_t> count;

} // namespace grammar

} // namespace

ElementCounts parseFormula(const std::string& formula) {
  namespace x3 = boost::spirit::x3;
  using namespace grammar;

  if (atomicWeights.empty()) fillAtomicWeights();

  ElementCounts counts;
  // An empty formula yields no counts, hence a molecular weight of 0, and a message on standard
  // output instead of an error.
  if (formula.empty()) {
    std::cout << "========== wmpty formula" << std::endl;
    return counts;
  }

  // The parser actions below build up the current term in these two variables.
  std::string symbol;
  std::uint32_t n = 1;
  const auto startSymbol = [&](auto& ctx) {
    symbol.assign(1, x3::_attr(ctx));
    // Without this reset a symbol with no count would inherit the previous one: "H2O" would give
    // two oxygens.
    n = 1;
  };
  const auto secondLetter = [&](auto& ctx) { symbol += x3::_attr(ctx); };
  const auto setCount = [&](auto& ctx) { n = x3::_attr(ctx); };
  // Runs once a whole term has matched. Repeated symbols add up: "CH3OH" gives C 1, H 3 + 1 = 4, O
  // 1.
  const auto addTerm = [&](auto&) { counts[symbol] += static_cast<double>(n); };

  const auto term = (upper[startSymbol] >> -lower[secondLetter] >> -count[setCount])[addTerm];

  // Brackets and blanks are not in the grammar and end the scan: "Ca(OH)2" yields only Ca 1.
  auto first = formula.begin();
  // The tail that does not parse is ignored by design.
  x3::parse(first, formula.end(), *term);
  return counts;
}

// Sums weight times count: H2O gives 2 * 1.007947 + 15.99943 = 18.015324 kg/kmol. A symbol missing
// from the map adds nothing and raises no error, so "D2O" weighs only its oxygen, 15.99943.
double molecularWeight(const ElementCounts& counts) {
  double sum = 0.0;
  for (const auto& [symbol, n] : counts) {
    const auto it = atomicWeights.find(symbol);
    if (it != atomicWeights.end()) sum += it->second * n;
  }
  return sum;
}
