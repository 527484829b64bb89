#pragma once
// The processor's spin-wait hint: one instruction, no system call. Every spin loop
// issues it between attempts.

inline void YieldProcessor()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    __asm__ __volatile__("yield");
#endif
}
