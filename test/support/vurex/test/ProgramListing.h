#pragma once
// The JSON that the kernel program prints after its credits banner (which
// ends with an empty line), as the listing commands ("types",
// "enumerators") write it. Header only: the test programs that include it
// link the JSON library.

#include "vurex/test/EndToEnd.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

namespace endToEnd {

// The JSON line after the banner in `out` (null when there is none).
inline Json::Value jsonAfterBanner(const std::string& out) {
  const std::vector<std::string> all = lines(out);
  std::size_t i = 0;
  while (i < all.size() && !all[i].empty())
    ++i;
  Json::Value json;
  if (i + 1 >= all.size()) return json;
  std::string errors;
  const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  const std::string& text = all[i + 1];
  reader->parse(text.data(), text.data() + text.size(), &json, &errors);
  return json;
}

// `program <command>` run in a scratch directory; the JSON it prints.
inline Json::Value listed(const std::string& program, const std::string& command) {
  const ScratchDirectory scratch;
  const Result r = run(program, {command}, scratch.path());
  EXPECT_EQ(r.status, 0) << r.err;
  return jsonAfterBanner(r.out);
}

} // namespace endToEnd
