#include "stutter.h"

int main(int argc, char** argv) {
    stutter::Stutter rule(stutter::repeat_count(argc, argv));
    return filter::run("stutter", rule);
}
