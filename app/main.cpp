#include <cstdio>

int main(int argc, char** argv)
{
  printf("run %s with %d parameters ... \n\n", argv[0], argc - 1);
  return 0;
}
