# Writes a torus as a COFF file on standard output: 96 x 48 quads about the z axis, centre-circle
# radius 1, tube radius 0.35, each vertex coloured by its two angles. For the README's example
# of the quillmoor command: awk -f tools/torus_coff.awk > torus.off
BEGIN {
  n = 48; m = 96; R = 1; r = 0.35; pi = 3.14159265358979
  print "COFF"
  print n * m, n * m, 0
  for (i = 0; i < m; i++)
    for (j = 0; j < n; j++) {
      u = 2 * pi * i / m; v = 2 * pi * j / n
      printf "%.6f %.6f %.6f %.3f %.3f %.3f 1\n", (R + r * cos(v)) * cos(u),
             (R + r * cos(v)) * sin(u), r * sin(v), 0.5 + 0.5 * cos(u), 0.5 + 0.5 * sin(u),
             0.5 + 0.5 * sin(v)
    }
  for (i = 0; i < m; i++)
    for (j = 0; j < n; j++)
      print 4, i * n + j, ((i + 1) % m) * n + j, ((i + 1) % m) * n + (j + 1) % n, i * n + (j + 1) % n
}
