// An object of static storage that is never destroyed: its destructors would only
// free memory and close handles, which the end of the process does anyway, and
// their code would be carried by the program for nothing.
#pragma once

// The constructor is not constexpr on purpose: the object is then built when it
// is first reached, in storage that costs nothing in the program file. Built by
// the compiler instead, it would be stored whole in the file (.data), since an
// object with tables of virtual functions is never all zero bytes.
// It is flattened: with T's own constructors merged into it, the compiler drops
// their stores of zeros, which repeat the zeroing of the whole value before them.
// And it reaches the value's fields through this, not at their fixed addresses,
// each of which the loader would relocate.
template <typename T>
union KeptUntilExit {
    __attribute__((flatten, noipa)) KeptUntilExit() : value() {}
    ~KeptUntilExit() {}
    T value;
};
