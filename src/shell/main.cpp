#include <cstdio>

// Placeholder entry until start-up is built: it only tells that no game runs yet.
int main(int argc, char** argv) {
  std::fprintf(stderr, "tarn: no game here (%s)\n", argc > 1 ? argv[1] : ".");
  return 0;
}
