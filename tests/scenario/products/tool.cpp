// The program of the scenario products: a console program with a shortcut.
#include <cstdio>

int main()
{
    std::puts("Scenario tool");
    return 0;
}
