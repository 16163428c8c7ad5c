// The engine's module loads FFmpeg when it first calls it, rather than through the module's own
// needed libraries: loading FFmpeg's libraries (and the many they need) takes longer than a whole
// byte-copy cut, whose copy begins before its first FFmpeg call and goes on meanwhile. Each FFmpeg
// function the module calls is a stub here that jumps through a slot; until the libraries are
// loaded the slot leads to their load (or to a wait for it). x86-64 only (the stubs are its code).
#include "components/editengine/EngineLog.h"
#include "components/editengine/LazyAvFunctions.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include <dlfcn.h>

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/macros.h>
#include <libavutil/version.h>
}

// Each stub jumps through its slot; a slot first leads to a stub that hands the slot to
// clipwright_lazy_av_wait, which keeps the arguments (integer and vector registers, and %al of a
// variadic call) across the wait and then jumps to the function as the stub would have.
#define CLIPWRIGHT_LAZY_AV_STUB(name)                                                                                  \
    ".globl " #name "\n"                                                                                               \
    ".hidden " #name "\n"                                                                                              \
    ".type " #name ", %function\n" #name ":\n"                                                                         \
    "    jmp *.Lslot_" #name "(%rip)\n"                                                                                \
    ".Lwait_" #name ":\n"                                                                                              \
    "    lea .Lslot_" #name "(%rip), %r11\n"                                                                           \
    "    jmp clipwright_lazy_av_wait\n"                                                                                \
    ".size " #name ", . - " #name "\n"
#define CLIPWRIGHT_LAZY_AV_SLOT(name) ".Lslot_" #name ": .quad .Lwait_" #name "\n"

__asm__(".text\n" CLIPWRIGHT_LAZY_AV_FUNCTIONS(CLIPWRIGHT_LAZY_AV_STUB)
        // Entered with the caller's return address on top, so 8 bytes off 16: after %rbp, the
        // seven registers and 136 bytes the call below is aligned.
        ".balign 16\n"
        ".type clipwright_lazy_av_wait, %function\n"
        "clipwright_lazy_av_wait:\n"
        "    push %rbp\n"
        "    mov %rsp, %rbp\n"
        "    push %rdi\n"
        "    push %rsi\n"
        "    push %rdx\n"
        "    push %rcx\n"
        "    push %r8\n"
        "    push %r9\n"
        "    push %rax\n"
        "    sub $136, %rsp\n"
        "    movdqu %xmm0, 0(%rsp)\n"
        "    movdqu %xmm1, 16(%rsp)\n"
        "    movdqu %xmm2, 32(%rsp)\n"
        "    movdqu %xmm3, 48(%rsp)\n"
        "    movdqu %xmm4, 64(%rsp)\n"
        "    movdqu %xmm5, 80(%rsp)\n"
        "    movdqu %xmm6, 96(%rsp)\n"
        "    movdqu %xmm7, 112(%rsp)\n"
        "    mov %r11, %rdi\n"
        "    call clipwright_lazy_av_resolve\n"
        "    mov %rax, %r11\n"
        "    movdqu 0(%rsp), %xmm0\n"
        "    movdqu 16(%rsp), %xmm1\n"
        "    movdqu 32(%rsp), %xmm2\n"
        "    movdqu 48(%rsp), %xmm3\n"
        "    movdqu 64(%rsp), %xmm4\n"
        "    movdqu 80(%rsp), %xmm5\n"
        "    movdqu 96(%rsp), %xmm6\n"
        "    movdqu 112(%rsp), %xmm7\n"
        "    add $136, %rsp\n"
        "    pop %rax\n"
        "    pop %r9\n"
        "    pop %r8\n"
        "    pop %rcx\n"
        "    pop %rdx\n"
        "    pop %rsi\n"
        "    pop %rdi\n"
        "    pop %rbp\n"
        "    jmp *%r11\n"
        ".size clipwright_lazy_av_wait, . - clipwright_lazy_av_wait\n"
        // The slots, in the order of the list: written once the libraries are loaded.
        ".data\n"
        ".balign 8\n"
        ".globl clipwright_lazy_av_slots\n"
        ".hidden clipwright_lazy_av_slots\n"
        "clipwright_lazy_av_slots:\n" CLIPWRIGHT_LAZY_AV_FUNCTIONS(CLIPWRIGHT_LAZY_AV_SLOT) ".text\n");

