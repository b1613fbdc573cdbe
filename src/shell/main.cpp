/*
 * Hands the command line unchanged to tarn::WinMain and returns its result as the process exit
 * code.
 */
#include "shell/entry.h"

int main(int argc, char** argv) {
  return tarn::WinMain(argc, argv);
}
