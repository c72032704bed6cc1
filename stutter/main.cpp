// stutter: every byte but a line end COUNT times, flushed after each line end.
#include "front.h"
#include "stutter.h"

int main(int argc, char** argv) { return filter::run(stutter::program, argc, argv); }
