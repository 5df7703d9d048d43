// Small SVG pictures of the models of a case, one file per model, for user
// interfaces that show each object as an icon.

#include "vurex/core/Model.h"

#include "vurex/core/XmlText.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/OutputFile.h"
#include "vurex/utility/SmartEnum.h"

#include <iostream>
#include <sstream>

using Vurex::Core::xmlEscape;
using Vurex::Core::xmlNumber;

// A picture that could not be written to `path` (its writer reports it with
// "can not write to " and the path) counts as not written; every other error
// of the picture passes on.
namespace {
bool printSvgOrReport(Model& model, const std::string& path, bool tiny, bool raster,
                      unsigned offset) {
  try {
    return model.printSvg(path, tiny, raster, offset);
  } catch (const ErrorRunTime& e) {
    if (e.message().find("can not write to " + path) == std::string::npos) throw;
    return false;
  }
}
} // namespace

void Model::printSvgAll(const std::string& directory, bool tiny, bool raster, unsigned offset,
                        std::vector<std::string>& names) {
  VUREX_TRACE(verbosity_ - 1, 3, "Model::printSvgAll",
              "Entered with tiny = " << (tiny ? "true" : "false")
                                     << " raster = " << (raster ? "true" : "false"));
  VUREX_TRACE(verbosity_ - 1, 4, "Model::printSvgAll", "Print current model");
  const std::string name = std::to_string(static_cast<unsigned>(id()) + offset) + ".svg";
  const std::string path = directory + "/" + name;
  if (printSvgOrReport(*this, path, tiny, raster, offset)) {
    names.push_back(name);
  } else {
    // A missing picture is not worth failing the command that asked for it.
    std::cerr << "Model::printSvgAll: can not write to " << path << std::endl;
  }
  for (const auto& [tag, node] : children_) {
    VUREX_TRACE(verbosity_ - 1, 4, "Model::printSvgAll",
                "Looking at: " << tag << " type = " << node->type());
    if (Model* child = dynamic_cast<Model*>(node.get())) {
      VUREX_TRACE(verbosity_ - 1, 4, "Model::printSvgAll", "Print model " << child->fullTag());
      child->printSvgAll(directory, tiny, raster, offset, names);
    }
  }
  VUREX_TRACE(verbosity_ - 1, 4, "Model::printSvgAll", "Done");
}

bool Model::printSvg(const std::string& fileName, bool, bool raster, unsigned) {
  const char* icon = "/static/other";
  switch (category()) {
  case Category::phase:
    icon = "/static/phase";
    break;
  case Category::stream:
    icon = "/static/stream";
    break;
  case Category::option:
    icon = "/static/option";
    break;
  default:
    break;
  }
  std::ostringstream out;
  writeSvgImage(*this, out, std::string(icon) + (raster ? ".png" : ".svg"), 100, 100);
  Vurex::Utility::rewriteFile("Model::printSvg", fileName, out.view());
  return true;
}

std::ostream& Model::writeSvgImage(const Model&, std::ostream& out, const std::string& image,
                                   double width, double height) {
  const std::string w = xmlNumber(width);
  const std::string h = xmlNumber(height);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
      << " width=\"" << w << "\" height=\"" << h << "\" version=\"1.1\">\n"
      << "  <image xlink:href=\"" << xmlEscape(image) << "\" width=\"" << w << "\" height=\"" << h
      << "\"/>\n"
      << "</svg>\n";
  return out;
}
