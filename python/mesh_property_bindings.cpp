// The PLY properties of a Mesh (Mesh_object::properties) in Python, by element and name.
#include "mesh/Mesh_object.hpp"
#include "python/mesh_bindings.hpp"

#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace py = pybind11;

namespace quillmoor
{
namespace python
{

namespace
{

// The PLY properties of one element of a mesh (Mesh_object::properties), by name.
struct Property_table {
  // This reference keeps the Mesh alive for as long as Python holds the table, so the mesh cannot
  // go away under the lookups below.
  py::object owner; // the Mesh
  // Compared as text with each property's element; the two accessors bound at the end of the file
  // fill it with "vertex" or "face".
  std::string element;
  // Casts anew on each call and hands out a mutable reference even from a const table, which is
  // how set_property and __delitem__ change the mesh.
  Mesh_object& mesh() const { return owner.cast<Mesh_object&>(); }
  // A linear search in which the first match wins. The pointer leads into the mesh's vector, so it
  // goes stale once a property is added or removed: use it before that, or fetch it again.
  Mesh_property* find(const std::string& name) const
  {
    for (Mesh_property& property : mesh().properties)
      if (property.element == element && property.name == name)
        return &property;
    // Callers tell a missing name from a present one by this null: reading and deleting turn it
    // into a KeyError, while set_property takes it as the order to add one.
    return nullptr;
  }
};

// The numpy counterpart of a PLY type. ply_type_of searches this same mapping backwards, so a type
// added here is found there too, provided its enumerator lies between 0 and float64.
py::dtype dtype_of(Ply_type type)
{
  switch (type) {
  case Ply_type::int8:
    return py::dtype::of<std::int8_t>();
  case Ply_type::uint8:
    return py::dtype::of<std::uint8_t>();
  case Ply_type::int16:
    return py::dtype::of<std::int16_t>();
  case Ply_type::uint16:
    return py::dtype::of<std::uint16_t>();
  case Ply_type::int32:
    return py::dtype::of<std::int32_t>();
  case Ply_type::uint32:
    return py::dtype::of<std::uint32_t>();
  case Ply_type::float32:
    return py::dtype::of<float>();
  default:
    return py::dtype::of<double>();
  }
}

// The PLY type of an array's values: its own where it is one, else the nearest wider one.
Ply_type ply_type_of(const py::dtype& dtype)
{
  // Relies on the enumerators running without gaps from 0 to float64. The comparison is on the
  // whole dtype, byte order included: a float32 array of foreign byte order matches none of them
  // and goes on to the tests by kind.
  for (int t = 0; t <= static_cast<int>(Ply_type::float64); ++t)
    if (dtype.equal(dtype_of(static_cast<Ply_type>(t))))
      return static_cast<Ply_type>(t);
  const char kind = dtype.kind();
  // A float16 array, for example, has no PLY type of its own and is stored as float64.
  if (kind == 'f')
    return Ply_type::float64;
  if (kind == 'i')
    return Ply_type::int32;
  // A bool array becomes uint8, with True stored as 1.
  if (kind == 'u' || kind == 'b')
    return kind == 'b' ? Ply_type::uint8 : Ply_type::uint32;
  // Strings, objects, complex numbers and dates end here, before set_property has touched the
  // mesh.
  throw py::type_error("a PLY property holds numbers, not " +
                       std::string(py::str(py::handle(dtype))));
}

// A one-dimensional array over the values, kept alive with the mesh and counted as a view of
// their storage, whose address is its key (storage_view): the value arrays keep their places as
// properties are added or removed. A fresh empty array for none.
template <class Value>
py::array values_view(const Property_table& table, const py::dtype& type,
                      std::vector<Value>& values, std::size_t size)
{
  // Here size is the bytes of one numpy item, while Value is the vector's own element. Raw
  // property values of 24 bytes read as float32 give 24 * 1 / 4 = 6 items; three uint32 lengths
  // give 3 * 4 / 4 = 3.
  const auto count = static_cast<py::ssize_t>(values.size() * sizeof(Value) / size);
  // An empty vector has no storage to share, so it gets no entry among the live views;
  // check_unviewed skips empty vectors to match.
  if (count == 0)
    return py::array(type, {count}, {static_cast<py::ssize_t>(size)});
  return storage_view(table.owner, values.data(), type, {count}, {static_cast<py::ssize_t>(size)},
                      values.data());
}

// Looks the property up and wraps its storage without copying. A scalar property gives one array,
// a list property a tuple of two, each array counted as a view on its own.
py::object property_values(const Property_table& table, const std::string& name)
{
  Mesh_property* property = table.find(name);
  if (property == nullptr)
    throw py::key_error(name);
  // For a list property this is the flat run of the entries of all records; the lengths cut it up.
  // Lengths 3 and 4 go with seven values.
  py::array values = values_view(table, dtype_of(property->type), property->values,
                                 Mesh_property::size_of(property->type));
  if (!property->list)
    return std::move(values);
  return py::make_tuple(
      values_view(table, py::dtype::of<std::uint32_t>(), property->counts, sizeof(std::uint32_t)),
      values);
}

// BufferError while a view of the property's values or lengths lives.
void check_unviewed(const Mesh_property& property, const char* change)
{
  // The keys must be the same addresses that values_view registered, hence data() of each vector.
  // Either array alone is enough to refuse, since a caller may have kept just one half of a list
  // property's pair.
  if ((!property.values.empty() && viewed(property.values.data())) ||
      (!property.counts.empty() && viewed(property.counts.data())))
    throw py::buffer_error(std::string("the PLY properties are viewed by numpy arrays (from "
                                       "vertex_properties or face_properties): ") +
                           change + " needs every such array deleted first");
}

// Converts and checks first and changes the mesh last, so a wrong shape, a wrong count or a live
// view is refused with the mesh as it was.
void set_property(const Property_table& table, const std::string& name, const py::array& given)
{
  Mesh_object& mesh = table.mesh();
  Mesh_property* property = table.find(name);
  // An existing property keeps its type and the new numbers are cast to it: floats assigned to a
  // uint8 property are stored as uint8. The array's dtype matters just for a new name.
  const Ply_type type = property != nullptr ? property->type : ply_type_of(given.dtype());
  // The copy at the end reads one unbroken run of bytes, so a strided array such as a[::2] is
  // packed here. An array already contiguous and of the right type comes back without a copy and
  // still shares its memory with the caller's.
  const py::array values =
      py::module_::import("numpy").attr("ascontiguousarray")(given, dtype_of(type));
  // numpy's ascontiguousarray turns a single number into an array of length 1, so a scalar passes
  // this test and is then judged by its count.
  if (values.ndim() != 1)
    throw py::value_error("a PLY property takes a one-dimensional array");
  const std::size_t n = static_cast<std::size_t>(values.shape(0));
  // The number of records the mesh has for this element; -1 means unknown and switches off the
  // count test.
  const long long wanted = table.element == "vertex" ? mesh.get_vertex_number()
                           : table.element == "face" ? mesh.polygon_number()
                                                     : -1;
  if (wanted >= 0 && n != static_cast<std::size_t>(wanted))
    throw py::value_error("the " + table.element + " property " + name + " takes " +
                          std::to_string(wanted) + " values, not " + std::to_string(n));
  // The size in bytes is what the stored vector is compared with: 10 float32 values make 40.
  const std::size_t bytes = n * Mesh_property::size_of(type);
  // A scalar property of the same size is written in place, under the views of it; any other
  // change would move or free what they show.
  if (property != nullptr && (property->list || property->values.size() != bytes))
    check_unviewed(*property, "changing the size of a property");
  // The pointer is taken after push_back, which may move the whole vector. The new property is
  // still empty, so the resize below gives it its room.
  if (property == nullptr) {
    mesh.properties.push_back(Mesh_property());
    property = &mesh.properties.back();
    property->element = table.element;
    property->name = name;
    property->type = type;
  }
  // A list property becomes a scalar one here, even when its bytes happen to match, and its
  // lengths go. A scalar property of equal size skips this block, so its storage stays put and
  // existing views show the new numbers.
  if (property->list || property->values.size() != bytes) {
    property->list = false;
    property->counts.clear();
    property->values.resize(bytes);
  }
  // The given array may be a view of these very values.
  if (bytes > 0)
    std::memmove(property->values.data(), values.data(), bytes);
}

} // namespace

// One viewed property is enough to refuse, whichever element it belongs to. A mesh without
// properties passes.
void check_properties_unviewed(const Mesh_object& mesh)
{
  for (const Mesh_property& property : mesh.properties)
    check_unviewed(property, "emptying or reloading the mesh");
}

void bind_mesh_properties(py::module_& module, py::class_<Mesh_object>& c)
{
  // Has no constructor in Python: tables come from the two accessors below. The class is
  // registered before them so that their signatures can name it.
  py::class_<Property_table>(
      module, "Mesh_properties",
      "The PLY properties of one element of a mesh by name, those no attribute takes: a\n"
      "scalar property as a numpy array of its file type, a list property as a (lengths,\n"
      "values) pair. The arrays are views of the mesh's own values (no copy): they keep the\n"
      "mesh alive, and writing into them changes what a PLY save writes. Assigning a\n"
      "one-dimensional array of one value per record sets or adds a property (in the existing\n"
      "property's type, else the array's), in place when the property keeps its size. While\n"
      "such a view (or an array made from it) lives, what would free or move its values raises\n"
      "BufferError: deleting or resizing that property, and destroy(), set_cube() or loading a\n"
      "file into the mesh.")
      .def("__getitem__", &property_values, py::arg("name"),
           "The property's values; KeyError when the element has none of that name.")
      .def("__setitem__", &set_property, py::arg("name"), py::arg("values"),
           "Sets the property; ValueError unless one value per record.")
      .def(
          "__delitem__",
          [](const Property_table& table, const std::string& name) {
            // The reference and the pointer that find returns lead into the same vector, which the
            // subtraction below depends on.
            std::vector<Mesh_property>& all = table.mesh().properties;
            const Mesh_property* property = table.find(name);
            if (property == nullptr)
              throw py::key_error(name);
            // Only the property being removed is tested; views of the others stay valid, as their
            // value arrays keep their places.
            check_unviewed(*property, "removing the property");
            // Subtracting the start of the vector turns the pointer into an index: the third
            // property gives 2.
            all.erase(all.begin() + (property - all.data()));
          },
          py::arg("name"), "Removes the property.")
      .def(
          "__contains__",
          [](const Property_table& table, const std::string& name) {
            return table.find(name) != nullptr;
          },
          py::arg("name"), "Whether the element has a property of that name.")
      .def(
          "keys",
          [](const Property_table& table) {
            // The names are copied into a list, and __iter__ walks that list too, so a loop over
            // the table may add or remove properties without disturbing itself.
            std::vector<std::string> names;
            for (const Mesh_property& property : table.mesh().properties)
              if (property.element == table.element)
                names.push_back(property.name);
            return names;
          },
          "The property names, in file order.")
      .def(
          "__iter__",
          [](const Property_table& table) { return py::iter(py::cast(table).attr("keys")()); },
          "The property names, in file order.")
      .def(
          "__len__",
          [](const Property_table& table) {
            return std::count_if(
                table.mesh().properties.begin(), table.mesh().properties.end(),
                [&](const Mesh_property& p) { return p.element == table.element; });
          },
          "The number of properties.");
  c.def_property_readonly(
       "vertex_properties",
       [](py::object self) {
         // Each access makes a new small table holding a reference to the mesh, not a copy of its
         // properties, so a table kept in a variable sees later changes.
         return Property_table{self, "vertex"};
       },
       "The PLY vertex properties no attribute takes (quality, custom floats), by name.")
      .def_property_readonly(
          "face_properties",
          [](py::object self) {
            // The name "face" is also what makes set_property ask for one value per polygon.
            return Property_table{self, "face"};
          },
          "The PLY face properties no attribute takes (label ...), by name.");
}

} // namespace python
} // namespace quillmoor
