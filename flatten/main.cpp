#include "flatten.h"

int main() {
    flatten::Flatten rule;
    return filter::run("flatten", rule);
}
