3 1
0 0 0
1 0 0
0 1 0
3 0 1 2
anything at all
