#pragma once
// A small pool of worker threads for the image loops. The thread that calls
// parallelFor takes part in the work and returns when every piece is done.
// Several threads may run loops at once (sets stitched side by side): the
// workers share themselves among the loops that have pieces left.
// Loops split their work into pieces that depend on the size of the work
// only, and every piece writes its own part of the result, so the result is
// the same for every number of threads.

#include <cstdint>
#include <functional>

// The cores this process may run on: the count of its CPU affinity mask
// (taskset, cpusets), at least 1.
int usableCores();

// Threads the loops use, 1 or more. Until it is set: VELMORA_THREADS when it
// holds a whole number from 1 up, else usableCores().
int workerThreadCount();

// n below 1 means usableCores(). The pool is rebuilt at the next loop, once
// the loops running then have ended.
void setWorkerThreadCount(int n);

// The count a text asks for: a whole number from 1 to kMostWorkerThreads;
// 0 for anything else (no text, a sign, letters, too large).
int parseThreadCount(const char* text);
constexpr int kMostWorkerThreads = 1024;

// Runs body(begin, end) over [0, count) in pieces of grain items (the last
// may be smaller), spread over the workers. A loop started from inside a
// piece runs on that thread alone. The first exception a piece throws is
// thrown again here once all pieces have ended.
void parallelFor(int64_t count, int64_t grain, const std::function<void(int64_t begin, int64_t end)>& body);
