#pragma once
// Orderings of a study grid.
//
// A study calculates a case at every point of a grid of k coordinates, where
// coordinate i takes the grid indexes 0 .. m_i - 1. A point is numbered as
// the mixed-radix number
//
//   c_0 + m_0 * (c_1 + m_1 * (c_2 + ... + m_(k-2) * c_(k-1)))
//
// (c_0 is the least significant digit), so there are m_0 * ... * m_(k-1)
// points and as many rounds 0, 1, 2, ... An Ordering maps a round to the point
// visited in it and back. Every round of a study starts from the converged
// state of an earlier one, so orderings that keep consecutive points close
// converge more easily:
//   - OrderingLexicographical: nested loops, digit 0 fastest;
//   - OrderingReflectedGray:   consecutive points differ in one coordinate by
//                              one step (boustrophedon);
//   - OrderingSpiral:          a walk that starts at a given point and stays
//                              near it.
//
// The conversions write the current and scratch coordinates of some
// orderings, so they are not const; a caller that mixes them with next() must
// not rely on the current coordinates in between.

#include <string>
#include <vector>

class Ordering {
 public:
  // --- construction ---------------------------------------------------------
  // `counts` are m_0 .. m_(k-1). Raises ErrorRunTime for no coordinate, a
  // count below 1 or more points than a 32-bit round number can count.
  explicit Ordering(std::vector<int> counts);
  virtual ~Ordering();
  Ordering(const Ordering&) = delete;
  Ordering& operator=(const Ordering&) = delete;

  // --- the ordering -------------------------------------------------------------
  // The point visited in `round` (0 <= round < maxRound()).
  virtual int id(int round) = 0;
  // Advances to the next round, leaves its point's digits in coordinates()
  // and returns the point.
  virtual int next() = 0;
  // The round in which `point` is visited: the inverse of id().
  virtual int round(int point) = 0;
  virtual std::string name() const = 0;
  // True once every round has been passed by next().
  virtual bool done() const = 0;
  // The point of round 0.
  virtual int start() const { return 0; }
  // The grid index of variable j (0 <= j < k) in `round`: digit k-1-j of the
  // round's point. A study passes its counts in reverse, so j is its own
  // variable index.
  virtual int coordinate(int round, int j) = 0;

  // --- grid arithmetic -------------------------------------------------------
  // The point number of the digits c_0 .. c_(k-1).
  int encode(const std::vector<int>& digits) const;
  // The digits of a point number: c_i = n mod m_i, n = n div m_i, i upwards.
  void decode(int point, std::vector<int>& digits) const;
  std::vector<int> decode(int point) const;
  // The number of points (and rounds).
  int maxRound() const { return maxRound_; }

  int k() const { return k_; }
  const std::vector<int>& counts() const { return m_; }
  // The digits of the point that next() reached last (all 0 at first); the
  // Gray ordering appends its sentinel digit.
  const std::vector<int>& coordinates() const { return c_; }

 protected:
  // Raise ErrorRunTime naming `function` unless 0 <= value < maxRound().
  void requireRound(int round, const char* function) const;
  void requirePoint(int point, const char* function) const;
  void requireVariable(int j, const char* function) const;

  int k_;
  std::vector<int> m_;
  std::vector<int> c_;       // current coordinates
  std::vector<int> scratch_; // used by the conversions

 private:
  int maxRound_;
};

// Nested loops: round r visits point r.
class OrderingLexicographical : public Ordering {
 public:
  explicit OrderingLexicographical(std::vector<int> counts);

  int id(int round) override;
  int next() override;
  int round(int point) override;
  std::string name() const override { return "lexicographical ordering"; }
  bool done() const override { return round_ >= maxRound(); }
  int coordinate(int round, int j) override;

 private:
  int round_ = 0;
};

// The reflected mixed-radix Gray code: each digit runs up and down in turn,
// reversing whenever a higher digit moves, so consecutive points differ in
// exactly one coordinate, by one. next() carries a sentinel digit k that
// becomes non-zero when the walk has passed its last point.
class OrderingReflectedGray : public Ordering {
 public:
  explicit OrderingReflectedGray(std::vector<int> counts);

  int id(int round) override;
  int next() override;
  int round(int point) override;
  std::string name() const override { return "reflected mixed-radix Gray code"; }
  bool done() const override { return c_[k_] != 0; }
  int coordinate(int round, int j) override;

 private:
  std::vector<int> u_; // direction (+1 or -1) of every digit 0 .. k
};

// A pseudo-spiral around a start point, built whole by the constructor: from
// the current point, look in boxes of growing radius around it for points not
// yet visited and go to the one nearest to the start (largest coordinate
// difference; the first found among equals).
class OrderingSpiral : public Ordering {
 public:
  // `startPoint` must be a point of the grid (ErrorRunTime otherwise).
  OrderingSpiral(std::vector<int> counts, int startPoint);

  int id(int round) override;
  int next() override;
  int round(int point) override;
  std::string name() const override { return "pseudo-spiral"; }
  bool done() const override { return round_ >= maxRound(); }
  int start() const override { return start_; }
  int coordinate(int round, int j) override;

 private:
  struct Candidate {
    int point;
    int distance;
  };
  void build();
  int distanceFromStart(const std::vector<int>& digits) const;

  int round_ = 0;
  int start_;
  int last_ = 0;              // the point the walk reached last while building
  std::vector<int> direct_;   // round -> point
  std::vector<int> reverse_;  // point -> round
  std::vector<bool> visited_; // by point
  // building state
  std::vector<Candidate> candidates_;
  int current_ = 0;
  int radius_ = 0;
  std::vector<int> lower_, counter_, upper_; // box bounds (upper exclusive)
  std::vector<int> startDigits_;
};
