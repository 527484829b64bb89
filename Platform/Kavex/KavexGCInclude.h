#pragma once
// The collector's header, built for threads. Included by the runtime's own
// units only: no other code sees the collector or its thread redirects.
#define GC_THREADS 1
#include <gc/gc.h>
