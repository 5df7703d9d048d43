// The drawing of a finished layout: boxes, labels and orthogonal stream
// paths, written as SVG 1.1 with a style sheet or as SVG 1.1 Tiny. Numbers
// use the stream's own format; every element stands on a line of its own.

#include <cmath>
#include <iostream>
#include <sstream>

#include "LayoutAssert.h"
#include "vurex/flowsheet/Layout.h"

using Vurex::Flowsheet::layoutAssert;

namespace {

constexpr const char* svgNamespace = "http://www.w3.org/2000/svg";
// The root elements of both writers bind the xlink prefix to this name; without that binding the
// xlink:href attributes on the use and image elements would be malformed.
constexpr const char* xlinkNamespace = "http://www.w3.org/1999/xlink";

template <class T>
const T* as(const Layout::Vertex& v) {
  // The pointer form of dynamic_cast gives null on a type mismatch instead of throwing, so callers
  // can chain tests in an if and use the result directly. A class derived from T matches too, so a
  // test for a base type must come after the tests for types that need other handling.
  return dynamic_cast<const T*>(&v);
}

using Point = std::pair<double, double>;

// Whether two coordinates are one: the placement adds port offsets in
// different orders for the two ends of a segment, so the ends of a straight
// segment may differ by rounding. The merge pass uses the same tolerance.
bool same(double a, double b) {
  return std::abs(a - b) < 0.001;
}

// Drops the middle one of three points on one horizontal or vertical line.
void mergeCollinear(std::vector<Point>& points) {
  // A window of three points slides along the path. After an erase k stays put, because the
  // shorter list has a new triple at the same place: (0,0) (5,0) (9,0) (9,4) loses (5,0), and k =
  // 2 then looks at (0,0) (9,0) (9,4), which is a real corner. Just interior points are erased, so
  // both ends survive and a path that came in with two or more points keeps at least two.
  for (std::size_t k = 2; k < points.size();) {
    const Point& a = points[k - 2];
    const Point& b = points[k - 1];
    const Point& c = points[k];
    if (same(a.first, b.first)) {
      if (same(b.first, c.first)) {
        // The erase invalidates b and c, so the loop must continue at once and bind them afresh.
        points.erase(points.begin() + static_cast<std::ptrdiff_t>(k - 1));
        continue;
      }
    } else if (same(a.second, b.second)) {
      if (same(b.second, c.second)) {
        points.erase(points.begin() + static_cast<std::ptrdiff_t>(k - 1));
        continue;
      }
    } else {
      // The points a and b differ in both x and y, so the segment is diagonal. The false argument
      // makes this branch stop the program unconditionally.
      layoutAssert(false, "!\"non-orthogonal segment !\"");
    }
    ++k;
  }
}

// Moves `from` by `length` toward `toward`: along y when they differ in y,
// else along x.
Point shortened(Point from, const Point& toward, double length) {
  // The y test comes first and uses the tolerance, so a rounding difference in y does not turn a
  // horizontal segment into a vertical one. From (100,40) toward (60,40) with length 16 the result
  // is (84,40). The point is passed by value, so the caller has to store the result.
  if (!same(from.second, toward.second))
    from.second += toward.second > from.second ? length : -length;
  else
    from.first += toward.first > from.first ? length : -length;
  return from;
}

// The text is written twice at the same position. The first copy takes the pad colour and is
// thickened by the dilate filter, which makes a halo that keeps lines behind the label from
// touching the letters; the second copy must follow it to be painted on top.
void writeLabelTexts(std::ostream& out, const Layout::Drawing::Label& label) {
  out << "    <text class=\"label-pad\" x=\"" << label.x << "\" y=\"" << label.y << "\">";
  writeXmlEscaped(out, label.text);
  out << "</text>\n";
  out << "    <text class=\"label\" x=\"" << label.x << "\" y=\"" << label.y << "\">";
  writeXmlEscaped(out, label.text);
  out << "</text>\n";
}

// The Tiny document has no style sheet, so anchor, colour and size are given as attributes here.
// They repeat the values of the .label rule in writeStyleSheet, and the two should be changed
// together.
void writeTinyLabel(std::ostream& out, const Layout::Drawing::Label& label) {
  out << "    <text text-anchor=\"middle\" fill=\"black\" font-size=\"15\" x=\"" << label.x
      << "\" y=\"" << label.y << "\">";
  writeXmlEscaped(out, label.text);
  out << "</text>\n";
}

// No punctuation is added, so each declaration must bring its own semicolon.
void writeRule(std::ostream& out, const std::string& selector,
               const std::vector<std::string>& declarations) {
  out << "  " << selector << " {\n";
  for (const std::string& declaration : declarations)
    out << "    " << declaration << "\n";
  out << "  }\n";
}

// The boxes and labels of the drawing; returns the vertices where paths start.
std::vector<Layout::VertexIndex> drawBoxesAndLabels(const Layout& layout, Layout::Drawing& drawing,
                                                    bool raster) {
  const Layout::LayoutGraph& graph = layout.graph();
  std::vector<Layout::VertexIndex> starts;
  for (const Layout::VertexIndex v : boost::make_iterator_range(boost::vertices(graph))) {
    const Layout::Vertex& vertex = *graph[v];
    // The vertex kind decides what is drawn. Units give a box and a label and may start paths;
    // sources and port dummies just start paths; edge label dummies just give a label. Long edge
    // dummies match no branch, since tracePath passes through them, and starting a path there
    // would draw part of a stream twice.
    if (const auto* normal = as<Layout::NormalVertex>(vertex)) {
      starts.push_back(v);
      const VertexBase& unit = *normal->unit;
      drawing.boxes.push_back({vertex.border(VertexBase::west), vertex.y, unit.iconWidth(),
                               unit.iconHeight(), unit.iconFile(raster), unit.tag(),
                               static_cast<int>(unit.id()), unit.type()});
      // Labels are looked up later by tag, and units and streams share this one map: a later
      // vertex with the same tag replaces the earlier entry. The x is the middle of the vertex
      // because the text is anchored in its middle.
      drawing.labels[unit.tag()] = {vertex.x + vertex.width() / 2.0, vertex.y + vertex.height(),
                                    layout.fontSize(), unit.tag()};
    } else if (const auto* label = as<Layout::EdgeLabelDummy>(vertex)) {
      // The y of an SVG text is its baseline, so one font size is added to bring the letters below
      // the top of the vertex. The key is the label text, which has to equal the tag of the stream
      // for the writers to find it under path.tag.
      drawing.labels[label->label] = {vertex.x + vertex.width() / 2.0, vertex.y + layout.fontSize(),
                                      layout.fontSize(), label->label};
    } else if (as<Layout::SourceVertex>(vertex) || as<Layout::PortDummy>(vertex)) {
      starts.push_back(v);
    }
  }
  return starts;
}

// The drawing's style number of the edge's colour and width, added when new.
int styleOf(Layout::Drawing& drawing, const Layout::Edge& record) {
  // The width is cut to a whole number before the lookup, so widths 2.3 and 2.9 in one colour
  // share a single style of width 2.
  const Layout::Style style{record.color, std::trunc(record.width)};
  const auto known = drawing.styles.right.find(style);
  if (known != drawing.styles.right.end()) return known->second;
  // Styles are never removed, so the current size is the next free number: the first style gets 0,
  // the second 1. The number becomes part of the CSS class name in the full SVG.
  const int index = static_cast<int>(drawing.styles.size());
  drawing.styles.insert({index, style});
  return index;
}

// The path of one stream from `start` along `first` through the dummies it
// crosses to the vertex where it ends.
Layout::Drawing::Path tracePath(const Layout& layout, Layout::Drawing& drawing,
                                Layout::VertexIndex s, Layout::EdgeHandle first) {
  const Layout::LayoutGraph& graph = layout.graph();
  auto at = [&](Layout::VertexIndex v) -> const Layout::Vertex& { return *graph[v]; };
  Layout::EdgeHandle e = first;
  // This reference stays bound to the first edge while e moves on below. Id, type, tag, style and
  // direction thus come from the first piece, and later pieces add nothing but points.
  const Layout::Edge& record = graph[e];
  Layout::Drawing::Path path;
  // The points run from the start vertex along the graph edges even for a backward stream; the
  // flag decides at which end the arrow is put.
  path.backward = record.backward;
  path.id = record.id;
  path.type = record.type;
  path.tag = record.tag;
  path.style = styleOf(drawing, record);
  auto& points = path.points;
  const Layout::Vertex& start = at(s);
  if (const auto* port = as<Layout::PortDummy>(start)) {
    const Layout::NormalVertex& o = *port->owner;
    const bool north = as<Layout::NorthernPortDummy>(start) != nullptr;
    const VertexBase::Location side = north ? VertexBase::north : VertexBase::south;
    // The index is mirrored here: with 3 ports on the side, index 0 takes position 2 and index 2
    // takes position 0. At the far end of a path the index is used unmirrored.
    const double px =
        o.border(VertexBase::west) + o.edgeShift(side, o.ports[side] - port->index - 1);
    // A stream from a north or south port leaves the border of the unit vertically up to the
    // height of the edge, and then joins the horizontal run that starts at sourceX.
    points.emplace_back(px, o.border(side));
    points.emplace_back(px, record.sourceY);
  }
  points.emplace_back(record.sourceX, record.sourceY);
  // One edge is at most three runs: across to segmentX, along it to targetY, and across to
  // targetX. For a straight edge the heights agree and points coincide or line up; mergeCollinear
  // thins them out later, so no case is needed here.
  auto route = [&](const Layout::Edge& piece) {
    points.emplace_back(piece.segmentX, piece.sourceY);
    points.emplace_back(piece.segmentX, piece.targetY);
    points.emplace_back(piece.targetX, piece.targetY);
  };
  route(record);
  Layout::VertexIndex t = boost::target(e, graph);
  while (as<Layout::LongEdgeDummy>(at(t)) || as<Layout::EdgeLabelDummy>(at(t))) {
    // The line crosses the dummy to its right side, where the next piece begins. A dummy at x = 40
    // with width 30 adds a point at x = 70.
    points.emplace_back(at(t).x + at(t).width(), at(t).y);
    // The first out-edge is taken without a check, so each dummy on the way must have one; further
    // out-edges would be ignored.
    e = *boost::out_edges(t, graph).first;
    route(graph[e]);
    t = boost::target(e, graph);
  }
  // The mirror image of the start: along the height of the last edge to the port's x, then
  // vertically to the border of the unit. Here e is the last piece, so its targetY is the right
  // height.
  if (const auto* port = as<Layout::PortDummy>(at(t))) {
    const Layout::NormalVertex& o = *port->owner;
    const bool north = as<Layout::NorthernPortDummy>(at(t)) != nullptr;
    const VertexBase::Location side = north ? VertexBase::north : VertexBase::south;
    const double px = o.border(VertexBase::west) + o.edgeShift(side, port->index);
    points.emplace_back(px, graph[e].targetY);
    points.emplace_back(px, o.border(side));
  }
  return path;
}

void writeStyleSheet(std::ostream& out, const Layout::Drawing& drawing, bool debug) {
  // The pads normally vanish into a white page; gray makes them visible while debugging.
  const std::string padColor = debug ? "gray" : "white";
  out << "  <style type=\"text/css\">\n";
  writeRule(out, ".edge-pad", {"fill: none;", "stroke-width: 4;", "stroke: " + padColor + ";"});
  writeRule(out, ".edge", {"fill: none;"});
  writeRule(out, ".backward", {"marker-start: url(#arrowhead-backward);"});
  writeRule(out, ".forward", {"marker-end: url(#arrowhead-forward);"});
  writeRule(out, ".icon-border", {"stroke: black;", "stroke-width: 0.5;", "fill: none;"});
  writeRule(out, ".label", {"text-anchor: middle;", "fill: black;", "font-size: 15;"});
  writeRule(out, ".label-pad",
            {"filter: url(#dilate);", "text-anchor: middle;", "fill: " + padColor + ";",
             "font-size: 15;"});
  for (const auto& entry : drawing.styles.left) {
    std::ostringstream width;
    // The width is formatted in a separate stream, which would fall back to default precision and
    // flags without this copy and could print the number differently from the rest of the
    // document.
    width.copyfmt(out);
    width << entry.second.width;
    writeRule(out, ".style" + std::to_string(entry.first),
              {"stroke: " + entry.second.color + ";", "stroke-width: " + width.str() + ";"});
  }
  out << "  </style>\n";
}

// The arrowheads, the label filter and every path, its arrowed end shortened
// by the arrow length `l`; `a` is the arrow width.
void writeDefs(std::ostream& out, const Layout::Drawing& drawing, double l, double a) {
  // Paths are stored here without fill or stroke, so each use element in writePathGroups can draw
  // the same geometry with its own class, once as pad and once as line. The ids edge0, edge1 and
  // so on are indexes into drawing.paths, and both functions must walk it in the same order.
  out << "  <defs>\n";
  // The forward marker is anchored at the middle of its base, with refX 0, so the arrow extends
  // beyond the end of the shortened line. With l = 16, a line cut from x = 100 to 84 gets its tip
  // back at 100. With userSpaceOnUse the arrow does not grow with the stroke width.
  out << "    <marker id=\"arrowhead-forward\" markerUnits=\"userSpaceOnUse\" refY=\"" << a / 2
      << "\" refX=\"0\" markerWidth=\"" << l << "\" markerHeight=\"" << a
      << "\" orient=\"auto\">\n";
  out << "      <path stroke-width=\"0\" fill=\"black\" d=\"M 0 0 L 0 " << a << " L " << l << " "
      << a / 2 << " Z\" />\n";
  out << "    </marker>\n";
  out << "    <marker id=\"arrowhead-backward\" markerUnits=\"userSpaceOnUse\" refY=\"" << a / 2
      << "\" refX=\"16\" markerWidth=\"16\" markerHeight=\"12\" orient=\"auto\">\n";
  out << "      <path stroke-width=\"0\" fill=\"black\" d=\"M " << l << " 0 " << l << " " << a
      << " 0 " << a / 2 << " Z\" />\n";
  out << "    </marker>\n";
  out << "    <filter id=\"dilate\">\n";
  out << "      <feMorphology operator=\"dilate\" in=\"SourceGraphic\" radius=\"2\" />\n";
  out << "    </filter>\n";
  for (std::size_t i = 0; i < drawing.paths.size(); ++i) {
    // A copy, so that the shortening stays out of the drawing. The accesses to points[1] and
    // points[size - 2] need two points, which holds because tracePath adds at least four and
    // merging keeps the ends.
    std::vector<Point> points = drawing.paths[i].points;
    if (drawing.paths[i].backward)
      points.front() = shortened(points.front(), points[1], l);
    else
      points.back() = shortened(points.back(), points[points.size() - 2], l);
    out << "    <path id=\"edge" << i << "\" d=\"M " << points.front().first << " "
        << points.front().second << " ";
    for (std::size_t k = 1; k + 1 < points.size(); ++k)
      out << "L " << points[k].first << " " << points[k].second << " ";
    out << "L " << points.back().first << " " << points.back().second << "\" />\n";
  }
  out << "  </defs>\n";
}

// The origin is the top left corner of the layout and the margin p lies outside it. With w = 300
// and p = 20 the rectangle runs from -20 to 320, matching the view box. In debug mode the layout
// area gets its own colour and a cross marks the origin.
void writeBackground(std::ostream& out, double p, double w, double h, bool debug) {
  if (debug) {
    out << "  <rect fill=\"#e1ffff\" stroke=\"none\" x=\"" << -p << "\" y=\"" << -p << "\" width=\""
        << w + 2 * p << "\" height=\"" << h + 2 * p << "\" />\n";
    out << "  <rect fill=\"#b2ffff\" stroke=\"none\" x=\"0\" y=\"0\" width=\"" << w
        << "\" height=\"" << h << "\" />\n";
    out << "  <path stroke=\"black\" d=\"M " << p / 2 << " 0 L " << -p / 2 << " 0\"/>\n";
    out << "  <path stroke=\"black\" d=\"M 0 " << p / 2 << " L 0 " << -p / 2 << "\"/>\n";
  } else {
    out << "  <rect fill=\"transparent\" stroke=\"none\" x=\"" << -p << "\" y=\"" << -p
        << "\" width=\"" << w + 2 * p << "\" height=\"" << h + 2 * p << "\" />\n";
  }
}

void writePathGroups(std::ostream& out, const Layout::Drawing& drawing) {
  for (std::size_t i = 0; i < drawing.paths.size(); ++i) {
    const Layout::Drawing::Path& path = drawing.paths[i];
    const auto style = drawing.styles.left.find(path.style);
    // The style number was handed out by styleOf for this same drawing, so a miss means that the
    // two have come apart.
    layoutAssert(style != drawing.styles.left.end(), "p != vr.styles.left.end()");
    out << "  <g data-id=\"" << path.id << "\" data-type=\"" << path.type << "\">\n";
    // The pad is drawn just before its line. Since later elements cover earlier ones, the pad of a
    // later path cuts a gap into the lines it crosses, which shows that the streams pass each
    // other without joining.
    out << "    <use class=\"edge-pad\" xlink:href=\"#edge" << i << "\" />\n";
    out << "    <use class=\"" << (path.backward ? "backward " : "forward ") << "edge style"
        << style->first << "\" xlink:href=\"#edge" << i << "\" />\n";
    writeLabelTexts(out, drawing.labels.at(path.tag));
    out << "  </g>\n";
  }
}

void writeBoxGroups(std::ostream& out, const Layout::Drawing& drawing) {
  for (const Layout::Drawing::Box& box : drawing.boxes) {
    out << "  <g data-id=\"" << box.id << "\" data-type=\"" << box.type << "\">\n";
    out << "    <rect class=\"icon-border\" x=\"" << box.x << "\" y=\"" << box.y << "\" width=\""
        << box.width << "\" height=\"" << box.height << "\" />\n";
    // The icon address is absolute on the host, so icons appear where the document is served next
    // to a /static/ directory.
    out << "    <image x=\"" << box.x << "\" y=\"" << box.y << "\" width=\"" << box.width
        << "\" height=\"" << box.height << "\" xlink:href=\"/static/" << box.icon << "\" />\n";
    writeLabelTexts(out, drawing.labels.at(box.tag));
    out << "  </g>\n";
  }
}

// The arrow of one path for SVG Tiny, `l` long and `a` wide.
std::string tinyArrow(const Layout& layout, const Layout::Drawing::Path& path, double l, double a) {
  // The tip lies on the end it points at, centred on the line.
  const Point tip = path.backward ? path.points.front() : path.points.back();
  // The neighbour of the tip fixes the direction: the arrow points from it to the tip. For a
  // backward path with front (50,30) and next point (80,30) the neighbour lies to the right, so
  // the arrow points left.
  const Point other = path.backward ? path.points[1] : path.points[path.points.size() - 2];
  const auto [px, py] = tip;
  const bool vertical = !same(py, other.second);
  const bool down = vertical && (path.backward ? other.second < py : py > other.second);
  const bool up = vertical && (path.backward ? other.second > py : py < other.second);
  const bool right = path.backward ? !(other.first > px) : px > other.first;
  // The rotation turns the triangle about its own corner (0,0), so each direction needs its own
  // offset to bring the tip to (px, py). With l = 16 and a = 12, a turn by 90 degrees takes the
  // tip (16,6) to (-6,16), and adding (px + 6, py - 16) gives (px, py). This relies on l and a
  // matching the size of the arrow path defined in printSvgTiny.
  if (down) return layout.arrowElement(px + a / 2, py - l, 90);
  if (up) return layout.arrowElement(px - a / 2, py + l, 270);
  if (right) return layout.arrowElement(px - l, py - a / 2, 0);
  return layout.arrowElement(px + l, py + a / 2, 180);
}

} // namespace

