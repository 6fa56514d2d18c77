// Arguments in registers for the foundation's member functions on 32-bit x86.
// There a member function takes its object in a register and every other
// argument on the stack, which each call pushes and each return pops: for the
// String calls all over the setup program, more code than the work they hand
// over. Ordinary functions of the program get registers from the optimiser
// already; on other targets arguments travel in registers anyway.
#pragma once

#if defined(__i386__) && defined(__GNUC__)
#define IN_REGISTERS __attribute__((regparm(3)))
#else
#define IN_REGISTERS
#endif
