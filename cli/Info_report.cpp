// Info_report's text and JSON forms, with their number, vector and string formatting.
#include "cli/Info_report.hpp"

#include <cstdio>
#include <string>

namespace quillmoor
{
namespace cli
{

namespace
{

// Nine significant digits without trailing zeros: 0.5 gives "0.5" and 1.0 / 3 gives "0.333333333".
// Both report forms use it, so their figures agree.
std::string number(double value)
{
  char text[40];
  snprintf(text, sizeof text, "%.9g", value);
  return text;
}

std::string number(long long value)
{
  return std::to_string(value);
}

std::string number(int value)
{
  return std::to_string(value);
}

// Reads three doubles from v. The brackets are the caller's choice: "(0, 1, 2)" in the text, "[0,
// 1, 2]" as a JSON array.
std::string triple(const double* v, const char* open, const char* close)
{
  return open + number(v[0]) + ", " + number(v[1]) + ", " + number(v[2]) + close;
}

std::string yes_no(bool b)
{
  return b ? "yes" : "no";
}

std::string json_string(const std::string& s)
{
  std::string out = "\"";
  // Taken as unsigned: where char is signed, bytes from 0x80 up would be negative and fall into
  // the control character branch.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string json_bool(bool b)
{
  return b ? "true" : "false";
}

} // namespace

std::string Info_report::text() const
{
  const Mesh_statistics& s = statistics;
  std::string out = file + "\n";
  // Labels are padded to 23 characters after a two-space indent, which aligns the values; a longer
  // label would push its value to the right.
  auto line = [&out](const char* label, const std::string& value) {
    char head[40];
    snprintf(head, sizeof head, "  %-23s", label);
    out += head + value + "\n";
  };
  line("format", format);
  line("vertices", number(s.vertices));
  line("polygons", number(s.polygons));
  if (s.polygons == 0 && s.vertices > 0)
    out += "  point cloud: " + number(s.vertices) + " vertices, no polygons\n";
  std::string sizes;
  // Entries (3, 12) and (4, 6) give "3: 12, 4: 6"; without entries a "-" is shown instead.
  for (const auto& entry : s.polygon_sizes)
    sizes += (sizes.empty() ? "" : ", ") + std::to_string(entry.first) + ": " +
             std::to_string(entry.second);
  line("polygon sizes", sizes.empty() ? "-" : sizes);
  line("triangles", number(s.triangles));
  // Shown just when there are some, whereas json() writes the count even when it is 0.
  if (s.invalid_polygons > 0)
    line("invalid polygons", number(s.invalid_polygons) + " (corners outside the vertices)");
  line("edges", number(s.edges));
  line("boundary edges", number(s.boundary_edges));
  line("non-manifold edges", number(s.non_manifold_edges));
  line("components", number(s.components));
  line("unreferenced vertices", number(s.unreferenced_vertices));
  line("degenerate polygons", number(s.degenerate_polygons));
  line("closed", yes_no(s.closed));
  line("consistently oriented", yes_no(s.consistently_oriented));
  if (s.has_bounding_box) {
    line("bounding box", triple(s.box_min, "(", ")") + " to " + triple(s.box_max, "(", ")"));
    line("diagonal", number(s.diagonal));
  } else {
    line("bounding box", "- (no vertices)");
  }
  line("normals", s.normals);
  line("colours", s.colors);
  // A negative count means no texture coordinates at all; 0 is still printed as a number of pairs.
  // json() passes the raw value on, so its readers see the negative number.
  line("texture coordinates",
       s.texture_pairs < 0 ? "none" : number(s.texture_pairs) + " (u, v) pairs");
  if (!properties.empty()) {
    // The cast picks one overload: a size_t converts equally well to double, long long and int, so
    // the call would be ambiguous.
    line("PLY properties", number(static_cast<long long>(properties.size())));
    for (const Property& property : properties)
      out += "    " + property.element + " " + property.name + ": " + property.type + "\n";
  }
  line("area", number(s.area));
  // The sign of the volume is explained by the orientation. Without a volume the line gives the
  // reason, testing closed first: an open mesh reads "not closed", whatever its orientation.
  if (s.has_volume)
    line("volume",
         number(s.volume) + (s.outward ? " (normals point outwards)" : " (normals point inwards)"));
  else
    line("volume", s.closed ? "- (not consistently oriented)" : "- (not closed)");
  char time[40];
  // Milliseconds here, seconds in json(): 0.0123456 s is shown as "12.346 ms".
  snprintf(time, sizeof time, "%.3f ms", load_seconds * 1000);
  line("load time", time);
  return out;
}

std::string Info_report::json() const
{
  const Mesh_statistics& s = statistics;
  // JSON keys must be strings, so the sizes are quoted and the counts are not: "3":12,"4":6.
  std::string sizes;
  for (const auto& entry : s.polygon_sizes)
    sizes += (sizes.empty() ? "\"" : ",\"") + std::to_string(entry.first) +
             "\":" + std::to_string(entry.second);
  std::string out = "{";
  out += "\"file\":" + json_string(file);
  out += ",\"format\":" + json_string(format);
  out += ",\"vertices\":" + number(s.vertices);
  out += ",\"polygons\":" + number(s.polygons);
  out += ",\"polygon_sizes\":{" + sizes + "}";
  out += ",\"triangles\":" + number(s.triangles);
  out += ",\"invalid_polygons\":" + number(s.invalid_polygons);
  out += ",\"edges\":" + number(s.edges);
  out += ",\"boundary_edges\":" + number(s.boundary_edges);
  out += ",\"non_manifold_edges\":" + number(s.non_manifold_edges);
  out += ",\"components\":" + number(s.components);
  out += ",\"unreferenced_vertices\":" + number(s.unreferenced_vertices);
  out += ",\"degenerate_polygons\":" + number(s.degenerate_polygons);
  out += ",\"closed\":" + json_bool(s.closed);
  out += ",\"consistently_oriented\":" + json_bool(s.consistently_oriented);
  // The key is written either way, with null for a mesh without a box, so readers can rely on
  // finding it.
  if (s.has_bounding_box)
    out += ",\"bounding_box\":{\"min\":" + triple(s.box_min, "[", "]") +
           ",\"max\":" + triple(s.box_max, "[", "]") + "}";
  else
    out += ",\"bounding_box\":null";
  out += ",\"diagonal\":" + number(s.diagonal);
  out += ",\"normals\":" + json_string(s.normals);
  out += ",\"colors\":" + json_string(s.colors);
  out += ",\"texture_pairs\":" + number(s.texture_pairs);
  // Unlike the other keys, this one is left out when there is nothing to list, so readers must
  // treat it as optional.
  if (!properties.empty()) {
    out += ",\"properties\":[";
    for (std::size_t k = 0; k < properties.size(); ++k)
      out += std::string(k == 0 ? "" : ",") + "{\"element\":" + json_string(properties[k].element) +
             ",\"name\":" + json_string(properties[k].name) +
             ",\"type\":" + json_string(properties[k].type) + "}";
    out += "]";
  }
  out += ",\"area\":" + number(s.area);
  // Volume and orientation depend on the same flag, so both are null or neither is.
  out += ",\"volume\":" + (s.has_volume ? number(s.volume) : std::string("null"));
  out += ",\"normals_outward\":" + (s.has_volume ? json_bool(s.outward) : std::string("null"));
  out += ",\"load_seconds\":" + number(load_seconds);
  // The object ends without a newline; a caller that prints it adds its own if it wants one.
  return out + "}";
}

} // namespace cli
} // namespace quillmoor
