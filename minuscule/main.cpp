// minuscule: the capitals A to Z folded to small letters, flushed after each
// byte that passes unchanged.
#include "front.h"
#include "minuscule.h"

int main(int argc, char** argv) { return filter::run(minuscule::program, argc, argv); }
