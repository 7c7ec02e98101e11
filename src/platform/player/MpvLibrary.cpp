#include "MpvLibrary.h"

#include <dlfcn.h>
#include <map>
#include <mutex>
#include <thread>

namespace {

// The library of the major API version the program was built against.
constexpr unsigned long kApiMajor = MPV_CLIENT_API_VERSION >> 16;

const char *libraryName()
{
    static const std::string name = "libmpv.so." + std::to_string(kApiMajor);
    return name.c_str();
}

template <typename F> bool resolve(void *library, const char *symbol, F &slot)
{
    slot = reinterpret_cast<F>(dlsym(library, symbol));
    return slot != nullptr;
}

const MpvApi *load()
{
    // Never closed: the engine's threads and our callbacks outlive any
    // point where unloading would be safe. Functions bound on first call:
    // binding all of them in the couple of hundred libraries at once is
    // most of the load's time, for functions mostly never called. The
    // program's own entry points are looked up below, so a library that
    // lacks one is still refused here.
    void *library = dlopen(libraryName(), RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return nullptr;
    static MpvApi api;
    const bool complete = resolve(library, "mpv_client_api_version", api.client_api_version)
        && resolve(library, "mpv_create", api.create) && resolve(library, "mpv_initialize", api.initialize)
        && resolve(library, "mpv_terminate_destroy", api.terminate_destroy)
        && resolve(library, "mpv_set_option_string", api.set_option_string)
        && resolve(library, "mpv_set_property_async", api.set_property_async)
        && resolve(library, "mpv_get_property", api.get_property)
        && resolve(library, "mpv_get_property_async", api.get_property_async)
        && resolve(library, "mpv_free_node_contents", api.free_node_contents)
        && resolve(library, "mpv_observe_property", api.observe_property)
        && resolve(library, "mpv_command_async", api.command_async)
        && resolve(library, "mpv_command_node_async", api.command_node_async)
        && resolve(library, "mpv_wait_event", api.wait_event)
        && resolve(library, "mpv_set_wakeup_callback", api.set_wakeup_callback)
        && resolve(library, "mpv_request_log_messages", api.request_log_messages)
        && resolve(library, "mpv_error_string", api.error_string)
        && resolve(library, "mpv_render_context_create", api.render_context_create)
        && resolve(library, "mpv_render_context_free", api.render_context_free)
        && resolve(library, "mpv_render_context_render", api.render_context_render)
        && resolve(library, "mpv_render_context_update", api.render_context_update)
        && resolve(library, "mpv_render_context_set_update_callback", api.render_context_set_update_callback);
    if (!complete || (api.client_api_version() >> 16) != kApiMajor)
        return nullptr;
    return &api;
}

// The background load: whether it runs, and who waits for its end.
struct BackgroundLoad {
    std::mutex mutex;
    bool running = false;
    int nextId = 0;
    std::map<int, std::function<void()>> waiting;
};

BackgroundLoad &background()
{
    static BackgroundLoad state;
    return state;
}

} // namespace

const MpvApi *Mpv()
{
    static std::once_flag once;
    static const MpvApi *api = nullptr;
    std::call_once(once, [] { api = load(); });
    return api;
}

MpvApi *MpvForTests()
{
    // The table is a mutable static; only the program's view of it is const.
    return const_cast<MpvApi *>(Mpv());
}

void PreloadMpvInBackground()
{
    // A thread of its own, not a pool's: nothing queued before it delays the
    // load. It is joined when the program ends, so a load still running then
    // (a fraction of a second) finishes before the process tears down.
    static std::once_flag once;
    std::call_once(once, [] {
        static struct Loader {
            std::thread thread;
            ~Loader()
            {
                if (thread.joinable())
                    thread.join();
            }
        } loader;
        {
            const std::lock_guard lock(background().mutex);
            background().running = true;
        }
        loader.thread = std::thread([] {
            Mpv();
            BackgroundLoad &state = background();
            // Called under the lock, so that a caller that cancels waits
            // for a call already under way.
            const std::lock_guard lock(state.mutex);
            state.running = false;
            for (const auto &[id, loaded] : state.waiting)
                loaded();
            state.waiting.clear();
        });
    });
}

bool MpvLoadingInBackground()
{
    const std::lock_guard lock(background().mutex);
    return background().running;
}

int WhenMpvLoaded(std::function<void()> loaded)
{
    BackgroundLoad &state = background();
    {
        const std::lock_guard lock(state.mutex);
        if (state.running) {
            const int id = ++state.nextId;
            state.waiting.emplace(id, std::move(loaded));
            return id;
        }
    }
    loaded();
    return 0;
}

void CancelWhenMpvLoaded(int id)
{
    if (id == 0)
        return;
    const std::lock_guard lock(background().mutex);
    background().waiting.erase(id);
}

void StartDetachedThread(std::function<void()> body)
{
    WhenMpvLoaded([body = std::move(body)] { std::thread(body).detach(); });
}
