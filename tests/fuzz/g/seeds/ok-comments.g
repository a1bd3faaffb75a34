# one
# two
4 2 extra words
0 0 0
# between vertices
1 0 0
1 1 0
0 1 0
# between faces
3 0 1 2
# again
3 0 2 3 # trailing
