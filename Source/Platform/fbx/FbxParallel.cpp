// A small fixed pool: the workers sleep between jobs and share out ranges through one counter.
#include "FbxParallel.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>

namespace Vela::Fbx
{
    namespace
    {
        constexpr size_t MAX_THREADS = 8;

        // The processors this process may run on: a process pinned to one gets no workers to wait for.
        size_t UsableProcessors()
        {
            cpu_set_t set;
            if (sched_getaffinity(0, sizeof(set), &set) == 0)
                return static_cast<size_t>(CPU_COUNT(&set));
            return std::thread::hardware_concurrency();
        }
        thread_local bool theInsideRange = false;

        // A thread's heap gives back its free top only when a large block is freed in it, and only
        // down to the trim threshold in force then: one such free as a worker ends lets a caller that
        // lowered the threshold (mallopt) have the worker's heap emptied.
        void ReleaseHeapTop()
        {
            constexpr size_t LARGE_FREE = 96 * 1024;  // at least the 64 KB that triggers trimming, below mmap's 128 KB
            void* volatile block = std::malloc(LARGE_FREE);
            std::free(block);
        }

        // One ParallelFor's ranges: taken through one counter, counted again as each ends.
        struct Job
        {
            Job(const std::function<void(size_t)>& aRange, uint32_t aRangeCount) : range(aRange), rangeCount(aRangeCount) {}

            const std::function<void(size_t)>& range;
            const uint32_t rangeCount;
            std::atomic<uint32_t> nextRange{0};
            std::atomic<uint32_t> endedRanges{0};
            std::mutex errorMutex;
            std::exception_ptr error;
        };

        // The caller never waits for a worker to wake: it takes ranges itself from the start and waits
        // only for ranges already taken to end. Workers wait on a futex, not on a shared mutex, so a
        // job's start costs one wake call and no lock hand-over between threads.
        class WorkerPool
        {
        public:
            WorkerPool() : myThreadCount(std::clamp<size_t>(UsableProcessors(), 1, MAX_THREADS)) {}

            ~WorkerPool() { Stop(); }

            size_t ThreadCount() const { return myThreadCount; }

            // Ends the workers (and so frees their stacks); the next job starts them again.
            void Stop()
            {
                std::lock_guard runLock(myRunMutex);
                myStopping.store(true);
                myGeneration.fetch_add(1);
                myGeneration.notify_all();
                for (std::thread& worker : myWorkers)
                    worker.join();
                myWorkers.clear();
                myStopping.store(false);
            }

            void Run(size_t aRangeCount, const std::function<void(size_t)>& aRange)
            {
                // One job at a time; a second caller waits for the pool.
                std::lock_guard runLock(myRunMutex);
                if (myWorkers.empty())
                    for (size_t i = 1; i < myThreadCount; ++i)
                        myWorkers.emplace_back([this, seen = myGeneration.load()] { WorkLoop(seen); });
                Job job{aRange, static_cast<uint32_t>(aRangeCount)};
                myJob.store(&job);
                myGeneration.fetch_add(1);
                // Each woken thread wakes two more, so the caller pays for two wake calls, not seven, and the
                // workers still all start within a few wake times.
                myGeneration.notify_one();
                myGeneration.notify_one();
                TakeRanges(job);
                for (uint32_t ended = job.endedRanges.load(); ended != job.rangeCount; ended = job.endedRanges.load())
                    job.endedRanges.wait(ended);
                // A worker that looked for the job is counted before it looks: once the count is
                // zero after the job is withdrawn, nobody can still be reading it.
                myJob.store(nullptr);
                while (myVisitors.load() != 0)
                    std::this_thread::yield();
                if (job.error)
                    std::rethrow_exception(job.error);
            }

        private:
            static void TakeRanges(Job& aJob)
            {
                theInsideRange = true;
                for (uint32_t range = aJob.nextRange.fetch_add(1); range < aJob.rangeCount; range = aJob.nextRange.fetch_add(1))
                {
                    try
                    {
                        aJob.range(range);
                    }
                    catch (...)
                    {
                        std::lock_guard lock(aJob.errorMutex);
                        if (!aJob.error)
                            aJob.error = std::current_exception();
                    }
                    if (aJob.endedRanges.fetch_add(1) + 1 == aJob.rangeCount)
                        aJob.endedRanges.notify_all();
                }
                theInsideRange = false;
            }

            void WorkLoop(uint32_t aSeen)
            {
                uint32_t seen = aSeen;
                while (true)
                {
                    myGeneration.wait(seen);
                    seen = myGeneration.load();
                    myGeneration.notify_one();  // passing the wake on (see Run)
                    myGeneration.notify_one();
                    if (myStopping.load())
                    {
                        ReleaseHeapTop();
                        return;
                    }
                    myVisitors.fetch_add(1);
                    if (Job* job = myJob.load())
                        TakeRanges(*job);
                    myVisitors.fetch_sub(1);
                }
            }

            const size_t myThreadCount;
            std::vector<std::thread> myWorkers;  // started by the first job after a stop
            std::mutex myRunMutex;
            std::atomic<Job*> myJob{nullptr};
            std::atomic<uint32_t> myGeneration{0};  // moves on for every job and every stop
            std::atomic<uint32_t> myVisitors{0};
            std::atomic<bool> myStopping{false};
        };

        WorkerPool& Pool()
        {
            static WorkerPool pool;
            return pool;
        }
    }

    size_t ParallelThreadCount() { return Pool().ThreadCount(); }

    void StopParallelWorkers() { Pool().Stop(); }

    void ParallelFor(size_t aCount, size_t aGrain, const std::function<void(size_t, size_t)>& aWork)
    {
        if (aCount == 0)
            return;
        const size_t grain = std::max<size_t>(aGrain, 1);
        WorkerPool& pool = Pool();
        if (theInsideRange || aCount <= grain || pool.ThreadCount() == 1)
        {
            aWork(0, aCount);
            return;
        }
        // A few ranges per thread, so one slow range does not hold the others up.
        const size_t rangeCount = std::min((aCount + grain - 1) / grain, pool.ThreadCount() * 4);
        const size_t rangeSize = (aCount + rangeCount - 1) / rangeCount;
        pool.Run(rangeCount, [&](size_t aRange) {
            const size_t begin = aRange * rangeSize;
            if (begin < aCount)
                aWork(begin, std::min(begin + rangeSize, aCount));
        });
    }
}
