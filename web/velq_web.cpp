// The program as the web page runs it: the same start-up and dialogue as
// the terminal program, on the browser's platform.
#include "runtime/runtime.h"

int main() { velq::start_run(); }