// Quotes pass through unchanged, so the result is meant for text between tags, not for attribute
// values. Working byte by byte does not harm UTF-8, whose multi-byte sequences contain no ASCII
// bytes.
void writeXmlEscaped(std::ostream& out, const std::string& text) {
  for (const char c : text) {
    switch (c) {
    case '&':
      out << "&amp;";
      break;
    case '<':
      out << "&lt;";
      break;
    case '>':
      out << "&gt;";
      break;
    default:
      out << c;
    }
  }
}

void Layout::buildDrawing(Drawing& drawing, bool raster) const {
  // The right edge of the last layer is the width, so there must be at least one layer. The height
  // has no such shortcut and is the lowest bottom edge among the vertices.
  drawing.width = layerX_.back() + layerWidth_.back();
  drawing.height = 0.0;
  for (const VertexIndex v : boost::make_iterator_range(boost::vertices(graph_)))
    drawing.height = std::max(drawing.height, at(v).y + at(v).height());

  // The boxes, labels and starts come first, then one path per out-edge of each start. Merging
  // comes last and gives both writers paths whose neighbouring segments turn corners, which the
  // arrow code relies on for its direction.
  const std::vector<VertexIndex> starts = drawBoxesAndLabels(*this, drawing, raster);
  for (const VertexIndex s : starts)
    for (const EdgeHandle first : boost::make_iterator_range(boost::out_edges(s, graph_)))
      drawing.paths.push_back(tracePath(*this, drawing, s, first));

  for (Drawing::Path& path : drawing.paths)
    mergeCollinear(path.points);
}

