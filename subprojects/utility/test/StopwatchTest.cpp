/*
 * Tests the saturation temperature function and the Stopwatch class. The temperature is compared
 * with fixed values on both sides of a pressure cut-off, and elapsed time with a short sleep. Time
 * stamps are taken under pinned time zones, turned into minutes and compared with each other and
 * with the system clock. The fixture puts the TZ variable back, because it belongs to the whole
 * process.
 */
#include "vurex/utility/Stopwatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

namespace {

TEST(WaterSaturationTemperature, FitAndCutOff) {
  struct Case {
    double pressure, temperature, tolerance;
  };
  // A tolerance of 0.0 asks for the exact value: from 2.2056e7 upwards the result no longer
  // depends on the pressure.
  const Case cases[] = {
      {101325.0, 373.29, 0.01}, {1e6, 453.08, 0.01}, {2.2055e7, 648.68, 0.01},
      {2.2056e7, 647.096, 0.0}, {1e9, 647.096, 0.0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(waterSaturationTemperature(c.pressure), c.temperature, c.tolerance) << c.pressure;

  // Just above the cut-off the value drops by about 1.6 K.
  EXPECT_NEAR(waterSaturationTemperature(2.2055e7) - waterSaturationTemperature(2.20551e7), 1.6,
              0.05);
  // -0.0 compares equal to 0.0, so only the sign bit shows that the result is negative zero.
  const double atZero = waterSaturationTemperature(0.0);
  EXPECT_EQ(atZero, 0.0);
  EXPECT_TRUE(std::signbit(atZero));
  EXPECT_TRUE(std::isnan(waterSaturationTemperature(std::nan(""))));
}

TEST(Stopwatch, MeasuresElapsedTime) {
  Stopwatch watch;
  EXPECT_GE(watch.elapsed(), 0.0);
  EXPECT_LT(watch.elapsed(), 0.05);

  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const double afterSleep = watch.elapsed();
  // sleep_for may last longer than asked but not shorter, so the lower bound is tight and the
  // upper one wide.
  EXPECT_GE(afterSleep, 0.029);
  EXPECT_LT(afterSleep, 5.0);

  const double start = watch.restart();
  EXPECT_NEAR(start, watch.now(), 0.05);
  EXPECT_GE(watch.elapsed(), 0.0);
  // Without a reset the elapsed time could not fall below the earlier reading.
  EXPECT_LT(watch.elapsed(), afterSleep);
}

// "YYYYMMDD-HHMM": thirteen characters, every field zero-padded and in range.
bool wellFormed(const std::string& stamp) {
  // The length is checked first, since the index and the substrings below rely on it; the digits
  // come next, since std::stoi throws on text without any.
  if (stamp.size() != 13 || stamp[8] != '-') return false;
  for (std::size_t i = 0; i < 13; ++i)
    if (i != 8 && (stamp[i] < '0' || stamp[i] > '9')) return false;
  const auto field = [&](std::size_t at) { return std::stoi(stamp.substr(at, 2)); };
  return field(4) >= 1 && field(4) <= 12 && field(6) >= 1 && field(6) <= 31 && field(9) <= 23 &&
         field(11) <= 59;
}

// Pins the time zone for one test and restores the previous one afterwards.
class PinnedTimeZone : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    hadTz_ = tz != nullptr;
    // Copied because a later setenv may invalidate the pointer from getenv. hadTz_ is kept apart
    // because an empty TZ and an unset one mean different things.
    if (hadTz_) oldTz_ = tz;
  }
  void TearDown() override {
    if (hadTz_)
      setenv("TZ", oldTz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  static std::string stampIn(const char* zone) {
    setenv("TZ", zone, 1);
    // Makes the C library read TZ again; changing the variable alone need not affect local time
    // conversions.
    tzset();
    return Stopwatch().timestamp();
  }
  // Minutes since the epoch of a "YYYYMMDD-HHMM" text read as UTC.
  static long minutes(const std::string& stamp) {
    std::tm t{};
    t.tm_year = std::stoi(stamp.substr(0, 4)) - 1900;
    t.tm_mon = std::stoi(stamp.substr(4, 2)) - 1;
    t.tm_mday = std::stoi(stamp.substr(6, 2));
    t.tm_hour = std::stoi(stamp.substr(9, 2));
    t.tm_min = std::stoi(stamp.substr(11, 2));
    // timegm reads the fields as UTC, whereas mktime would apply the zone pinned at that moment.
    return static_cast<long>(timegm(&t) / 60);
  }

 private:
  bool hadTz_ = false;
  std::string oldTz_;
};

TEST_F(PinnedTimeZone, TimestampIsLocalTimeWithZeroPadding) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::string utc = stampIn("UTC0");
    const std::string east = stampIn("EAST-14"); // 14 hours ahead of UTC
    const std::string west = stampIn("WEST+12"); // 12 hours behind UTC
    const std::string utcAgain = stampIn("UTC0");
    // Equal UTC readings at both ends place the two readings between them in the same minute, so
    // the differences below can be exact.
    if (utc != utcAgain) continue; // a minute turned between the readings
    for (const auto& stamp : {utc, east, west}) {
      EXPECT_TRUE(wellFormed(stamp)) << stamp;
    }
    // Counting minutes since the epoch keeps the difference right across midnight: 12:00 UTC is
    // 02:00 on the next day in the east, still 840 minutes ahead.
    EXPECT_EQ(minutes(east) - minutes(utc), 14 * 60) << east << " " << utc;
    EXPECT_EQ(minutes(utc) - minutes(west), 12 * 60) << utc << " " << west;

    const std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    char expected[16];
    std::strftime(expected, sizeof expected, "%Y%m%d-%H%M", &t);
    // The minute may also turn before this clock reading, in which case the loop tries again.
    if (utc == expected) return;
  }
  FAIL() << "the UTC time stamp never matched the clock";
}

} // namespace
