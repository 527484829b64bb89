// tests Sub/Other.h away from its mirror
