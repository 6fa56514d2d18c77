/*
 * Gives a path the link ending unless it already contains it.
 */
#include "system/link_name.h"

void add_link_suffix(String& path)
{
    if (path.find_no_case(LINK_SUFFIX, 0) < 0)
        path.append(LINK_SUFFIX);
}
