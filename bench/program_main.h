#pragma once
// The main function of a benchmark that measures code as the program runs it: the heap set up as
// the program sets it up at start, so that working arrays freed by one run are not faulted in
// again by the next.
#include <benchmark/benchmark.h>

#include "platform/memory.h"

#define RAZAD_PROGRAM_BENCHMARK_MAIN()                                        \
    int main(int argc, char** argv) {                                         \
        razad_platform::keep_freed_memory();                                  \
        benchmark::Initialize(&argc, argv);                                   \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;     \
        benchmark::RunSpecifiedBenchmarks();                                  \
        benchmark::Shutdown();                                                \
        return 0;                                                             \
    }
