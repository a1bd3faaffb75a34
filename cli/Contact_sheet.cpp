// Contact_sheet: the grid of cells, the copies into it and the labels, drawn from the quads of
// stb's easy font.
#include "cli/Contact_sheet.hpp"

#include "common/fail.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stb/stb_easy_font.h>

namespace quillmoor
{
namespace cli
{

namespace
{

// Each vertex of the font's quads: x, y, z and four bytes of colour.
struct Font_vertex {
  // stb_easy_font_print writes raw 16-byte vertices into a buffer of these, so the order and sizes
  // of the fields must stay as they are. draw_text reads just the positions.
  float x, y, z;
  unsigned char color[4];
};

// The text's longest start (with "...") that is at most width pixels wide.
std::string fitted(const std::string& text, int width, int scale)
{
  if (Contact_sheet::text_width(text, scale) <= width)
    return text;
  std::string cut = text;
  // Drops one byte at a time and measures again with the dots included. An empty cut ends the
  // loop, so the shortest result is "..." itself.
  while (!cut.empty() && Contact_sheet::text_width(cut + "...", scale) > width)
    cut.pop_back();
  return cut + "...";
}

} // namespace

Contact_sheet::Contact_sheet(int cells, int cell_width, int cell_height)
    : cell_width(cell_width), cell_height(cell_height)
{
  if (cells < 1 || cell_width < 1 || cell_height < 1)
    quill_fail("a contact sheet needs at least one cell of at least 1 x 1 pixels\n");
  // The grid is as near square as the count allows: 5 cells give ceil(2.24) = 3 columns and (5 +
  // 2) / 3 = 2 rows, with the last place left blank.
  columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(cells))));
  rows = (cells + columns - 1) / columns;
  // The products are taken in long long, so the size check below sees the true values and the
  // narrowing to int after it loses nothing.
  const long long w = static_cast<long long>(columns) * cell_width;
  const long long h = static_cast<long long>(rows) * (cell_height + label_height);
  if (w > 65535 || h > 65535)
    quill_fail("a contact sheet of %lld x %lld pixels is too large\n", w, h);
  sheet_width = static_cast<int>(w);
  sheet_height = static_cast<int>(h);
  rgb.assign(3 * static_cast<std::size_t>(sheet_width) * static_cast<std::size_t>(sheet_height),
             255);
}

void Contact_sheet::place(int k, const std::vector<unsigned char>& picture, const std::string& name,
                          const std::string& counts)
{
  // The bound is the full grid, not the number of cells asked for: a sheet made for 5 cells has 3
  // x 2 places and accepts k from 0 to 5.
  if (k < 0 || k >= columns * rows)
    quill_fail("contact sheet cell %d outside 0 to %d\n", k, columns * rows - 1);
  // With 3 columns, k = 4 falls in column 1 of row 1, both counted from 0.
  const int left = (k % columns) * cell_width;
  const int top = (k / columns) * (cell_height + label_height);
  const std::size_t row = 3 * static_cast<std::size_t>(cell_width);
  // Without a picture the cell stays white, but its two lines are still written.
  if (!picture.empty()) {
    if (picture.size() != row * static_cast<std::size_t>(cell_height))
      quill_fail("contact sheet picture of %zu bytes for a cell of %d x %d\n", picture.size(),
                 cell_width, cell_height);
    // Copied row by row, because neighbouring rows of a cell lie a whole sheet width apart in rgb.
    for (int y = 0; y < cell_height; ++y)
      std::copy_n(picture.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)),
                  row,
                  rgb.begin() + static_cast<std::ptrdiff_t>(
                                    3 * (static_cast<std::size_t>(top + y) * sheet_width + left)));
  }
  const int margin = 6;
  // The name is drawn at double size when it fits whole between the margins. Otherwise it drops to
  // single size first, and fitted() shortens it if that is still too wide.
  const int scale = text_width(name, 2) <= cell_width - 2 * margin ? 2 : 1;
  const std::string first = fitted(name, cell_width - 2 * margin, scale);
  draw_text(rgb, sheet_width, sheet_height,
            left + std::max(margin, (cell_width - text_width(first, scale)) / 2),
            top + cell_height + 2, first, scale);
  const std::string second = fitted(counts, cell_width - 2 * margin, 1);
  // The second line starts 28 pixels under the picture: 2 of gap, 24 for a first line at double
  // size and 2 more. It stays there when the name is drawn small, so the counts line up across a
  // row, and its 12 pixels end at 40, inside label_height.
  draw_text(rgb, sheet_width, sheet_height,
            left + std::max(margin, (cell_width - text_width(second, 1)) / 2),
            top + cell_height + 2 + 12 * 2 + 2, second, 1);
}

std::string Contact_sheet::counts(const Mesh_object& mesh)
{
  auto counted = [](int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  const std::string vertices = counted(mesh.get_vertex_number(), "vertex", "vertices");
  // Polygons take precedence: a mesh with both polygons and polylines reports its polygons.
  if (mesh.polygon_number() > 0)
    return vertices + ", " + counted(mesh.polygon_number(), "polygon", "polygons");
  if (mesh.polyline_number() > 0)
    return vertices + ", " + counted(mesh.polyline_number(), "polyline", "polylines");
  return vertices + ", no polygons";
}

int Contact_sheet::text_width(const std::string& text, int scale)
{
  // The font's functions take a non-const char pointer, hence the copy.
  std::string copy = text;
  return scale * stb_easy_font_width(&copy[0]);
}

int Contact_sheet::draw_text(std::vector<unsigned char>& picture, int width, int height, int x,
                             int y, const std::string& text, int scale)
{
  // About 270 bytes a character, as the font's notes say; more never hurts.
  std::vector<Font_vertex> quads(64 * (text.size() + 1));
  std::string copy = text;
  // n counts quads, not vertices or bytes; each takes four consecutive entries of the buffer.
  const int n = stb_easy_font_print(0, 0, &copy[0], nullptr, quads.data(),
                                    static_cast<int>(quads.size() * sizeof(Font_vertex)));
  for (int q = 0; q < n; ++q) {
    // The quads are upright rectangles, so corners 0 and 2, top left and bottom right, describe
    // them fully.
    const Font_vertex* v = &quads[4 * static_cast<std::size_t>(q)];
    // Font units are scaled after rounding, so strokes keep whole-pixel edges: with x = 10 and
    // scale 2, a quad from 3 to 4 units covers pixels 16 and 17, the right edge being exclusive.
    const int x0 = x + scale * static_cast<int>(std::lround(v[0].x));
    const int y0 = y + scale * static_cast<int>(std::lround(v[0].y));
    const int x1 = x + scale * static_cast<int>(std::lround(v[2].x));
    const int y1 = y + scale * static_cast<int>(std::lround(v[2].y));
    // Clamping the loop bounds to the picture leaves out what lies beyond it, negative positions
    // included, and keeps the index below within the vector.
    for (int py = std::max(y0, 0); py < std::min(y1, height); ++py)
      for (int px = std::max(x0, 0); px < std::min(x1, width); ++px) {
        unsigned char* p = &picture[3 * (static_cast<std::size_t>(py) * width + px)];
        p[0] = p[1] = p[2] = 0;
      }
  }
  return text_width(text, scale);
}

} // namespace cli
} // namespace quillmoor
