// The drawings of a flowsheet as outside tools see them: both flavours are
// well-formed XML, valid against the published SVG DTDs (with the two
// attributes the user interface reads on every group) and rendered by a real
// browser with the drawing's own size, background and stream colour.
//
// The tools are part of the build's dependencies (scripts/install-deps); a
// missing one fails the test, it never passes unchecked.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <png.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <variant>

#include "FlowsheetTestSupport.h"
#include "vurex/test/EndToEnd.h"

namespace flowsheettest {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// ---- commands ----------------------------------------------------------------------------

// A word for /bin/sh that stands for `text` as it is.
std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

struct Outcome {
  int status = -1; // the exit status; -1 when the command did not exit normally
  std::string output;
};

// Runs `command` through the shell, its standard output and error collected
// in `log`.
Outcome run(const std::string& command, const fs::path& log) {
  const int raw = std::system((command + " >" + shellQuoted(log.string()) + " 2>&1").c_str());
  Outcome outcome;
  if (raw != -1 && WIFEXITED(raw)) outcome.status = WEXITSTATUS(raw);
  outcome.output = readText(log);
  return outcome;
}

bool installed(const std::string& tool) {
  const std::string command = "command -v " + shellQuoted(tool) + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// ---- PNG images --------------------------------------------------------------------------

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
  bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

struct Image {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<unsigned char> rgb; // rows from the top, three bytes a pixel

  Rgb at(unsigned x, unsigned y) const {
    const std::size_t k = 3 * (static_cast<std::size_t>(y) * width + x);
    return {rgb[k], rgb[k + 1], rgb[k + 2]};
  }
  std::size_t count(const Rgb& colour) const {
    std::size_t n = 0;
    for (unsigned y = 0; y < height; ++y)
      for (unsigned x = 0; x < width; ++x)
        n += at(x, y) == colour ? 1 : 0;
    return n;
  }
};

// The pixels of a PNG file as 8-bit RGB, or the reader's message.
std::variant<Image, std::string> readPng(const fs::path& file) {
  png_image header{};
  header.version = PNG_IMAGE_VERSION;
  // The reader's own memory is released by png_image_free, on every path.
  struct Release {
    png_image& image;
    ~Release() { png_image_free(&image); }
  } release{header};
  if (png_image_begin_read_from_file(&header, file.c_str()) == 0) return header.message;
  header.format = PNG_FORMAT_RGB;
  Image image;
  image.width = header.width;
  image.height = header.height;
  image.rgb.resize(PNG_IMAGE_SIZE(header));
  if (png_image_finish_read(&header, nullptr, image.rgb.data(), 0, nullptr) == 0)
    return header.message;
  return image;
}

// ---- the drawn flowsheet -----------------------------------------------------------------

// The two documents FlowSheet::printSvg writes and what the checks expect
// of each.
struct Flavour {
  const char* name;
  bool tiny;
  const char* wrapperDtd; // under the test data: the published DTD plus the group's attributes
  Rgb background;         // the colour of the top-left pixel when rendered
};

void PrintTo(const Flavour& flavour, std::ostream* out) {
  *out << flavour.name;
}

// clang-format off
const Flavour flavours[] = {
    {.name = "Svg11", .tiny = false, .wrapperDtd = "svg11-flowsheet.dtd",      .background = {0xe1, 0xff, 0xff}},
    {.name = "Tiny",  .tiny = true,  .wrapperDtd = "svg11-tiny-flowsheet.dtd", .background = {0xff, 0xff, 0xff}},
};
// clang-format on

// The blue of every stream drawn.
constexpr Rgb streamBlue{0, 0, 255};

using Point = std::pair<double, double>;

// The points of a path's "d" attribute ("M x y L x y ...").
std::vector<Point> pointsOf(const std::string& d) {
  std::istringstream data(d);
  std::vector<Point> points;
  std::string command;
  double x = 0.0;
  double y = 0.0;
  while (data >> command >> x >> y)
    points.emplace_back(x, y);
  return points;
}

// What one group of a drawing holds for a stream.
struct DrawnStream {
  int id = 0;
  std::string strokeClass; // SVG 1.1: the class of the drawn stroke
  std::vector<Point> points;
  std::optional<Point> arrow; // SVG Tiny: the translation of its arrowhead
};

// The stream groups of a document, with the points of their paths (the path
// definitions of SVG 1.1, the drawn paths of SVG Tiny).
std::vector<DrawnStream> drawnStreams(const std::string& svg, bool tiny) {
  std::map<std::string, std::string> definitions; // SVG 1.1: path id -> d
  static const std::regex definition(R"re(<path id="(edge\d+)" d="([^"]*)")re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), definition);
       it != std::sregex_iterator(); ++it)
    definitions[(*it)[1]] = (*it)[2];
  static const std::regex group(
      R"re(<g data-id="(\d+)" data-type="[^"]*">\n((?:    .*\n)*?)  </g>)re");
  static const std::regex full(R"re(<use class="([^"]*)" xlink:href="#(edge\d+)")re");
  static const std::regex drawn(R"re(<path id="a\d+"[^>]* d="([^"]*)")re");
  static const std::regex arrow(R"re(transform="translate\(([-\d.e]+) ([-\d.e]+)\))re");
  std::vector<DrawnStream> streams;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), group); it != std::sregex_iterator();
       ++it) {
    const std::string body = (*it)[2];
    std::smatch m;
    DrawnStream stream;
    stream.id = std::stoi((*it)[1]);
    if (!tiny) {
      for (auto use = std::sregex_iterator(body.begin(), body.end(), full);
           use != std::sregex_iterator(); ++use) {
        if ((*use)[1] == "edge-pad") continue;
        stream.strokeClass = (*use)[1];
        stream.points = pointsOf(definitions[(*use)[2]]);
      }
    } else if (std::regex_search(body, m, drawn)) {
      stream.points = pointsOf(m[1]);
      if (std::regex_search(body, m, arrow)) stream.arrow = Point{std::stod(m[1]), std::stod(m[2])};
    }
    if (!stream.points.empty()) streams.push_back(std::move(stream));
  }
  return streams;
}

// The value of a numeric attribute of the root element.
double rootAttribute(const std::string& svg, const std::string& name) {
  const std::regex attribute("<svg [^>]*\\b" + name + "=\"([^\"]*)\"");
  std::smatch m;
  if (!std::regex_search(svg, m, attribute)) return std::nan("");
  return std::stod(m[1]);
}

class DrawingChecksTest : public FlowsheetTest, public ::testing::WithParamInterface<Flavour> {
 protected:
  void SetUp() override {
    FlowsheetTest::SetUp();
    for (const char* tool : {"xmllint", "chromium", "timeout"}) {
      if (!installed(tool)) FAIL() << tool << " is not installed: scripts/install-deps installs it";
    }
    sheet = makeRoot("TestFlowSheet", Defaults("FS", "recycle"));
    addDegasserRecycle(*sheet);
  }

  // The drawing of the recycle flowsheet in this test's flavour, written to
  // the scratch directory; its standard output is swallowed.
  fs::path draw() {
    const fs::path file = scratch.path() / (std::string("drawing-") + GetParam().name + ".svg");
    ::testing::internal::CaptureStdout();
    const std::string message =
        messageOf([&] { sheet->printSvg(file.string(), GetParam().tiny, false, 0); });
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(message, "(nothing thrown)");
    return file;
  }
  fs::path log(const std::string& name) const { return scratch.path() / (name + ".log"); }

  endToEnd::ScratchDirectory scratch;
  std::unique_ptr<TestFlowSheet> sheet;
};

// ---- valid -------------------------------------------------------------------------------

TEST_P(DrawingChecksTest, IsValidAgainstThePublishedDtd) {
  const fs::path drawing = draw();
  const std::string svg = readText(drawing);
  const fs::path wrapper = fs::path(VUREX_DRAWING_TEST_DATA) / GetParam().wrapperDtd;
  ASSERT_TRUE(fs::exists(wrapper)) << wrapper;
  const std::string validate =
      "xmllint --noout --nonet --dtdvalid " + shellQuoted(wrapper.string()) + " ";

  // An attribute the wrapper does not declare must be refused, or the
  // validation proves nothing.
  const fs::path undeclared = scratch.path() / "undeclared.svg";
  {
    std::string changed = svg;
    const std::size_t at = changed.find("<g data-id=");
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, 3, "<g data-kind=\"unit\" ");
    std::ofstream(undeclared) << changed;
  }

  struct Case {
    const char* name;
    std::string command;
    int status;              // xmllint's exit status
    const char* diagnostics; // a text of its output; empty: no output at all
  };
  const std::string quoted = shellQuoted(drawing.string());
  // clang-format off
  const Case cases[] = {
      {.name = "well-formed",          .command = "xmllint --noout " + quoted,                       .status = 0, .diagnostics = ""},
      {.name = "valid",                .command = validate + quoted,                                 .status = 0, .diagnostics = ""},
      {.name = "undeclared attribute", .command = validate + shellQuoted(undeclared.string()),       .status = 3,
       .diagnostics = "No declaration for attribute data-kind of element g"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = run(c.command, log("xmllint"));
    EXPECT_EQ(outcome.status, c.status) << c.command << "\n" << outcome.output;
    if (*c.diagnostics == '\0')
      EXPECT_EQ(outcome.output, "");
    else
      EXPECT_THAT(outcome.output, HasSubstr(c.diagnostics));
  }
}

TEST_P(DrawingChecksTest, DrawsTheRecycleBackwardAndEveryPathOrthogonally) {
  const std::string svg = readText(draw());
  const std::vector<DrawnStream> streams = drawnStreams(svg, GetParam().tiny);
  std::set<int> ids;
  for (const DrawnStream& s : streams)
    ids.insert(s.id);
  std::set<int> expected;
  for (const char* tag : {"F", "S", "V", "L", "P", "R"})
    expected.insert(static_cast<int>(sheet->at(tag).id()));
  ASSERT_EQ(ids, expected);

  const int recycle = static_cast<int>(sheet->at("R").id());
  for (const DrawnStream& s : streams) {
    SCOPED_TRACE("stream " + std::to_string(s.id));
    ASSERT_GE(s.points.size(), 2u);
    for (std::size_t k = 1; k < s.points.size(); ++k) {
      const Point& a = s.points[k - 1];
      const Point& b = s.points[k];
      EXPECT_TRUE(a.first == b.first || a.second == b.second)
          << "segment " << k << " from (" << a.first << ", " << a.second << ") to (" << b.first
          << ", " << b.second << ")";
    }
    const bool backward = s.id == recycle;
    if (!GetParam().tiny) {
      EXPECT_THAT(s.strokeClass,
                  HasSubstr(backward ? "backward edge style" : "forward edge style"));
    } else {
      // The arrowhead (16 long, 12 wide) is placed next to the end it
      // points at: the start of a backward stream, the end of the others.
      ASSERT_TRUE(s.arrow.has_value());
      const Point& tip = backward ? s.points.front() : s.points.back();
      EXPECT_LE(std::hypot(s.arrow->first - tip.first, s.arrow->second - tip.second),
                std::hypot(16.0, 6.0) + 1e-9);
    }
  }
}

// ---- rendered ----------------------------------------------------------------------------

TEST_P(DrawingChecksTest, RendersInAHeadlessBrowser) {
  const fs::path drawing = draw();
  const std::string svg = readText(drawing);
  // The window takes whole pixels: the drawing's size, rounded up so that
  // nothing of it is cut.
  const double width = rootAttribute(svg, "width");
  const double height = rootAttribute(svg, "height");
  ASSERT_GT(width, 0.0);
  ASSERT_GT(height, 0.0);
  const auto windowWidth = static_cast<unsigned>(std::ceil(width));
  const auto windowHeight = static_cast<unsigned>(std::ceil(height));

  const fs::path screenshot = scratch.path() / (std::string("drawing-") + GetParam().name + ".png");
  const fs::path profile = scratch.path() / "chromium-profile";
  fs::create_directory(profile);
  // A fresh profile, its crash reports and caches in the scratch directory
  // too, and no network activity of the browser's own: the machine may have
  // no network at all.
  const std::string home = shellQuoted(scratch.path().string());
  const std::string command =
      "HOME=" + home + " XDG_CONFIG_HOME=" + home + " XDG_CACHE_HOME=" + home +
      " timeout 60 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars"
      " --force-device-scale-factor=1 --window-size=" +
      std::to_string(windowWidth) + "," + std::to_string(windowHeight) +
      " --disable-quic --no-first-run --disable-background-networking"
      " --disable-component-update --disable-sync --user-data-dir=" +
      shellQuoted(profile.string()) + " --screenshot=" + shellQuoted(screenshot.string()) + " " +
      shellQuoted("file://" + drawing.string());
  const Outcome outcome = run(command, log("chromium"));
  ASSERT_EQ(outcome.status, 0) << command << "\n" << outcome.output;
  ASSERT_TRUE(fs::exists(screenshot)) << outcome.output;

  const auto read = readPng(screenshot);
  ASSERT_TRUE(std::holds_alternative<Image>(read)) << std::get<std::string>(read);
  const Image& image = std::get<Image>(read);
  EXPECT_EQ(image.width, windowWidth);
  EXPECT_EQ(image.height, windowHeight);
  ASSERT_GT(image.width, 0u);
  ASSERT_GT(image.height, 0u);
  EXPECT_EQ(image.at(0, 0), GetParam().background);
  EXPECT_GT(image.count(streamBlue), 0u);
}

INSTANTIATE_TEST_SUITE_P(Flavours, DrawingChecksTest, ::testing::ValuesIn(flavours),
                         [](const ::testing::TestParamInfo<Flavour>& info) {
                           return std::string(info.param.name);
                         });

} // namespace
} // namespace flowsheettest