void Layout::printSvg(std::ostream& out, bool raster) const {
  // Positions and layer sizes are read from here on, so the layout must have been run; otherwise
  // the program stops before anything is written.
  layoutAssert(run_, "run_");
  Drawing drawing;
  buildDrawing(drawing, raster);
  if (debug_) {
    for (std::size_t i = 0; i < layers_.size(); ++i) {
      // This listing goes to std::cout whatever stream `out` is.
      std::cout << "Layer " << i << std::endl;
      for (std::size_t j = 0; j < layers_[i].size(); ++j)
        std::cout << "  Vertex " << j << ": " << at(layers_[i][j]).print() << std::endl;
    }
  }
  const double p = p_;
  const double w = drawing.width;
  const double h = drawing.height;
  const double l = arrowLength_;
  const double a = arrowWidth_;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out << "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
         "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n";
  out << "<svg version=\"1.1\" xmlns=\"" << svgNamespace << "\" xmlns:xlink=\"" << xlinkNamespace
      << "\" width=\"" << w + 2 * p << "\" height=\"" << h + 2 * p << "\" viewBox=\"" << -p << " "
      << -p << " " << w + 2 * p << " " << h + 2 * p << "\" >\n";

  writeStyleSheet(out, drawing, debug_);
  writeDefs(out, drawing, l, a);

  // The order of these calls is the painting order: background, then streams, then units, so a box
  // covers the line ends that reach it.
  writeBackground(out, p, w, h, debug_);
  writePathGroups(out, drawing);
  writeBoxGroups(out, drawing);
  // The layer frames come last to lie above everything, and have no fill so that they hide
  // nothing.
  if (debug_) {
    for (std::size_t i = 0; i < layers_.size(); ++i)
      out << "  <rect fill=\"none\" stroke=\"red\" x=\"" << layerX_[i] << "\" y=\"0\" width=\""
          << layerWidth_[i] << "\" height=\"" << h << "\" />\n";
  }
  out << "</svg>\n";
  out.flush();
}

