#include "minuscule.h"

int main() {
    minuscule::Minuscule rule;
    return filter::run("minuscule", rule);
}
