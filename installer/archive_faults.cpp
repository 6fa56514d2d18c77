#include "installer/archive_faults.h"

#include "core32/fatal.h"
#include "installer/setup_archive.h"

void report_corrupt_archive(int code)
{
    fatal_error("This self-extracting archive is corrupt, possibly due to a transmission error or virus.  "
                "The installation cannot proceed.\r\n\r\n"
                "Ask your vendor to send you a replacement.\r\n\r\n"
                "Error code: %d",
                code);
}

void end_with_archive_fault(const ReadFault& fault)
{
    switch (fault.kind) {
    case FaultKind::corrupt:
        report_corrupt_archive(fault.code());
    case FaultKind::bad_distance:
        fatal_error("Decompress error 1: %d %d %d", static_cast<int>(fault.a), static_cast<int>(fault.b),
                    static_cast<int>(fault.c));
    case FaultKind::past_the_end:
        fatal_error("Decompress error 2 b=%d max=%d", static_cast<int>(fault.a), static_cast<int>(fault.b));
    case FaultKind::too_large:
        fatal_error("Out of memory");
    case FaultKind::no_archive:
        fatal_error("This program performs installations and uninstallations.\r\n"
                    "There is no installation archive present.\r\n"
                    "No Uninstallation parameters were specified.\r\n\r\n"
                    "You should not delete this program or execute it directly.");
    case FaultKind::piece_missing:
    case FaultKind::piece_empty:
        end_with_piece_fault(fault.kind, static_cast<int>(fault.a));
    case FaultKind::none:
        break;
    }
    INTERNAL_ERROR();
}

void end_with_piece_fault(FaultKind kind, int disk)
{
    String name = piece_path(disk);
    fatal_error(kind == FaultKind::piece_empty
                    ? "The file %s is empty."
                    : "The file %s is missing, and without console input no disk can be asked for.",
                name.c_str());
}
