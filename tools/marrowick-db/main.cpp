#include <cstdio>

int main() {
  std::fprintf(stderr, "marrowick-db: not built yet\n");
  return 1;
}
