#pragma once
// A small number per thread that schedules or runs jobs, so every queue can keep
// a slot of ready jobs for it in a plain array. Numbers of threads that ended are
// handed out again; -1 when all are taken (the caller uses shared cells instead).
constexpr int kMaxJobThreadSlots = 256;

int GetJobThreadSlot();
