/*
 * Walks the points of a study grid in different orders, converting between the round (position in
 * the walk) and the point (number in the grid). A point is a mixed-radix number whose digit i runs
 * from 0 to m_[i] - 1, digit 0 fastest; encode and decode translate between the two forms.
 * Variables are numbered against the digits, so variable j is digit k_ - 1 - j. The
 * lexicographical and reflected Gray orders are calculated on demand, while the spiral is
 * tabulated once in its constructor. id and round are inverses of each other; next steps through
 * the walk and depends on state kept between calls.
 */
#include "vurex/core/Ordering.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "vurex/utility/Error.h"

// ---- Ordering --------------------------------------------------------------------

namespace {

// The number of points of the grid; refuses grids an ordering cannot walk.
int pointCount(const std::vector<int>& counts) {
  if (counts.empty())
    throw ErrorRunTime("Ordering::Ordering", "a study grid needs at least one coordinate");
  // 64 bits suffice: before each multiplication both factors are at most INT_MAX, and the product
  // is checked before the next one.
  std::int64_t product = 1;
  for (int m : counts) {
    if (m < 1)
      throw ErrorRunTime(
          "Ordering::Ordering",
          ("every count of a study grid must be at least 1, not " + std::to_string(m)).c_str());
    product *= m;
    if (product > INT_MAX)
      throw ErrorRunTime("Ordering::Ordering", "the study grid has too many points");
  }
  return static_cast<int>(product);
}

} // namespace

// Members are initialised in their order of declaration, so k_ has to come before m_, which moves
// counts away, and both before the members built from them.
Ordering::Ordering(std::vector<int> counts)
    : k_(static_cast<int>(counts.size())), m_(std::move(counts)), c_(k_, 0), scratch_(k_, 0),
      maxRound_(pointCount(m_)) {}

Ordering::~Ordering() = default;

// With counts {3, 2}, digits {2, 1} give 1 * 3 + 2 = 5. Digits are not checked against their
// counts.
int Ordering::encode(const std::vector<int>& digits) const {
  int point = 0;
  for (int i = k_ - 1; i >= 0; --i)
    point = point * m_[i] + digits[i];
  return point;
}

// Inverse of encode: with counts {3, 2}, point 5 gives 5 % 3 = 2, then 5 / 3 = 1 as the upper
// digit.
void Ordering::decode(int point, std::vector<int>& digits) const {
  digits.resize(k_);
  for (int i = 0; i < k_; ++i) {
    digits[i] = point % m_[i];
    point /= m_[i];
  }
}

std::vector<int> Ordering::decode(int point) const {
  std::vector<int> digits;
  decode(point, digits);
  return digits;
}

void Ordering::requireRound(int round, const char* function) const {
  if (round < 0 || round >= maxRound_)
    throw ErrorRunTime(function, ("round " + std::to_string(round) + " outside the grid").c_str());
}

void Ordering::requirePoint(int point, const char* function) const {
  if (point < 0 || point >= maxRound_)
    throw ErrorRunTime(function, ("point " + std::to_string(point) + " outside the grid").c_str());
}

void Ordering::requireVariable(int j, const char* function) const {
  if (j < 0 || j >= k_)
    throw ErrorRunTime(function,
                       ("variable index " + std::to_string(j) + " outside the grid").c_str());
}

// ---- OrderingLexicographical ---------------------------------------------------

OrderingLexicographical::OrderingLexicographical(std::vector<int> counts)
    : Ordering(std::move(counts)) {}

int OrderingLexicographical::id(int round) {
  requireRound(round, "OrderingLexicographical::id");
  return round;
}

// No check against the end of the grid, unlike id: the caller has to count the rounds.
int OrderingLexicographical::next() {
  ++round_;
  decode(round_, c_);
  return round_;
}

int OrderingLexicographical::round(int point) {
  requirePoint(point, "OrderingLexicographical::round");
  return point;
}

int OrderingLexicographical::coordinate(int round, int j) {
  requireRound(round, "OrderingLexicographical::coordinate");
  requireVariable(j, "OrderingLexicographical::coordinate");
  decode(round, c_);
  return c_[k_ - 1 - j];
}

// ---- OrderingReflectedGray -----------------------------------------------------

OrderingReflectedGray::OrderingReflectedGray(std::vector<int> counts)
    : Ordering(std::move(counts)), u_(k_ + 1, 1) {
  // The sentinel digit k: it moves (once, from 0 to 1) only when every other
  // digit is exhausted, so its count never matters.
  c_.push_back(0);
}

// Moves one digit by one step. A digit at its end reverses its direction in u_ and passes the step
// to the next digit. With counts {3, 2}, starting at point 0, the walk goes on 1, 2, 5, 4, 3. A
// further call moves only the sentinel, which encode ignores, so point 3 is returned again.
int OrderingReflectedGray::next() {
  int i = 0;
  int a = c_[0] + u_[0];
  while (i < k_ && (a < 0 || a >= m_[i])) {
    u_[i] = -u_[i];
    ++i;
    a = c_[i] + u_[i];
  }
  c_[i] = a;
  return encode(c_);
}

