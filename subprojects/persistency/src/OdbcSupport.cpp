/*
 * Carries values between C++ and ODBC statements. The bind functions hand the driver the address
 * of the caller's variable, which is read only at execution, so it must live until then and may be
 * changed between executions. They return the raw result for the caller to check, while the column
 * reads check their own and turn NULL into nullopt. A number column selected through exactReal
 * must be read by getDouble with the same `exactText`.
 */
#include "OdbcSupport.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "vurex/utility/Text.h"

namespace OdbcSupport {

StatementCounts& statementCounts() {
  static StatementCounts counts;
  return counts;
}

std::size_t keptUnits(std::u16string_view wide, std::size_t size) {
  std::size_t n = std::min(wide.size(), size);
  // Never keep the first half of a surrogate pair without its second half.
  if (n < wide.size() && n > 0 && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) --n;
  return n;
}

void WideBuffer::set(const std::string& utf8) {
  const std::u16string wide = convertUtf8ToWide(utf8);
  // The last unit is reserved for the terminator, hence the -1. The buffer is never reallocated
  // here, so an address bound earlier stays valid and a new text needs no new binding. Leftovers
  // of a longer earlier text lie behind the new zero.
  const std::size_t n = keptUnits(wide, units_.size() - 1);
  std::copy(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(n), units_.begin());
  units_[n] = 0;
}

SQLRETURN bindInteger(const OdbcHandle& statement, SQLUSMALLINT marker, SQLINTEGER* value) {
  StatementLog::bound(statement.get(), marker, SQL_C_LONG, value);
  // The null length pointer tells the driver that the value is not NULL, so these functions cannot
  // send a NULL.
  return SQLBindParameter(statement.get(), marker, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0,
                          value, 0, nullptr);
}

SQLRETURN bindBigInteger(const OdbcHandle& statement, SQLUSMALLINT marker, SQLBIGINT* value) {
  StatementLog::bound(statement.get(), marker, SQL_C_SBIGINT, value);
  return SQLBindParameter(statement.get(), marker, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19,
                          0, value, 0, nullptr);
}

SQLRETURN bindDouble(const OdbcHandle& statement, SQLUSMALLINT marker, double* value) {
  StatementLog::bound(statement.get(), marker, SQL_C_DOUBLE, value);
  return SQLBindParameter(statement.get(), marker, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0,
                          value, 0, nullptr);
}

SQLRETURN bindBit(const OdbcHandle& statement, SQLUSMALLINT marker, unsigned char* value) {
  StatementLog::bound(statement.get(), marker, SQL_C_BIT, value);
  return SQLBindParameter(statement.get(), marker, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 10, 0,
                          value, 0, nullptr);
}

SQLRETURN bindText(const OdbcHandle& statement, SQLUSMALLINT marker, WideBuffer& buffer) {
  return bindText(statement, marker, buffer.data(), buffer.size());
}

SQLRETURN bindText(const OdbcHandle& statement, SQLUSMALLINT marker, SQLWCHAR* units,
                   std::size_t size) {
  StatementLog::bound(statement.get(), marker, SQL_C_WCHAR, units);
  // `size` counts code units, not bytes. Without a length pointer the driver reads up to the
  // terminating zero, which the buffer must therefore contain.
  return SQLBindParameter(statement.get(), marker, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WCHAR, size, 0,
                          units, 0, nullptr);
}

std::optional<int> getInteger(const OdbcHandle& statement, SQLUSMALLINT column, SQLLEN bufferLength,
                              const char* function, const char* text) {
  SQLINTEGER value = 0;
  SQLLEN indicator = 0;
  check(SQLGetData(statement.get(), column, SQL_C_LONG, &value, bufferLength, &indicator), function,
        text, statement);
  // The indicator alone tells NULL from a stored 0, because `value` starts at 0.
  if (indicator == SQL_NULL_DATA) return std::nullopt;
  return value;
}

std::optional<double> getDouble(const OdbcHandle& statement, SQLUSMALLINT column, bool exactText,
                                const char* function, const char* text) {
  SQLLEN indicator = 0;
  if (!exactText) {
    double value = 0.0;
    // ODBC ignores the buffer length for fixed-size C types, so the 15 does not limit the double.
    check(SQLGetData(statement.get(), column, SQL_C_DOUBLE, &value, 15, &indicator), function, text,
          statement);
    if (indicator == SQL_NULL_DATA) return std::nullopt;
    return value;
  }
  // The longest text of exactReal has 28 characters: sign, digit, point, 20 decimals and an
  // exponent such as e-308. It fits with room to spare.
  std::array<char, 64> buffer{};
  check(SQLGetData(statement.get(), column, SQL_C_CHAR, buffer.data(), buffer.size(), &indicator),
        function, text, statement);
  if (indicator == SQL_NULL_DATA) return std::nullopt;
  buffer.back() = 0;
  const auto value = parseDouble(buffer.data());
  if (!value) throw ErrorOdbc(function, text);
  return value;
}

std::optional<double> parseDouble(const char* text) {
  const char* end = text + std::strlen(text);
  double value = 0.0;
  const auto [stop, error] = std::from_chars(text, end, value);
  // The whole text must be consumed: "1.5x", an empty text and the overflowing "1e999" all give
  // nullopt. "inf" and "nan" do parse, so a caller that needs a finite number must test for it.
  if (error != std::errc() || stop != end || stop == text) return std::nullopt;
  return value;
}

std::string exactReal(const std::string& column, bool exactText) {
  if (!exactText) return column;
  // SQLite's printf gives "0.0e+00" for NULL, a text or a blob: anything but
  // a number reads as NULL, which no read takes for a number.
  return "iif(typeof(" + column + ") IN ('real', 'integer'), printf('%!.20e', " + column +
         "), NULL)";
}

std::optional<bool> getBit(const OdbcHandle& statement, SQLUSMALLINT column, const char* function,
                           const char* text) {
  unsigned char value = 0;
  SQLLEN indicator = 0;
  check(SQLGetData(statement.get(), column, SQL_C_BIT, &value, 1, &indicator), function, text,
        statement);
  if (indicator == SQL_NULL_DATA) return std::nullopt;
  return value != 0;
}

std::optional<std::string> getText(const OdbcHandle& statement, SQLUSMALLINT column,
                                   std::size_t bytes, const char* function, const char* text) {
  // Block reads fetch thousands of texts: the usual sizes need no allocation.
  std::array<SQLWCHAR, 512> local;
  std::vector<SQLWCHAR> large;
  // With two-byte units, 1024 bytes give 512 units and use the local array, while 1026 give 513
  // and go to the vector. `bytes` must cover at least one unit, since the first and last are
  // written below.
  const std::size_t units = bytes / sizeof(SQLWCHAR);
  if (units > local.size()) large.resize(units);
  SQLWCHAR* buffer = units > local.size() ? large.data() : local.data();
  // The driver ends the text it writes with a NUL: only a call that writes
  // nothing must still leave an empty text.
  buffer[0] = 0;
  SQLLEN indicator = 0;
  check(SQLGetData(statement.get(), column, SQL_C_WCHAR, buffer,
                   static_cast<SQLLEN>(units * sizeof(SQLWCHAR)), &indicator),
        function, text, statement);
  if (indicator == SQL_NULL_DATA) return std::nullopt;
  // Guarantees the zero that toUtf8 scans for, even if the driver filled the buffer to its end.
  buffer[units - 1] = 0;
  return toUtf8(buffer);
}

std::string toUtf8(const SQLWCHAR* units) {
  std::size_t length = 0;
  bool ascii = true;
  // One pass finds both the length and whether all units are below 0x80; it stops only at a zero
  // unit.
  for (; units[length] != 0; ++length)
    ascii = ascii && units[length] < 0x80;
  // Nearly every stored text is ASCII: one byte per code unit, nothing to decode.
  if (ascii) return std::string(units, units + length);
  std::u16string wide(units, units + length);
  // The units 0x0041 0xD83D thus give "A": half a pair has no UTF-8 form.
  if (!wide.empty() && wide.back() >= 0xD800 && wide.back() <= 0xDBFF) wide.pop_back();
  return convertWideToUtf8(wide);
}

} // namespace OdbcSupport