extern "C" void *clipwright_lazy_av_slots[];
extern "C" __attribute__((visibility("hidden"))) void *clipwright_lazy_av_resolve(void **slot);

namespace {

#define CLIPWRIGHT_LAZY_AV_NAME(name) #name,
constexpr const char *kLazyAvNames[] = {CLIPWRIGHT_LAZY_AV_FUNCTIONS(CLIPWRIGHT_LAZY_AV_NAME)};
constexpr std::size_t kLazyAvCount = sizeof kLazyAvNames / sizeof kLazyAvNames[0];

// The libraries' names carry the major versions the engine was built against.
constexpr const char *kLazyAvLibraries[] = {
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
};

// Never destroyed: FFmpeg may be called while statics are torn down.
struct LazyAvLoad
{
    std::once_flag once;
    // Guarded by `lock`.
    std::mutex lock;
    bool taken = false; // the call to make first is taken: a later one is made at once
    void (*whenLoaded)() = nullptr;
    // Written by the loading thread within `once`; read once it is done.
    std::string failure;
    void *functions[kLazyAvCount] = {};
    // The loading thread, while it makes the call that must come first.
    std::atomic<std::thread::id> loading{};
};

LazyAvLoad &lazyAvLoad()
{
    static auto *load = new LazyAvLoad;
    return *load;
}

void loadLazyAv()
{
    LazyAvLoad &load = lazyAvLoad();
    void *handles[std::size(kLazyAvLibraries)] = {};
    for (std::size_t i = 0; i < std::size(kLazyAvLibraries); ++i) {
        handles[i] = dlopen(kLazyAvLibraries[i], RTLD_NOW | RTLD_LOCAL);
        if (!handles[i] && load.failure.empty())
            load.failure = dlerror();
    }
    // A function the libraries lack is met only if it is called.
    for (std::size_t i = 0; i < kLazyAvCount; ++i)
        for (void *handle : handles)
            if (handle && !load.functions[i])
                load.functions[i] = dlsym(handle, kLazyAvNames[i]);
    void (*whenLoaded)() = nullptr;
    {
        std::lock_guard guard(load.lock);
        whenLoaded = load.whenLoaded;
        load.taken = true;
    }
    // The call made first goes straight to the functions, before the slots lead other threads there.
    if (whenLoaded && load.failure.empty()) {
        load.loading = std::this_thread::get_id();
        whenLoaded();
        load.loading = std::thread::id();
    }
    for (std::size_t i = 0; i < kLazyAvCount; ++i)
        if (load.functions[i])
            __atomic_store_n(&clipwright_lazy_av_slots[i], load.functions[i], __ATOMIC_RELEASE);
}

bool deferUntilLoaded(void (*call)())
{
    // Where the process has FFmpeg already (the program links it), the call is made at once, as the
    // libraries are bound at no cost: FFmpeg's other users in the process are logged from then on.
    if (void *present = dlopen(kLazyAvLibraries[0], RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(present);
        return false;
    }
    LazyAvLoad &load = lazyAvLoad();
    std::lock_guard guard(load.lock);
    if (load.taken || (load.whenLoaded && load.whenLoaded != call))
        return false;
    load.whenLoaded = call;
    return true;
}

const bool g_lazyAvDeferral = [] {
    editengine::setAvLoadDeferral(&deferUntilLoaded);
    return true;
}();

} // namespace

void *clipwright_lazy_av_resolve(void **slot)
{
    const auto index = static_cast<std::size_t>(slot - clipwright_lazy_av_slots);
    LazyAvLoad &load = lazyAvLoad();
    if (load.loading.load() != std::this_thread::get_id()) {
        // The first call loads the libraries on the caller's thread: a load on a thread of its own
        // would hold up, for its whole length, every thread begun meanwhile (the loader sets up
        // their thread-local storage), the copy's among them.
        std::call_once(load.once, &loadLazyAv);
        if (!load.failure.empty()) {
            std::fprintf(stderr, "KVN_EditEngine: can't load FFmpeg: %s\n", load.failure.c_str());
            std::abort();
        }
    }
    if (index >= kLazyAvCount || !load.functions[index]) {
        std::fprintf(stderr, "KVN_EditEngine: FFmpeg has no %s\n", index < kLazyAvCount ? kLazyAvNames[index] : "?");
        std::abort();
    }
    return load.functions[index];
}
