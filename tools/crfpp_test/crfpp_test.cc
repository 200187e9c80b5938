// crfpp_test: tags files with a crfpp_tts model.
//
//   crfpp_test -m MODEL [-n N] [-v LEVEL] [-c COST] [-o OUT] [FILE...]
//
// Each input (standard input without files, or "-") holds sentences of
// rows of columns separated by tabs or spaces, a blank line after each; the
// output repeats every row with its tag appended. See crfpp_tts/param.h
// for the options. Exit status 0 (also after --help or --version, which
// print to standard output), 255 on failure.
#include "crfpp_tts/crfpp.h"

int main(int argc, char** argv) {
  // The driver returns -1 once it has printed the help or version text.
  const int status = crfpp_tts::crfpp_test(argc, argv);
  return status == -1 ? 0 : status;
}
