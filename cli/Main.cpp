#include <cstdio>

int main() {
    std::puts("velmora: command-line tool under construction");
    return 1;
}
