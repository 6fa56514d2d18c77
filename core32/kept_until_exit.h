// An object of static storage that is never destroyed: its destructors would only
// free memory and close handles, which the end of the process does anyway, and
// their code would be carried by the program for nothing.
#pragma once

template <typename T>
union KeptUntilExit {
    constexpr KeptUntilExit() : value() {}
    ~KeptUntilExit() {}
    T value;
};
