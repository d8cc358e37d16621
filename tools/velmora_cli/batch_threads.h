#pragma once
// Sets of a batch stitched side by side on threads of one process.

#include <cstddef>
#include <functional>
#include <string>

// The set threads are named velmora-setN (/proc/PID/task/*/comm), N the
// thread's slot, so that the sets running at a moment can be counted from
// outside: a thread that one of them starts carries the same name.
inline constexpr const char* kSetThreadPrefix = "velmora-set";

// Runs run(job, slot) for every job of [0, count) on at most atOnce threads,
// each taking the next job as it finishes one; slot (0 to atOnce - 1) names
// the thread, so that a job can reuse what the thread's last job left.
// done(job, error) is called as each job ends, never from two threads at once;
// the error is what run returned, or what it threw. Fewer threads run when the
// system gives no more, the calling thread alone when it gives none.
void runOnThreads(size_t count, int atOnce, const std::function<std::string(size_t job, size_t slot)>& run,
                  const std::function<void(size_t job, const std::string& error)>& done);
