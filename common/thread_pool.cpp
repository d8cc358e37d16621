#include "common/thread_pool.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <list>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using PieceBody = std::function<void(int64_t, int64_t)>;

// The name the workers carry (/proc/PID/task/*/comm).
constexpr const char* kWorkerThreadName = "velmora-worker";

// Set on the workers and on a caller while it runs pieces: a loop started
// there runs inline instead of waiting for threads that are all busy.
thread_local bool insidePiece = false;

// One loop of one caller. Several callers may run loops at once; the workers
// take pieces from every loop that still has some to give out.
struct Loop {
    const PieceBody* body = nullptr;
    int64_t count = 0;
    int64_t grain = 1;
    int64_t pieces = 0;
    std::atomic<int64_t> nextPiece{0};
    int64_t finishedPieces = 0; // under the pool's lock
    int activeWorkers = 0;      // workers inside this loop, under the pool's lock
    std::exception_ptr error;   // under the pool's lock
    std::condition_variable done;

    // Runs pieces until none is left; returns how many it ran.
    int64_t runPieces(std::mutex& lock)
    {
        int64_t ran = 0;
        for (;;) {
            const int64_t piece = nextPiece.fetch_add(1, std::memory_order_relaxed);
            if (piece >= pieces)
                return ran;
            const int64_t begin = piece * grain;
            const int64_t end = begin + grain < count ? begin + grain : count;
            try {
                (*body)(begin, end);
            } catch (...) {
                std::lock_guard<std::mutex> guard(lock);
                if (!error)
                    error = std::current_exception();
            }
            ++ran;
        }
    }

    bool handedOut() const { return nextPiece.load(std::memory_order_relaxed) >= pieces; }
    bool finished() const { return finishedPieces == pieces && activeWorkers == 0; }
};

struct Pool {
    // Loops hold it shared while they run; rebuilding the workers holds it
    // alone, so the workers change only while no loop runs.
    std::shared_mutex resizing;
    std::mutex lock; // guards everything below
    std::condition_variable wake;
    std::vector<std::thread> workers;
    std::atomic<size_t> workerCount{0};
    std::atomic<size_t> requestedWorkers{0}; // fewer run when the system gives no more threads
    bool stopping = false;
    std::list<Loop*> open; // loops with pieces not yet handed out, oldest first

    int wantedThreads = 0; // 0 until first asked

    ~Pool() { stopWorkers(); }

    void stopWorkers()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& t : workers)
            t.join();
        workers.clear();
        workerCount = 0;
        stopping = false;
    }

    void workerLoop()
    {
        insidePiece = true;
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            wake.wait(guard, [&] { return stopping || !open.empty(); });
            if (stopping)
                return;
            Loop* loop = open.front();
            ++loop->activeWorkers;
            guard.unlock();
            const int64_t ran = loop->runPieces(lock);
            guard.lock();
            --loop->activeWorkers;
            loop->finishedPieces += ran;
            open.remove(loop);
            if (loop->finished())
                loop->done.notify_one();
        }
    }

    void ensureWorkers(int threads)
    {
        const size_t wanted = size_t(threads - 1);
        if (requestedWorkers.load() == wanted)
            return;
        // While other loops run, this one makes do with the workers there are.
        std::unique_lock<std::shared_mutex> alone(resizing, std::try_to_lock);
        if (!alone.owns_lock() || requestedWorkers.load() == wanted)
            return;
        stopWorkers();
        try {
            // Named at once: a thread carries its creator's name otherwise.
            for (size_t i = 0; i < wanted; ++i) {
                workers.emplace_back([this] { workerLoop(); });
                pthread_setname_np(workers.back().native_handle(), kWorkerThreadName);
            }
        } catch (const std::system_error&) {
            // Out of threads or of memory for their stacks: the loops run on
            // the workers that did start, and the calling thread.
        } catch (const std::bad_alloc&) {
            // No room to record another worker: the same.
        }
        workerCount = workers.size();
        requestedWorkers = wanted;
    }

    void run(Loop& loop)
    {
        std::shared_lock<std::shared_mutex> running(resizing);
        {
            std::lock_guard<std::mutex> guard(lock);
            open.push_back(&loop);
        }
        wake.notify_all();

        insidePiece = true;
        const int64_t ran = loop.runPieces(lock);
        insidePiece = false;

        std::unique_lock<std::mutex> guard(lock);
        loop.finishedPieces += ran;
        open.remove(&loop);
        loop.done.wait(guard, [&] { return loop.finished(); });
    }
};

Pool& pool()
{
    static Pool instance;
    return instance;
}

// The cores this process may run on: its affinity mask (taskset, cgroup
// cpusets), or every core of the machine when the mask cannot be read.
int machineCores()
{
    int cores = 0;
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0)
        cores = CPU_COUNT(&mask);
    if (cores <= 0)
        cores = int(std::thread::hardware_concurrency());
    return cores < 1 ? 1 : (cores > kMostWorkerThreads ? kMostWorkerThreads : cores);
}

void runInline(int64_t count, int64_t grain, const PieceBody& body)
{
    for (int64_t begin = 0; begin < count; begin += grain)
        body(begin, begin + grain < count ? begin + grain : count);
}

} // namespace

int parseThreadCount(const char* text)
{
    if (text == nullptr || *text < '0' || *text > '9')
        return 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != 0 || value < 1 || value > kMostWorkerThreads)
        return 0;
    return int(value);
}

int usableCores()
{
    return machineCores();
}

int workerThreadCount()
{
    Pool& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    if (p.wantedThreads == 0) {
        const int fromEnvironment = parseThreadCount(std::getenv("VELMORA_THREADS"));
        p.wantedThreads = fromEnvironment > 0 ? fromEnvironment : machineCores();
    }
    return p.wantedThreads;
}

void setWorkerThreadCount(int n)
{
    Pool& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    p.wantedThreads = n < 1 ? machineCores() : (n > kMostWorkerThreads ? kMostWorkerThreads : n);
}

int runningWorkerThreads()
{
    return int(pool().workerCount.load()) + 1;
}

void parallelFor(int64_t count, int64_t grain, const PieceBody& body)
{
    if (count <= 0)
        return;
    if (grain < 1)
        grain = 1;
    const int threads = workerThreadCount();
    if (insidePiece || threads == 1 || count <= grain) {
        runInline(count, grain, body);
        return;
    }

    Pool& p = pool();
    p.ensureWorkers(threads);
    Loop loop;
    loop.body = &body;
    loop.count = count;
    loop.grain = grain;
    loop.pieces = (count + grain - 1) / grain;
    p.run(loop);
    if (loop.error)
        std::rethrow_exception(loop.error);
}
