// Small OFF meshes for the command's tests, each with a known shape.
#pragma once

// The unit cube, six squares turned outwards.
const char* const closed_cube = "OFF\n8 6 0\n"
                                "0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 0 1\n1 0 1\n1 1 1\n0 1 1\n"
                                "4 0 3 2 1\n4 4 5 6 7\n4 0 1 5 4\n"
                                "4 1 2 6 5\n4 2 3 7 6\n4 3 0 4 7\n";
// Two by two unit squares in the plane z = 0.
const char* const open_grid = "OFF\n9 4 0\n"
                              "0 0 0\n1 0 0\n2 0 0\n0 1 0\n1 1 0\n2 1 0\n0 2 0\n1 2 0\n2 2 0\n"
                              "4 0 1 4 3\n4 1 2 5 4\n4 3 4 7 6\n4 4 5 8 7\n";
// Three triangles on the edge from vertex 0 to vertex 1, two of them running it the same way.
const char* const fin = "OFF\n5 3 0\n"
                        "0 0 0\n1 0 0\n0.5 1 0\n0.5 -1 0\n0.5 0 1\n"
                        "3 0 1 2\n3 1 0 3\n3 0 1 4\n";
// One triangle and two vertices no polygon uses.
const char* const loose_vertices = "OFF\n5 1 0\n"
                                   "0 0 0\n1 0 0\n0 1 0\n5 5 5\n-1 -1 -1\n"
                                   "3 0 1 2\n";
// Two outward-turned tetrahedra three units apart.
const char* const two_tetrahedra = "OFF\n8 8 0\n"
                                   "0 0 0\n1 0 0\n0 1 0\n0 0 1\n3 0 0\n4 0 0\n3 1 0\n3 0 1\n"
                                   "3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n"
                                   "3 4 6 5\n3 4 5 7\n3 4 7 6\n3 5 6 7\n";
