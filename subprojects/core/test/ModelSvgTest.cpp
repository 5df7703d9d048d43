/*
 * Checks the SVG pictures written for models: which files a walk over the tree creates, which icon
 * they show and how failures are reported. Files are named by model id plus an offset, while the
 * list of names follows the tag order, so the two orders can differ. Most contents are compared
 * with document(), the exact text expected for an image of 100 by 100.
 */
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace modelsvgtest {

using namespace testmodels;
namespace fs = std::filesystem;

namespace {

std::string document(const std::string& image) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
         "width=\"100\" height=\"100\" version=\"1.1\">\n"
         "  <image xlink:href=\"" +
         image +
         "\" width=\"100\" height=\"100\"/>\n"
         "</svg>\n";
}

TEST(ModelSvg, OnePicturePerModelNamedByIdPlusOffset) {
  TempDirectory dir("model-svg-walk");
  auto root = makeRoot("R");
  addModel(*root, "B", 3, "UnitTest");  // id 1
  addModel(*root, "A", 1, "PhaseTest"); // id 2, but first in tag order
  addPlainNode(*root, "C");             // id 3, not a model: skipped
  std::vector<std::string> names{"earlier.svg"};
  // The root has id 0 and gives 120.svg; A, with id 2, gives 122.svg ahead of B's 121.svg. New
  // names go behind those already in the list.
  root->printSvgAll(dir.string(), true, true, 120, names);
  EXPECT_EQ(names, (std::vector<std::string>{"earlier.svg", "120.svg", "122.svg", "121.svg"}));
  for (const char* name : {"120.svg", "121.svg", "122.svg"}) {
    EXPECT_TRUE(fs::exists(dir.path() / name)) << name;
  }
  EXPECT_FALSE(fs::exists(dir.path() / "123.svg"));
  EXPECT_EQ(readFile(dir.path() / "122.svg"), document("/static/phase.png"));
}

TEST(ModelSvg, IconFollowsTheCategory) {
  struct Case {
    int category;
    bool raster;
    const char* image;
  };
  // Categories 1, 2 and 5 have icons of their own while 3 and 4 share "other"; the raster flag
  // chooses between png and svg.
  const Case cases[] = {
      {1, true, "/static/phase.png"},   {1, false, "/static/phase.svg"},
      {2, true, "/static/stream.png"},  {3, true, "/static/other.png"},
      {4, false, "/static/other.svg"},  {5, true, "/static/option.png"},
      {5, false, "/static/option.svg"},
  };
  TempDirectory dir("model-svg-icons");
  for (const Case& c : cases) {
    auto model = makeRoot("M", c.category, "AnyType");
    // The same file is rewritten for each case, so the xmllint check after the loop sees just the
    // last picture.
    const fs::path file = dir.path() / "m.svg";
    EXPECT_TRUE(model->printSvg(file.string(), true, c.raster, 0));
    EXPECT_EQ(readFile(file), document(c.image)) << c.category << " " << c.raster;
  }
  if (hasXmllint()) {
    EXPECT_TRUE(xmllint("--noout", dir.path() / "m.svg"));
  }
}

TEST(ModelSvg, ImageDocumentWritesItsSize) {
  auto model = makeRoot("M");
  std::ostringstream out;
  // Sizes appear in default stream format with six significant digits: 48.5 stays as it is and 1e6
  // becomes 1e+06.
  Model::writeSvgImage(*model, out, "/static/icons/pump.svg", 48.5, 1e6);
  EXPECT_EQ(out.str(), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                       "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"48.5\" "
                       "height=\"1e+06\" version=\"1.1\">\n"
                       "  <image xlink:href=\"/static/icons/pump.svg\" width=\"48.5\" "
                       "height=\"1e+06\"/>\n"
                       "</svg>\n");
}

TEST(ModelSvg, UnwritablePictureIsReportedAndNotListed) {
  auto root = makeRoot("R");
  addModel(*root, "A", 3, "UnitTest");
  std::vector<std::string> names;
  const std::string missing = "/nonexistent-directory-for-model-svg";
  testing::internal::CaptureStderr();
  root->printSvgAll(missing, true, false, 7, names);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(names.empty());
  // Both the root (0 + 7) and its child (1 + 7) are reported, so a failed picture doesn't end the
  // walk.
  EXPECT_EQ(lines(errors), (std::vector<std::string>{
                               "Model::printSvgAll: can not write to " + missing + "/7.svg",
                               "Model::printSvgAll: can not write to " + missing + "/8.svg"}));

  // One unwritable picture among writable ones: only that one is left out.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDirectory dir("model-svg-full");
  // /dev/full can be opened, but writing to it fails for lack of space. The failure therefore
  // shows only when the text is written out, and a check on opening alone would list 7.svg.
  fs::create_symlink("/dev/full", dir.path() / "7.svg");
  testing::internal::CaptureStderr();
  root->printSvgAll(dir.string(), true, false, 7, names);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("7.svg"), std::string::npos);
  EXPECT_EQ(names, (std::vector<std::string>{"8.svg"}));
}

TEST(ModelSvg, WalkTracesAtHigherVerbosity) {
  TempDirectory dir("model-svg-trace");
  auto root = makeRoot("R");
  addModel(*root, "A", 3, "UnitTest");
  std::vector<std::string> names;
  globalVerbosity = 5;
  testing::internal::CaptureStdout();
  root->printSvgAll(dir.string(), true, false, 0, names);
  const std::string trace = testing::internal::GetCapturedStdout();
  // The verbosity is global, so it is set back before the ASSERT, which may leave the test early.
  globalVerbosity = 2;
  const std::vector<std::string> got = lines(trace);
  ASSERT_GE(got.size(), 5u) << trace;
  // The root's own picture comes before the look at its child.
  EXPECT_EQ(got[0], "Model::printSvgAll *** Entered with tiny = true raster = false");
  EXPECT_EQ(got[1], "Model::printSvgAll **** Print current model");
  EXPECT_EQ(got[2], "Model::printSvgAll **** Looking at: A type = UnitTest");
  EXPECT_EQ(got[3], "Model::printSvgAll **** Print model R:A");
  EXPECT_EQ(got.back(), "Model::printSvgAll **** Done");
}

} // namespace

} // namespace modelsvgtest
