#include "core32/collections.h"

#include <cstring>

void empty_stack_popped(const char* signature)
{
    // GCC writes "T Stack<T>::pop() [with T = String]", Clang "... [T = String]".
    const char* name = std::strstr(signature, "T = ");
    name = name ? name + 4 : signature;
    int length = static_cast<int>(std::strcspn(name, ";]"));
    fatal_error("Stack<%.*s>::pop", length, name);
}
