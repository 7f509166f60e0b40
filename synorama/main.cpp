// synorama: the resident thesaurus pop-up. The start-up runs over the
// resident layer: the relay that hosts the user's shell and pops the
// window up over whatever runs in it.
#include "synorama/session.h"

int main(int argc, char** argv) { return RunSynorama(argc, argv); }
