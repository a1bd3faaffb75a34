// `quillmoor simplify` and `quillmoor lod`: levels of detail of a mesh file by the library's
// simplifier.
#include "cli/commands.hpp"
#include "cli/mesh_files.hpp"
#include "common/Failure.hpp"
#include "mesh/processing/Simplification.hpp"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace quillmoor
{
namespace cli
{

namespace
{

// Reduces a mesh to fewer triangles, once for simplify or as a chain of levels for lod. Both
// commands check their arguments, load the input, run the library's simplifier on it and save
// before printing a result. Library failures are caught and turned into a message and an exit
// status. Triangle counts before the reduction are those of the polygons cut into fans, so that
// they compare with the simplifier's results.
const char* const simplify_usage =
    "Usage: quillmoor simplify IN OUT (--ratio R | --triangles N | --error E) [OPTIONS]\n"
    "Reduces the mesh IN by edge collapses (polygons cut into triangles first) and writes it\n"
    "to OUT in the format of its extension, with the normals, colours and texture\n"
    "coordinates it holds. With several stops, the first one reached ends it.\n"
    "  --ratio R          keep at most this share of the triangles, in (0, 1]\n"
    "  --triangles N      keep at most N triangles\n"
    "  --error E          no collapse farther than E times the bounding-box diagonal\n"
    "  --lock-boundary    keeps every boundary vertex where it is\n"
    "  --json             prints one JSON object: triangles_before, triangles_after, error,\n"
    "                     seconds (the simplification alone)\n";

const char* const lod_usage =
    "Usage: quillmoor lod IN OUTDIR [--levels K | --triangles N1,N2,...]\n"
    "Writes levels of detail of the mesh IN into OUTDIR as NAME_0.EXT, NAME_1.EXT, ... (NAME\n"
    "and EXT those of IN), each made from the one before, with the error of each level.\n"
    "  --levels K         K levels, each 1.82 times fewer triangles than the one before,\n"
    "                     level 0 the input's triangles (8 by default, as the herd's)\n"
    "  --triangles LIST   the triangle budget of each level, comma-separated, not growing\n";

// Levels of the herd and their step: each level has 1 / 1.82 as many triangles.
const int herd_levels = 8;
const double level_ratio = 1.82;

// Accepts a finite number that fills the whole text.
bool parse_double(const std::string& text, double& value)
{
  char* end = nullptr;
  errno = 0;
  value = strtod(text.c_str(), &end);
  // Empty text needs its own test, as strtod then stops at the start, which is also the end.
  // isfinite refuses "inf" and "nan", which strtod reads without an error.
  return !text.empty() && end == text.c_str() + text.size() && errno == 0 && std::isfinite(value);
}

bool parse_count(const std::string& text, int& value)
{
  char* end = nullptr;
  errno = 0;
  const long n = strtol(text.c_str(), &end, 10);
  // strtol reports overflow of long through errno, while the comparison with INT32_MAX catches
  // values that fit a 64-bit long but not an int.
  if (text.empty() || end != text.c_str() + text.size() || errno != 0 || n < 0 || n > INT32_MAX)
    return false;
  value = static_cast<int>(n);
  return true;
}

// Loads IN (a file, its format by extension, or - for standard input); false and *status on
// failure.
bool load(const std::string& path, Mesh_object& mesh, int* status)
{
  return !load_input(path, mesh, status).empty();
}

// Returns 0 or the exit status of the reported failure. The false asks for binary output in
// formats that have both kinds.
int save(const Mesh_object& mesh, const std::string& path)
{
  try {
    save_mesh(mesh, path, format_of_path(path), false);
    return 0;
  } catch (const Failure& failure) {
    return file_error(path, failure.what());
  }
}

// Triangles of the mesh's fans: what the simplifier starts from.
int fan_triangles(const Mesh_object& mesh)
{
  // A polygon of n corners makes n - 2 triangles, so a quad counts 2 and anything below three
  // corners 0. The sum is kept in 64 bits and capped at the largest int, not wrapped.
  long long n = 0;
  for (int p = 0; p < mesh.polygon_number(); ++p)
    n += std::max(0, mesh.polygon_size(p) - 2);
  return static_cast<int>(std::min<long long>(n, INT32_MAX));
}

} // namespace

// Budgets for a chain of levels, where finest caps the first one.
std::vector<int> level_budgets(int triangles, int finest, int levels)
{
  std::vector<int> budgets;
  const double first = std::min(triangles, finest);
  // Each budget is computed from the first and not from the rounded one before it, so rounding
  // errors do not add up. With 1000 triangles the levels are 1000, 549 and 302. The list never
  // grows, but with many levels it goes down to 0.
  for (int i = 0; i < levels; ++i)
    budgets.push_back(static_cast<int>(std::lround(first / std::pow(level_ratio, i))));
  return budgets;
}

int simplify_command(const Arguments& arguments)
{
  Arguments files;
  Simplify_options options;
  bool json = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--help" || a == "-h") {
      fputs(simplify_usage, stdout);
      return 0;
    }
    const bool has_value = i + 1 < arguments.size();
    if (a == "--ratio") {
      double r = 0;
      // The order of the tests matters: has_value guards the step to the next word, which would
      // otherwise pass the end of the arguments. The range is negated so that only values proven
      // to lie in (0, 1] get through.
      if (!has_value || !parse_double(arguments[++i], r) || !(r > 0 && r <= 1))
        return usage_error("simplify: --ratio needs a number in (0, 1]", simplify_usage);
      options.ratio = r;
    } else if (a == "--triangles") {
      int n = 0;
      if (!has_value || !parse_count(arguments[++i], n))
        return usage_error("simplify: --triangles needs a count of 0 or more", simplify_usage);
      options.target_triangles = n;
    } else if (a == "--error") {
      double e = 0;
      if (!has_value || !parse_double(arguments[++i], e) || e < 0)
        return usage_error("simplify: --error needs a number of 0 or more", simplify_usage);
      options.max_error = e;
    } else if (a == "--lock-boundary") {
      options.lock_boundary = true;
    } else if (a == "--json") {
      json = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return usage_error("simplify: unknown option " + a, simplify_usage);
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2)
    return usage_error("simplify: needs one input and one output", simplify_usage);
  if (!options.ratio && !options.target_triangles && !options.max_error)
    return usage_error("simplify: needs --ratio, --triangles or --error", simplify_usage);
  // Checked before the load, so that an output name with an unknown extension does not cost a
  // whole simplification first.
  if (format_of_path(files[1]).empty())
    return usage_error(files[1] + ": unknown format (known: " + known_extensions + ")",
                       simplify_usage);

  Mesh_object mesh;
  int status = 0;
  if (!load(files[0], mesh, &status))
    return status;
  Simplify_result result;
  // Counted in fan triangles and outside the timed part, which holds the simplifier alone.
  const int before = fan_triangles(mesh);
  const auto start = std::chrono::steady_clock::now();
  try {
    result = simplify(mesh, options);
  } catch (const Failure& failure) {
    return file_error(files[0], failure.what());
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Saved before anything is printed, so a report on standard output means that the file was
  // written.
  if (const int failed = save(result.mesh, files[1]))
    return failed;
  if (json)
    printf("{\"triangles_before\": %d, \"triangles_after\": %d, \"error\": %.9g, \"seconds\": "
           "%.6f}\n",
           before, result.triangles, result.error, seconds);
  else
    printf("%s: %d triangles -> %s: %d triangles\nerror: %.6g of the bounding-box diagonal\n"
           "time: %.3f s\n",
           files[0].c_str(), before, files[1].c_str(), result.triangles, result.error, seconds);
  return 0;
}

int lod_command(const Arguments& arguments)
{
  Arguments files;
  int levels = herd_levels;
  std::vector<int> budgets;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--help" || a == "-h") {
      fputs(lod_usage, stdout);
      return 0;
    }
    const bool has_value = i + 1 < arguments.size();
    if (a == "--levels") {
      // parse_count allows 0, which would make an empty chain, hence the further test.
      if (!has_value || !parse_count(arguments[++i], levels) || levels < 1)
        return usage_error("lod: --levels needs a count of 1 or more", lod_usage);
    } else if (a == "--triangles") {
      const std::string list = has_value ? arguments[++i] : "";
      size_t from = 0;
      // A repeated --triangles replaces the earlier list; without the clearing, its first number
      // would be compared with the old list's last.
      budgets.clear();
      while (has_value) {
        // For "1000,500" the first comma is at 4, giving "1000", and the next search starts at 5.
        // At the last number comma is npos, and the huge length makes substr take the rest. An
        // empty piece, as in "1000,,500", is refused by parse_count.
        const size_t comma = list.find(',', from);
        int n = 0;
        if (!parse_count(list.substr(from, comma - from), n) ||
            (!budgets.empty() && n > budgets.back()))
          return usage_error("lod: --triangles needs counts, not growing, separated by commas",
                             lod_usage);
        budgets.push_back(n);
        if (comma == std::string::npos)
          break;
        from = comma + 1;
      }
      // Reached with an empty list only when --triangles was the last word and the loop did not
      // run.
      if (budgets.empty())
        return usage_error("lod: --triangles needs counts, not growing, separated by commas",
                           lod_usage);
    } else if (a.size() > 1 && a[0] == '-') {
      return usage_error("lod: unknown option " + a, lod_usage);
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2)
    return usage_error("lod: needs one input and one output folder", lod_usage);

  Mesh_object mesh;
  int status = 0;
  if (!load(files[0], mesh, &status))
    return status;
  // An explicit list takes precedence over --levels, whose count is then unused. Passing the
  // mesh's own count as finest leaves level 0 uncapped.
  if (budgets.empty())
    budgets = level_budgets(fan_triangles(mesh), fan_triangles(mesh), levels);
  std::vector<Simplify_result> chain;
  try {
    chain = lod_chain(mesh, budgets);
  } catch (const Failure& failure) {
    return file_error(files[0], failure.what());
  }
  const std::string folder = files[1];
  // A folder that already exists is used as it is. mkdir makes only the last folder of the path,
  // so its parents must exist.
  if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    fprintf(stderr, "quillmoor: %s: %s\n", folder.c_str(), strerror(errno));
    return 1;
  }
  // Without a slash find_last_of gives npos, and adding 1 wraps to 0, which keeps the whole name.
  std::string name = files[0].substr(files[0].find_last_of('/') + 1);
  const size_t dot = name.find_last_of('.');
  const std::string extension = name.substr(dot);
  name = name.substr(0, dot);
  for (size_t level = 0; level < chain.size(); ++level) {
    // Level 0 of meshes/cow.ply with the folder out becomes out/cow_0.ply. The input's extension
    // also decides the output format.
    const std::string path = folder + "/" + name + "_" + std::to_string(level) + extension;
    // The first failed save ends the command; levels written before it stay in the folder.
    if (const int failed = save(chain[level].mesh, path))
      return failed;
    printf("%s: %d triangles, error %.6g\n", path.c_str(), chain[level].triangles,
           chain[level].error);
  }
  return 0;
}

} // namespace cli
} // namespace quillmoor
