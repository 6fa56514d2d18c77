// The uninstaller cannot delete its own running program file: a batch file
// does that once the program has ended.
#pragma once

// Writes c:\delunins.bat and starts it, suspended at idle priority in a
// minimised console of its own, then raises this program's priority and lets
// the batch go. true when the batch was written and started; the caller ends
// the process at once. A batch that was written but cannot be started is
// deleted again.
// folders_above: the folders above the program's that the installation made,
// removed after it when nothing else is in them.
bool start_self_removal(int folders_above = 0);
