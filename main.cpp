// velq takes no arguments and ignores any that are given.
#include "runtime/runtime.h"

int main() { velq::start_run(); }
