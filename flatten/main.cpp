// flatten: each line end turned into a space, never flushed.
#include "flatten.h"
#include "front.h"

int main(int argc, char** argv) { return filter::run(flatten::program, argc, argv); }
