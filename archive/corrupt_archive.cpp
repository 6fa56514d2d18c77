/*
 * Formats the one message shown for a corrupt archive, in which the number alone tells the causes
 * apart.
 */
#include "archive/corrupt_archive.h"

#include "core32/fatal.h"

void report_corrupt_archive(int code)
{
    fatal_error("This self-extracting archive is corrupt, possibly due to a transmission error or virus.  "
                "The installation cannot proceed.\r\n\r\n"
                "Ask your vendor to send you a replacement.\r\n\r\n"
                "Error code: %d",
                code);
}
