#include "core32/collections.h"

void empty_stack_popped(const char* type_name)
{
    fatal_error("Stack<%s>::pop", type_name);
}
