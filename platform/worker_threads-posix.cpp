#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/worker_threads.h"

namespace {

// What a worker needs, four times over: a vimro worker runs in 48 KiB, a MOXI
// worker (whose scan holds every record's text) in 64 KiB.
constexpr std::size_t thread_stack_bytes = 256 * 1024;
// Below each stack mapped here: a page that faults, as the host's own threads have.
constexpr std::size_t guard_bytes = 4096;
// What a thread takes from the address space: its stack, and a block of input.
constexpr std::size_t thread_bytes = thread_stack_bytes + 64 * 1024;
// Under an address-space limit the threads take no more than this share of
// what is left when each starts: a tree of 100 000 files that one thread
// counts under 27.75 MiB needed 29.9 MiB on 15 CPUs with a share of 8 and
// the listings read ahead, 28.1 MiB with 32 and none; with the workers'
// memory handed back when the main thread's runs out, 27.65 against 27.61.
constexpr std::size_t room_per_thread_share = 32;
// Under an address-space limit, while threads may run, this much address space
// is held and given back when the workers hand their memory back. The heap
// that the threads' allocations shared ends larger than one thread's, and no
// trim gives that back (on a tree of 100 000 files, 2.3 MiB more heap and 1.3
// MiB more of other blocks at the end of the run on 15 CPUs; held 2 MiB, every
// CPU still needed 40 KiB more than one): the main thread going on alone finds
// the room here instead. It is mapped without access, so that it costs no
// memory, only address space.
constexpr std::size_t room_reserve_bytes = 4 * 1024 * 1024;

// The reserve, mapped when the first thread starts and unmapped once, at the
// hand-back; after that no thread starts. Threads start and hand back on the
// main thread, but the lock keeps the reserve whole whoever asks.
struct RoomReserve {
    std::mutex lock;
    void* mapped = nullptr;
    bool given_back = false;
};
RoomReserve room_reserve;

// False when the reserve is needed and the host has no room for it.
bool hold_room_reserve() {
    if (!address_space_limited()) return true;
    std::lock_guard<std::mutex> hold(room_reserve.lock);
    if (room_reserve.mapped != nullptr || room_reserve.given_back) return true;
    void* mapped = mmap(nullptr, room_reserve_bytes, PROT_NONE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) return false;
    room_reserve.mapped = mapped;
    return true;
}

std::size_t room_reserve_held() {
    std::lock_guard<std::mutex> hold(room_reserve.lock);
    return room_reserve.mapped != nullptr ? room_reserve_bytes : 0;
}

// The process's address space in use, as the host counts it against the
// limit; 0 when it cannot be learned.
std::size_t mapped_bytes() {
    int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[128];
    ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) return 0;
    text[got] = '\0';
    long page = sysconf(_SC_PAGESIZE);
    return std::strtoull(text, nullptr, 10) * static_cast<std::size_t>(page > 0 ? page : 4096);
}

void* run_work(void* work) {
    (*static_cast<std::function<void()>*>(work))();
    return nullptr;
}

static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t));

}  // namespace

bool start_host_thread(WorkerThread& thread) {
    if (!hold_room_reserve()) return false;
    std::size_t bytes = guard_bytes + thread_stack_bytes;
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapped == MAP_FAILED) return false;
    pthread_attr_t attributes;
    bool started =
        mprotect(mapped, guard_bytes, PROT_NONE) == 0 && pthread_attr_init(&attributes) == 0;
    if (started) {
        pthread_t id;
        started = pthread_attr_setstack(&attributes, static_cast<char*>(mapped) + guard_bytes,
                                        thread_stack_bytes) == 0 &&
                  pthread_create(&id, &attributes, run_work, thread.work.get()) == 0;
        pthread_attr_destroy(&attributes);
        if (started) std::memcpy(&thread.host, &id, sizeof id);
    }
    if (!started) {
        munmap(mapped, bytes);
        return false;
    }
    thread.stack = mapped;
    thread.stack_bytes = bytes;
    return true;
}

// A stack that the thread was given is never kept by the host: it is the
// giver's to unmap once the thread is joined.
void join_host_thread(WorkerThread& thread) {
    pthread_t id;
    std::memcpy(&id, &thread.host, sizeof id);
    pthread_join(id, nullptr);
    munmap(thread.stack, thread.stack_bytes);
}

void give_back_free_heap() { malloc_trim(0); }

bool give_back_room_reserve() {
    std::lock_guard<std::mutex> hold(room_reserve.lock);
    if (room_reserve.mapped == nullptr) return false;
    room_reserve.given_back = true;
    munmap(room_reserve.mapped, room_reserve_bytes);
    room_reserve.mapped = nullptr;
    return true;
}

int usable_cpu_count() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
}

std::size_t stack_room_below(const void* here) {
    // For the main thread the host works its lowest address out from the stack
    // limit and the stack's mapping.
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
    void* lowest = nullptr;
    std::size_t size = 0;
    int got = pthread_attr_getstack(&attributes, &lowest, &size);
    pthread_attr_destroy(&attributes);
    auto at = reinterpret_cast<std::uintptr_t>(here);
    auto bottom = reinterpret_cast<std::uintptr_t>(lowest);
    if (got != 0 || at <= bottom) return 0;
    return at - bottom;
}

void prepare_threads() {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) == 0) {
        if (pthread_attr_setstacksize(&attributes, thread_stack_bytes) == 0) {
            pthread_setattr_default_np(&attributes);
        }
        pthread_attr_destroy(&attributes);
    }
    // Each arena beside the main one reserves 64 MiB of address space: a run of
    // vimro on 15 CPUs over 20 000 files maps 1.1 GiB with them, 16 MiB with
    // one. Without a limit they cost no memory, and keep the threads apart.
    if (address_space_limited()) mallopt(M_ARENA_MAX, 1);
}

bool address_space_limited() {
    rlimit limit;
    return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

bool room_for_another_thread(std::size_t running) {
    if (!address_space_limited()) return true;
    rlimit limit;
    getrlimit(RLIMIT_AS, &limit);
    std::size_t mapped = mapped_bytes();
    // The reserve is the alone run's once handed back: it is not counted as
    // mapped, and room for it is needed beside the threads'.
    std::size_t reserve = room_reserve_held();
    if (mapped <= reserve || mapped >= limit.rlim_cur) return false;
    mapped -= reserve;
    // What the run has mapped so far is taken as what it may yet need alone:
    // a walk's lists grow with the tree.
    std::size_t left = limit.rlim_cur - mapped;
    return left >= mapped && left - mapped >= (running + 1) * room_per_thread_share * thread_bytes +
                                                  room_reserve_bytes;
}
