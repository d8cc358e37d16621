#include "common/thread_pool.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using PieceBody = std::function<void(int64_t, int64_t)>;

// Set on the workers and on a caller while it runs pieces: a loop started
// there runs inline instead of waiting for threads that are all busy.
thread_local bool insidePiece = false;

struct Pool {
    std::mutex callerLock; // one loop at a time
    std::mutex lock;       // guards everything below
    std::condition_variable wake;
    std::condition_variable done;
    std::vector<std::thread> workers;
    bool stopping = false;

    // The current loop.
    uint64_t generation = 0;
    const PieceBody* body = nullptr;
    int64_t count = 0;
    int64_t grain = 1;
    int64_t pieces = 0;
    std::atomic<int64_t> nextPiece{0};
    int64_t finishedPieces = 0; // under lock
    int activeWorkers = 0;      // workers inside the current loop, under lock
    std::exception_ptr error;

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
        stopping = false;
    }

    // Runs pieces until none is left; returns how many it ran.
    int64_t runPieces()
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

    void workerLoop()
    {
        insidePiece = true;
        uint64_t seen = 0;
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            wake.wait(guard, [&] { return stopping || generation != seen; });
            if (stopping)
                return;
            seen = generation;
            // A loop whose pieces are all done may already have returned.
            if (finishedPieces == pieces)
                continue;
            ++activeWorkers;
            guard.unlock();
            const int64_t ran = runPieces();
            guard.lock();
            --activeWorkers;
            finishedPieces += ran;
            if (finishedPieces == pieces && activeWorkers == 0)
                done.notify_one();
        }
    }

    void ensureWorkers(int threads)
    {
        const size_t wanted = size_t(threads - 1);
        if (workers.size() == wanted)
            return;
        stopWorkers();
        for (size_t i = 0; i < wanted; ++i)
            workers.emplace_back([this] { workerLoop(); });
    }
};

Pool& pool()
{
    static Pool instance;
    return instance;
}

int machineCores()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : int(cores > unsigned(kMostWorkerThreads) ? kMostWorkerThreads : cores);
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
    std::lock_guard<std::mutex> oneLoop(p.callerLock);
    p.ensureWorkers(threads);
    {
        std::lock_guard<std::mutex> guard(p.lock);
        p.body = &body;
        p.count = count;
        p.grain = grain;
        p.pieces = (count + grain - 1) / grain;
        p.nextPiece.store(0, std::memory_order_relaxed);
        p.finishedPieces = 0;
        p.error = nullptr;
        ++p.generation;
    }
    p.wake.notify_all();

    insidePiece = true;
    const int64_t ran = p.runPieces();
    insidePiece = false;

    std::unique_lock<std::mutex> guard(p.lock);
    p.finishedPieces += ran;
    p.done.wait(guard, [&] { return p.finishedPieces == p.pieces && p.activeWorkers == 0; });
    p.body = nullptr;
    std::exception_ptr error = p.error;
    p.error = nullptr;
    guard.unlock();
    if (error)
        std::rethrow_exception(error);
}
