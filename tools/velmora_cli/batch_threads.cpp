/*
 * Hands out job indexes from a shared atomic counter to the threads, each of which runs a job,
 * turns whatever it throws into an error text and reports it under one lock. The call returns only
 * after joining the threads it started, so the locals and callbacks they use by reference outlive
 * them.
 */
#include "tools/velmora_cli/batch_threads.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "common/out_of_memory.h"

namespace {

// run(job), with what it throws as its error: one set's failure is that set's.
std::string errorOfJob(const std::function<std::string(size_t, size_t)>& run, size_t job, size_t slot)
{
    // An exception that left a thread's function would end the process. bad_alloc is caught first
    // because it is itself a std::exception.
    try {
        return run(job, slot);
    } catch (const std::bad_alloc& failure) {
        return outOfMemoryMessage("starting the set", failure);
    } catch (const std::exception& e) {
        return std::string("stopped: ") + e.what();
    } catch (...) {
        return "stopped by an unknown error";
    }
}

} // namespace

void runOnThreads(size_t count, int atOnce, const std::function<std::string(size_t, size_t)>& run,
                  const std::function<void(size_t, const std::string&)>& done)
{
    std::atomic<size_t> next{0};
    std::mutex doneLock;
    const auto takeJobs = [&](size_t slot) {
        for (size_t job = next++; job < count; job = next++) {
            const std::string error = errorOfJob(run, job, slot);
            const std::lock_guard<std::mutex> hold(doneLock);
            done(job, error);
        }
    };

    std::vector<std::thread> threads;
    const size_t wanted = std::min(count, size_t(std::max(atOnce, 1)));
    try {
        for (size_t i = 0; i < wanted; ++i) {
            threads.emplace_back(takeJobs, i);
            const std::string name = kSetThreadPrefix + std::to_string(i);
            pthread_setname_np(threads.back().native_handle(), name.c_str());
        }
    } catch (const std::system_error&) {
        // Out of threads: the ones that started take every job.
    } catch (const std::bad_alloc&) {
        // Out of memory for another thread's stack: likewise.
    }
    // The caller then works through the jobs as slot 0; with a count of 0 the loop ends at once.
    if (threads.empty())
        takeJobs(0);
    for (std::thread& thread : threads)
        thread.join();
}
