// A contact sheet: pictures of meshes in a grid of equal cells, each labelled under its picture
// with two lines of text (a file name and its counts), on a white page.
#pragma once

#include "mesh/Mesh_object.hpp"

#include <string>
#include <vector>

namespace quillmoor
{
namespace cli
{

class Contact_sheet
{
public:
  // Room for cells pictures of cell_width x cell_height pixels in columns = ceil(sqrt(cells))
  // columns, each with label_height rows of text under it.
  Contact_sheet(int cells, int cell_width, int cell_height);

  static const int label_height = 44;

  // Copies the picture (cell_width x cell_height pixels, three bytes each, rows from the top;
  // none when empty) into cell k, reading left to right and top to bottom, and writes the two
  // lines under it, each cut short with "..." where it is wider than the cell.
  void place(int k, const std::vector<unsigned char>& rgb, const std::string& name,
             const std::string& counts);

  int width() const { return sheet_width; }
  int height() const { return sheet_height; }
  // The sheet's pixels, three bytes each, rows from the top.
  const std::vector<unsigned char>& pixels() const { return rgb; }

  // "N vertices, M polygons"; for a mesh without polygons "N vertices, M polylines" or "N
  // vertices, no polygons".
  static std::string counts(const Mesh_object& mesh);

  // Writes text in black at (x, y) (its top left corner, in pixels) into a picture of width x
  // height pixels, in a bitmap font scale pixels to a font unit (a line is 12 units); pixels
  // outside the picture are left out. Returns the width of the text in pixels.
  static int draw_text(std::vector<unsigned char>& rgb, int width, int height, int x, int y,
                       const std::string& text, int scale);
  static int text_width(const std::string& text, int scale);

private:
  int columns, rows, cell_width, cell_height;
  int sheet_width, sheet_height;
  std::vector<unsigned char> rgb;
};

} // namespace cli
} // namespace quillmoor