std::string Layout::arrowElement(double x, double y, double angle) const {
  std::ostringstream line;
  line << "    <use xlink:href=\"#arrow\" transform=\"translate(" << x << " " << y << ")";
  // SVG applies the rightmost transform first, so the arrow is rotated about its own origin and
  // then moved; the reverse order would swing it around the origin of the drawing.
  if (angle != 0.0) line << " rotate(" << angle << " 0.0 0.0)";
  line << "\" />";
  return line.str();
}

void Layout::printSvgTiny(std::ostream& out, bool raster) const {
  layoutAssert(run_, "run_");
  Drawing drawing;
  buildDrawing(drawing, raster);
  const double p = p_;
  const double w = drawing.width;
  const double h = drawing.height;
  const double l = arrowLength_;
  const double a = arrowWidth_;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out << "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1 Tiny//EN\" "
         "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11-tiny.dtd\">\n";
  out << "<svg version=\"1.1\" baseProfile=\"tiny\" xmlns=\"" << svgNamespace << "\" xmlns:xlink=\""
      << xlinkNamespace << "\" width=\"" << w + 2 * p << "\" height=\"" << h + 2 * p
      << "\" viewBox=\"" << -p << " " << -p << " " << w + 2 * p << " " << h + 2 * p << "\" >\n";
  out << "  <defs>\n";
  // SVG Tiny 1.1 has no markers, so the arrow is a plain shape placed by tinyArrow. It points
  // right with its tip at (16,6), which is why angle 0 means right.
  out << "    <path id=\"arrow\" stroke-width=\"0\" d=\"M 0 0 L 0 12 L 16 6 Z\" />\n";
  out << "  </defs>\n";
  out << "  <rect fill=\"transparent\" stroke=\"none\" x=\"" << -p << "\" y=\"" << -p
      << "\" width=\"" << w + 2 * p << "\" height=\"" << h + 2 * p << "\" />\n";
  // One counter serves paths and boxes so that the ids stay unique: with three paths they are a0
  // to a2, and the first box is a3.
  unsigned k = 0;
  for (const Drawing::Path& path : drawing.paths) {
    const Style& style = drawing.styles.left.at(path.style);
    out << "  <g data-id=\"" << path.id << "\" data-type=\"" << path.type << "\">\n";
    out << "    <path id=\"a" << k++ << "\" fill=\"none\" stroke=\"" << style.color
        << "\" stroke-width=\"" << style.width << "\" d=\"M ";
    // The points are written unshortened, unlike in writeDefs: the line runs on beneath the arrow
    // to its tip.
    for (std::size_t i = 0; i < path.points.size(); ++i)
      out << (i > 0 ? "L " : "") << path.points[i].first << " " << path.points[i].second << " ";
    out << "\" />\n";
    out << tinyArrow(*this, path, l, a) << "\n";
    writeTinyLabel(out, drawing.labels.at(path.tag));
    out << "  </g>\n";
  }
  for (const Drawing::Box& box : drawing.boxes) {
    out << "  <g data-id=\"" << box.id << "\" data-type=\"" << box.type << "\">\n";
    out << "    <rect id=\"a" << k++
        << "\" stroke=\"black\" stroke-width=\"0.5\" fill=\"none\" x=\"" << box.x << "\" y=\""
        << box.y << "\" width=\"" << box.width << "\" height=\"" << box.height << "\" />\n";
    out << "    <image x=\"" << box.x << "\" y=\"" << box.y << "\" width=\"" << box.width
        << "\" height=\"" << box.height << "\" xlink:href=\"/static/" << box.icon << "\" />\n";
    writeTinyLabel(out, drawing.labels.at(box.tag));
    out << "  </g>\n";
  }
  out << "</svg>\n";
  out.flush();
}
