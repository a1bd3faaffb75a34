// The rules of OBJ corner numbers shared by the loaders and the streaming reader: the pair
// number of a corner as "%*d/%d/%*d" reads it, and numbers counted back from the records read.
#pragma once

#include "Text_scanner.hpp"

#include <algorithm>
#include <climits>
#include <string_view>

namespace quillmoor
{
namespace obj
{

// The pair number of a corner v/t or v/t/n read from the file as "%*d/%d/%*d".
inline bool read_texture_corner(Text_scanner& in, int& t)
{
  int dropped;
  if (!in.read_int(dropped) || !in.accept('/') || !in.read_int(t))
    return false;
  if (in.accept('/'))
    in.read_int(dropped);
  return true;
}

// The pair number of the first corner of a face, from its token as "%*d/%d/%*d" would.
inline bool first_texture_corner(std::string_view token, int& t)
{
  const char* p = token.data();
  const char* end = p + token.size();
  int dropped;
  const char* after = Text_scanner::parse_int(p, end, dropped);
  if (after == p || after == end || *after != '/')
    return false;
  return Text_scanner::parse_int(after + 1, end, t) != after + 1;
}

// A number n of the file counted from 1, or from the end of the records read so far when
// negative (-1 the last); 0 when it names none of them, INT_MAX for any beyond.
inline int absolute_number(int n, long long records)
{
  if (n >= 0)
    return n;
  return n < -records ? 0 : static_cast<int>(std::min<long long>(records + n + 1, INT_MAX));
}

} // namespace obj
} // namespace quillmoor
