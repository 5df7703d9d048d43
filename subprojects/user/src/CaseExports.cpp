#include <sstream>
#include <string>

#include "Support.h"
#include "vurex/core/Model.h"
#include "vurex/user/Case.h"
#include "vurex/user/UserExitCode.h"
#include "vurex/utility/LibraryRegistry.h"
#include "vurex/utility/StagedOutput.h"
#include "vurex/utility/Stopwatch.h"

namespace Vurex::User {

namespace {

// Shared by the spreadsheet and the text export: announces an existing file
// and lets `write` fill a temporary file that replaces it once complete, so
// a failed export leaves the old file (or none) as it was. The target is
// looked at, never opened: anything there but a regular file that may be
// written is refused.
template <class Write>
int exportFile(const char* function, const Model* model, const std::string& fileName, Write write) {
  if (model == nullptr) return userExitNoModel;
  try {
    if (Vurex::Utility::replaceableTarget(function, fileName).exists)
      VUREX_USER_TRACE(0, function, "The " << fileName << " file exists and will be overwritten");
    Vurex::Utility::writeStaged(function, fileName, write);
    return 0;
  } catch (...) {
    detail::reportCurrentException(function);
    return userExitCaseError;
  }
}

} // namespace

int Case::exportOds(const std::string& fileName) {
  return exportFile("Vurex::User::Case::exportOds", model_.get(), fileName,
                    [this](std::ostream& out) { model_->printOds(out); });
}

int Case::exportTxt(const std::string& fileName) {
  return exportFile("Vurex::User::Case::exportTxt", model_.get(), fileName,
                    [this](std::ostream& out) { model_->print(out, true, true, true, true); });
}

int Case::exportXml(const std::string& directory) {
  constexpr const char* function = "Vurex::User::Case::exportXml";
  if (!model_) return userExitNoModel;
  try {
    // An empty name would put the pages into the file-system root.
    if (directory.empty()) throw ErrorRunTime(function, "the directory name is empty");
    // The pages and their table of contents appear together or not at all.
    Vurex::Utility::StagedDirectory pages(function, directory);
    VUREX_USER_TRACE(0, function, "Recursively dumping as xml");
    model_->printXml(pages.path());
    VUREX_USER_TRACE(0, function, "Dumping toc as xml");
    std::ostringstream toc;
    toc << "<?xml version='1.0' encoding='UTF-8'?>\n"
        << "<?xml-stylesheet type=\"text/xsl\" href=\"flowsheet.xsl\"?>\n"
        << "<toc xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:noNamespaceSchemaLocation=\"toc_new.xsd\">\n";
    model_->printXmlToc(toc, 2);
    toc << "  <version>" << VUREX_VERSION << "</version>\n"
        << "  <timestamp>" << Stopwatch().timestamp() << "</timestamp>\n"
        << "</toc>\n";
    Vurex::Utility::OutputFile file(function, pages.path() + "/toc.xml",
                                    Vurex::Utility::OutputFile::Mode::createNew,
                                    directory + "/toc.xml");
    file.write(toc.view());
    file.finish();
    pages.commit(function);
    return 0;
  } catch (...) {
    detail::reportCurrentException(function);
    return userExitCaseError;
  }
}

} // namespace Vurex::User