// Works in scratch_, because c_ and u_ carry the state of next. With counts {3, 2}, round 3 has
// digits {0, 1}; the upper digit 1 is odd, so digit 0 becomes 3 - 1 - 0 = 2 and the point is 5.
int OrderingReflectedGray::id(int round) {
  requireRound(round, "OrderingReflectedGray::id");
  decode(round, scratch_);
  // A digit runs downwards when the number formed by the digits above it is
  // odd; unsigned arithmetic keeps that number's parity however it wraps.
  unsigned above = 0;
  for (int i = k_ - 1; i >= 0; --i) {
    const int r = scratch_[i];
    scratch_[i] = (above % 2 == 0) ? r : m_[i] - 1 - r;
    above = above * static_cast<unsigned>(m_[i]) + static_cast<unsigned>(r);
  }
  return encode(scratch_);
}

int OrderingReflectedGray::round(int point) {
  requirePoint(point, "OrderingReflectedGray::round");
  decode(point, scratch_);
  // The sum of the Gray digits above has the same parity as the number id forms from the plain
  // digits, so it tells which digits were reversed. Point 5 with counts {3, 2} has digits {2, 1};
  // digit 0 turns back into 0, giving round 3.
  unsigned sum = 0;
  for (int i = k_ - 1; i >= 0; --i) {
    const int g = scratch_[i];
    scratch_[i] = (sum % 2 == 0) ? g : m_[i] - 1 - g;
    sum += static_cast<unsigned>(g);
  }
  return encode(scratch_);
}

int OrderingReflectedGray::coordinate(int round, int j) {
  requireVariable(j, "OrderingReflectedGray::coordinate");
  id(round); // leaves the Gray digits in scratch_
  return scratch_[k_ - 1 - j];
}

// ---- OrderingSpiral --------------------------------------------------------------

OrderingSpiral::OrderingSpiral(std::vector<int> counts, int startPoint)
    : Ordering(std::move(counts)), start_(startPoint) {
  // Checked before build, which uses the start as an index into its tables.
  requirePoint(startPoint, "OrderingSpiral::OrderingSpiral");
  build();
}

// The largest difference in any one digit, so diagonal neighbours are at distance 1.
int OrderingSpiral::distanceFromStart(const std::vector<int>& digits) const {
  int distance = 0;
  for (int i = 0; i < k_; ++i)
    distance = std::max(distance, std::abs(startDigits_[i] - digits[i]));
  return distance;
}

// Builds the walk greedily: from the current point it goes to an unvisited point in the smallest
// surrounding box that has one. With counts {3, 3} and start 4 the order is 4, 0, 1, 2, 5, 7, 3,
// 6, 8; the last step needs radius 2, as all neighbours of 6 are visited.
void OrderingSpiral::build() {
  const int n = maxRound();
  direct_.assign(n, 0);
  reverse_.assign(n, 0);
  visited_.assign(n, false);
  decode(start_, startDigits_);

  current_ = start_;
  visited_[current_] = true;
  direct_[0] = current_;
  reverse_[current_] = 0;
  round_ = 1;

  while (round_ < n) {
    radius_ = 1;
    candidates_.clear();
    decode(current_, c_);
    lower_.resize(k_);
    upper_.resize(k_);
    // Ends because round_ < n leaves at least one unvisited point, which the growing box must
    // reach.
    while (candidates_.empty()) {
      for (int i = 0; i < k_; ++i) {
        lower_[i] = std::max(c_[i] - radius_, 0);
        // Exclusive bound, hence the + 1; the lower bound is inclusive.
        upper_[i] = std::min(c_[i] + radius_ + 1, m_[i]);
      }
      // Count through the box, digit 0 fastest, from the lower bounds.
      counter_ = lower_;
      for (;;) {
        const int point = encode(counter_);
        if (!visited_[point]) candidates_.push_back({point, distanceFromStart(counter_)});
        int i = 0;
        while (i < k_ && ++counter_[i] >= upper_[i]) {
          counter_[i] = lower_[i];
          ++i;
        }
        if (i == k_) break;
      }
      ++radius_;
    }
    // The nearest to the start; among equals the first found.
    const auto nearest = std::min_element(
        candidates_.begin(), candidates_.end(),
        [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    current_ = nearest->point;
    visited_[current_] = true;
    direct_[round_] = current_;
    reverse_[current_] = round_;
    ++round_;
  }

  // Building used round_, current_ and c_ as working state; they go back to the start so that next
  // begins with round 1.
  round_ = 0;
  last_ = current_;
  decode(start_, c_);
  current_ = start_;
  candidates_.clear();
}

int OrderingSpiral::id(int round) {
  requireRound(round, "OrderingSpiral::id");
  return direct_[round];
}

int OrderingSpiral::next() {
  ++round_;
  // Past the end the result is 0, which is also a valid point, so the caller must compare rounds
  // and not look for a special value.
  if (round_ >= maxRound()) return 0;
  const int point = direct_[round_];
  decode(point, c_);
  return point;
}

int OrderingSpiral::round(int point) {
  requirePoint(point, "OrderingSpiral::round");
  return reverse_[point];
}

int OrderingSpiral::coordinate(int round, int j) {
  requireRound(round, "OrderingSpiral::coordinate");
  requireVariable(j, "OrderingSpiral::coordinate");
  decode(direct_[round], c_);
  return c_[k_ - 1 - j];
}
