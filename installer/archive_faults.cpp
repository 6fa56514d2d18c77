#include "installer/archive_faults.h"

#include "core32/fatal.h"
#include "installer/setup_archive.h"

namespace {

const char NO_ARCHIVE_MESSAGE[] = "This program performs installations and uninstallations.\r\n"
                                  "There is no installation archive present.\r\n"
                                  "No Uninstallation parameters were specified.\r\n\r\n"
                                  "You should not delete this program or execute it directly.";

} // namespace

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
    const FaultKind kind = fault.kind;
    if (kind == FaultKind::corrupt)
        report_corrupt_archive(fault.code());
    if (kind == FaultKind::piece_missing || kind == FaultKind::piece_empty)
        end_with_piece_fault(kind, static_cast<int>(fault.a));
    if (kind == FaultKind::none)
        INTERNAL_ERROR();
    // The other messages take what they need of the same three numbers.
    const char* message = kind == FaultKind::bad_distance   ? "Decompress error 1: %d %d %d"
                          : kind == FaultKind::past_the_end ? "Decompress error 2 b=%d max=%d"
                          : kind == FaultKind::too_large    ? "Out of memory"
                                                            : NO_ARCHIVE_MESSAGE;
    fatal_error(message, static_cast<int>(fault.a), static_cast<int>(fault.b), static_cast<int>(fault.c));
}

void end_with_piece_fault(FaultKind kind, int disk)
{
    String name = piece_path(disk);
    fatal_error(kind == FaultKind::piece_empty
                    ? "The file %s is empty."
                    : "The file %s is missing, and without console input no disk can be asked for.",
                name.c_str());
}
